// The progress report of a run: the report line (frames, speed, quality,
// PSNR, size, time, bit rate, duplicated and dropped frames), the progress
// event, and the closing statistics line of the final report.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/custom_ffmpeg.h"

namespace engine {

namespace {

constexpr size_t kReportLineSize = 1024;
constexpr int kQuantisers = 52;      // quantiser values 0..51
constexpr int kHistogramShown = 32;  // the line shows quantisers 0..31

// Counts of the reported quantisers, shared by all engines of the process and
// never reset; any run thread.
std::array<std::atomic<int>, kQuantisers> qp_histogram{};

// The report line: text appended with the C library's formatting into a
// buffer of fixed size; what does not fit is cut.
class TReportLine {
 public:
  __attribute__((format(printf, 2, 3))) void Append(const char* AFormat, ...) {
    if (length_ + 1 >= buffer_.size()) return;
    va_list args;
    va_start(args, AFormat);
    const int written = std::vsnprintf(buffer_.data() + length_, buffer_.size() - length_, AFormat, args);
    va_end(args);
    if (written > 0) length_ = std::min(buffer_.size() - 1, length_ + static_cast<size_t>(written));
  }
  std::string Text() const { return std::string(buffer_.data(), length_); }

 private:
  std::array<char, kReportLineSize> buffer_{};
  size_t length_ = 0;
};

double Psnr(double AError) { return -10.0 * std::log10(AError); }

// The PSNR of the three planes and of all of them: the encoder's accumulated
// errors in the final report, those of its last picture otherwise.
void AppendPsnr(TReportLine& ALine, const AVCodecContext& AEnc, const TCodedFrameInfo& ACoded, int AFrameNumber,
                bool AIsLastReport) {
  static constexpr char kPlanes[3] = {'Y', 'U', 'V'};
  double errorSum = 0;
  double scaleSum = 0;
  ALine.Append("PSNR=");
  for (int j = 0; j < 3; ++j) {
    double error = 0;
    double scale = static_cast<double>(AEnc.width) * AEnc.height * 255.0 * 255.0;
    if (AIsLastReport) {
      error = static_cast<double>(AEnc.error[j]);
      scale *= AFrameNumber;
    } else {
      error = static_cast<double>(ACoded.error[static_cast<size_t>(j)]);
    }
    if (j) scale /= 4;
    errorSum += error;
    scaleSum += scale;
    ALine.Append("%c:%2.2f ", kPlanes[j], Psnr(error / scale));
  }
  ALine.Append("*:%2.2f ", Psnr(errorSum / scaleSum));
}

void AppendQpHistogram(TReportLine& ALine, float AQuality) {
  const long qp = std::lrint(AQuality);
  if (qp >= 0 && qp < kQuantisers) qp_histogram[static_cast<size_t>(qp)].fetch_add(1, std::memory_order_relaxed);
  for (int j = 0; j < kHistogramShown; ++j) {
    const int count = qp_histogram[static_cast<size_t>(j)].load(std::memory_order_relaxed);
    ALine.Append("%X", static_cast<int>(std::lrint(std::log2(count + 1.0))));
  }
}

// The bytes written to output 0 so far.
int64_t OutputSize(const AVFormatContext* AContext) {
  if (!AContext || !AContext->pb) return 0;
  const int64_t size = media::ff::avformat.avio_size(AContext->pb);
  return size >= 0 ? size : media::ff::avformat.avio_seek(AContext->pb, 0, SEEK_CUR);
}

}  // namespace

void TCustomFFmpeg::ReportProgress(const TRunState& ARun, bool AIsLastReport, int32_t AFileIndex) {
  const int64_t total_size = OutputSize(Foutput_files.empty() ? nullptr : Foutput_files[0].get());
  size_t first = 0;
  size_t last = ARun.ost_table.size();
  if (FJoinMode) {
    first = std::min(last, static_cast<size_t>(AFileIndex) * static_cast<size_t>(ARun.group_size));
    last = std::min(last, first + static_cast<size_t>(ARun.group_size));
  }
  int32_t frame_number = -1;
  int32_t fps = -1;
  float q = -1;
  int64_t min_pts = INT64_MAX;
  bool vid = false;
  TReportLine line;
  for (size_t k = first; k < last; ++k) {
    const TAVOutputStream& ost = *ARun.ost_table[k];
    const AVCodecContext& enc = *ost.EncoderContext();
    q = ost.stream_copy || !ost.coded_frame.has_quality ? -1.0f
                                                        : static_cast<float>(ost.coded_frame.quality) / FF_QP2LAMBDA;
    const bool video = enc.codec_type == AVMEDIA_TYPE_VIDEO;
    if (vid && video) line.Append("q=%2.1f ", static_cast<double>(q));
    if (!vid && video && ost.show_fps == 1) {
      vid = true;
      const float t = static_cast<float>(media::ff::avutil.av_gettime() - Ftimer_start) / 1000000.0f;
      frame_number = ost.frame_number;
      // No picture yet: nothing to report.
      if (frame_number < 1) return;
      fps = t > 1 ? static_cast<int32_t>(frame_number / t + 0.5f) : 0;
      line.Append("frame=%5d fps=%3d q=%3.1f ", frame_number, fps, static_cast<double>(q));
      if (AIsLastReport) line.Append("L");
      if (Fqp_hist) AppendQpHistogram(line, q);
      if (enc.flags & AV_CODEC_FLAG_PSNR) AppendPsnr(line, enc, ost.coded_frame, frame_number, AIsLastReport);
    }
    min_pts = std::min(min_pts, static_cast<int64_t>(std::llround(OutputPosition(ost) * AV_TIME_BASE)));
  }
  if (FOnProgress || Fverbose > 0 || AIsLastReport) {
    const int64_t secs = min_pts / AV_TIME_BASE;
    const int64_t hundredths = (min_pts % AV_TIME_BASE) * 100 / AV_TIME_BASE;
    const double bitrate = min_pts ? static_cast<double>(total_size) * 8 / (static_cast<double>(min_pts) / 1000) : 0;
    line.Append("size=%8.0fkB time=%02d:%02d:%02d.%02d bitrate=%6.1fkbits/s", static_cast<double>(total_size) / 1024,
                static_cast<int>(secs / 3600), static_cast<int>((secs / 60) % 60), static_cast<int>(secs % 60),
                static_cast<int>(hundredths), bitrate);
    if (Fnb_frames_dup || Fnb_frames_drop) {
      line.Append(" dup=%d drop=%d", Fnb_frames_dup, Fnb_frames_drop);
      if (FShowDupOrDrop && Fverbose >= 0 && FOnProgress) {
        FShowDupOrDrop = false;
        Log(media::llVerbose, line.Text());
      }
    }
    if (FOnProgress) {
      FOnProgress(this, AIsLastReport ? -1 : AFileIndex, frame_number, fps, q, static_cast<float>(bitrate), total_size,
                  min_pts, FTotalOutputDuration);
    } else if (Fverbose >= 0) {
      Log(media::llVerbose, line.Text());
    }
  }
  if (AIsLastReport && Fverbose >= 0) LogClosingStatistics(total_size);
}

void TCustomFFmpeg::LogClosingStatistics(int64_t ATotalSize) {
  const double raw = static_cast<double>(Fvideo_size + Faudio_size + Fextra_size);
  TReportLine line;
  line.Append("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
              static_cast<double>(Fvideo_size) / 1024, static_cast<double>(Faudio_size) / 1024,
              static_cast<double>(Fextra_size) / 1024, (static_cast<double>(ATotalSize) - raw) * 100 / raw);
  Log(media::llVerbose, line.Text());
}

}  // namespace engine

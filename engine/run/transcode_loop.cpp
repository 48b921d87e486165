// The packet loop of a run: choose the input to read, read one packet, put
// its time stamps right, check the limits, hand it to ProcessInputPacket and
// report progress; then the end of the run, which is the same however the
// loop ended (drain, trailers, final report, closing the codecs).

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/output/write_failure.h"
#include "media/ffmpeg/codec_lock.h"
#include "media/ffmpeg/error_text.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "media/text/media_text.h"
#include "platform/format.h"

namespace engine {

using media::ff::avcodec;
using media::ff::avformat;
using media::ff::avutil;

namespace {

constexpr auto kNoPacketSleep = std::chrono::milliseconds(10);

// The frame limit that applies to a stream of AType (video, audio, data and
// subtitle have one; other kinds are not limited).
int32_t FrameLimit(const std::array<int32_t, 4>& ALimits, AVMediaType AType) {
  if (AType < AVMEDIA_TYPE_VIDEO || AType > AVMEDIA_TYPE_SUBTITLE) return std::numeric_limits<int32_t>::max();
  return ALimits[static_cast<size_t>(AType)];
}

AVMediaType TypeOf(const TAVOutputStream& AOst) { return AOst.st->codecpar->codec_type; }

// Clears the try-again flags of all inputs.
void ClearNoPacket(TRunState& ARun) {
  std::fill(ARun.no_packet.begin(), ARun.no_packet.end(), 0);
  ARun.no_packet_count = 0;
}

}  // namespace

double TCustomFFmpeg::OutputPosition(const TAVOutputStream& AOst) {
  const AVMediaType type = TypeOf(AOst);
  const AVCodecContext* enc = AOst.EncoderContext();
  if (AOst.encoding_needed && enc && (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)) {
    return static_cast<double>(AOst.sync_opts) * av_q2d(enc->time_base);
  }
  if (AOst.last_packet_end == AV_NOPTS_VALUE) return 0;
  return static_cast<double>(AOst.last_packet_end) * av_q2d(AOst.st->time_base);
}

void TCustomFFmpeg::TranscodeLoop(TRunState& ARun) {
  media::PacketPtr packet = media::MakePacket();
  if (!packet) throw FFmpegException(media::ErrorText("av_packet_alloc()", AVERROR(ENOMEM)));
  while (!FBroken.load()) {
    // A paused task waits here, holding nothing.
    FPauseGate.Pass();
    if (FBroken.load()) break;
    const int fileIndex = ChooseInputFile(ARun);
    if (fileIndex < 0) {
      if (FJoinMode || ARun.no_packet_count == 0) break;
      ClearNoPacket(ARun);
      std::this_thread::sleep_for(kNoPacketSleep);
      continue;
    }
    if (OutputSizeLimitReached()) break;
    ARun.file_index = fileIndex;

    TAVInputFile& file = *Finput_files[static_cast<size_t>(fileIndex)];
    FReadingPacket = true;
    const int result = avformat.av_read_frame(file.ctx.get(), packet.get());
    FReadingPacket = false;
    const media::PacketContentsHold owned(packet.get());  // whatever happens, its data goes back
    if (result == AVERROR(EAGAIN)) {
      ARun.no_packet[static_cast<size_t>(fileIndex)] = 1;
      ++ARun.no_packet_count;
      continue;
    }
    if (result < 0) {
      file.eof_reached = 1;
      if (FJoinMode) {
        if (JoinEndOfFile(ARun)) break;
        continue;
      }
      // The end of a file read only for the subtitles burned in is no
      // output's end.
      if (Fopt_shortest && !ReadOnlyForBurnIn(fileIndex)) break;
      continue;
    }
    ClearNoPacket(ARun);
    if (Fdo_pkt_dump) {
      avformat.av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet.get(), Fdo_hex_dump ? 1 : 0,
                                file.ctx->streams[packet->stream_index]);
    }
    if (!HandleInputPacket(ARun, fileIndex, *packet)) continue;
    ReportIfDue(ARun);
  }
  EndOfRun(ARun);
}

int TCustomFFmpeg::ChooseInputFile(const TRunState& ARun) const {
  if (FJoinMode) {
    const size_t first = static_cast<size_t>(ARun.file_index) * static_cast<size_t>(ARun.group_size);
    for (size_t i = first; i < first + static_cast<size_t>(ARun.group_size) && i < ARun.ost_table.size(); ++i) {
      const TAVOutputStream& ost = *ARun.ost_table[i];
      if (ost.frame_number >= FrameLimit(Fmax_frames, TypeOf(ost))) return -1;
    }
    return ARun.file_index;
  }
  int candidate = -1;
  double iptsMin = 1e100;
  double optsMin = 1e100;
  for (const TAVOutputStream* ost : ARun.ost_table) {
    const TAVInputStream& ist = *Finput_streams[static_cast<size_t>(ost->source_index)];
    if (ost->dropped) continue;
    if (ist.is_past_recording_time || ARun.no_packet[static_cast<size_t>(ist.file_index)]) continue;
    const double opts = OutputPosition(*ost);
    const double ipts = static_cast<double>(ist.pts);
    if (!Finput_files[static_cast<size_t>(ist.file_index)]->eof_reached) {
      if (ipts < iptsMin) {
        iptsMin = ipts;
        if (Finput_sync) candidate = ist.file_index;
      }
      if (opts < optsMin) {
        optsMin = opts;
        if (!Finput_sync) candidate = ist.file_index;
      }
    }
    if (ost->frame_number >= FrameLimit(Fmax_frames, TypeOf(*ost))) return -1;
  }
  // The bitmap subtitles burned in are read up to the pictures, also from
  // a file that feeds no output.
  if (candidate >= 0 && BurnsBitmapsFrom(FBurnBitmapStream)) {
    const TAVInputStream& burned = *Finput_streams[static_cast<size_t>(FBurnBitmapStream)];
    const size_t file = static_cast<size_t>(burned.file_index);
    const bool readable = !Finput_files[file]->eof_reached && !ARun.no_packet[file];
    if (readable && static_cast<double>(burned.pts + BurnClockShift(burned)) <= iptsMin) return burned.file_index;
  }
  return candidate;
}

bool TCustomFFmpeg::OutputSizeLimitReached() const {
  if (Flimit_filesize == 0 || Foutput_files.empty()) return false;
  AVIOContext* pb = Foutput_files[0]->pb;
  return pb && avformat.avio_seek(pb, 0, SEEK_CUR) >= Flimit_filesize;
}

bool TCustomFFmpeg::HandleInputPacket(TRunState& ARun, int AFileIndex, AVPacket& APacket) {
  const TAVInputFile& file = *Finput_files[static_cast<size_t>(AFileIndex)];
  // A stream that appeared after the analysis has no record: skip it.
  if (APacket.stream_index >= file.nb_streams) return true;
  const int istIndex = file.ist_index + APacket.stream_index;
  TAVInputStream& ist = *Finput_streams[static_cast<size_t>(istIndex)];
  if (ist.discard) return true;

  ApplyTimestampOffsetAndScale(APacket, ist);
  CorrectDiscontinuity(APacket, ist);
  DropDamagedTimestamps(APacket, ist);
  if (PastRecordingTime(APacket, ist)) return true;
  if (APacket.flags & AV_PKT_FLAG_CORRUPT) ++ist.corrupt_packets;

  if (ProcessInputPacket(ist, istIndex, ARun.ost_table, &APacket) < 0) {
    const std::string text =
        platform::Format("Error while decoding stream #%d.%d (%s)", ist.file_index, ist.st->index,
                         media::MediaTypeName(ist.st->codecpar->codec_type));
    if (Fexit_on_error) throw FFmpegException(text);
    if (Fverbose >= 0) Log(media::llVerbose, text);
    return false;
  }
  return true;
}

void TCustomFFmpeg::ApplyTimestampOffsetAndScale(AVPacket& APacket, const TAVInputStream& AIst) {
  const size_t file = static_cast<size_t>(AIst.file_index);
  const AVRational timeBase = AIst.st->time_base;
  const int64_t offset = Finput_files_ts_offset[file];
  if (APacket.dts != AV_NOPTS_VALUE) APacket.dts += avutil.av_rescale_q(offset, kMicroseconds, timeBase);
  if (APacket.pts != AV_NOPTS_VALUE) APacket.pts += avutil.av_rescale_q(offset, kMicroseconds, timeBase);

  const std::vector<double>& scales = Finput_files_ts_scale[file];
  const size_t stream = static_cast<size_t>(APacket.stream_index);
  if (stream >= scales.size() || scales[stream] == 0) return;
  const double scale = scales[stream];
  if (APacket.pts != AV_NOPTS_VALUE) APacket.pts = std::llround(static_cast<double>(APacket.pts) * scale);
  if (APacket.dts != AV_NOPTS_VALUE) APacket.dts = std::llround(static_cast<double>(APacket.dts) * scale);
}

void TCustomFFmpeg::CorrectDiscontinuity(AVPacket& APacket, const TAVInputStream& AIst) {
  const TAVInputFile& file = *Finput_files[static_cast<size_t>(AIst.file_index)];
  if (APacket.dts == AV_NOPTS_VALUE || AIst.next_pts == AV_NOPTS_VALUE) return;
  if (!(file.ctx->iformat->flags & AVFMT_TS_DISCONT)) return;
  const AVRational timeBase = AIst.st->time_base;
  const int64_t pktDts = avutil.av_rescale_q(APacket.dts, timeBase, kMicroseconds);
  const int64_t delta = pktDts - AIst.next_pts;
  const bool jumped = std::fabs(static_cast<double>(delta)) > static_cast<double>(Fdts_delta_threshold) * 1000000.0 ||
                      pktDts + 1 < AIst.pts;
  if (!jumped || Fcopy_ts) return;
  int64_t& offset = Finput_files_ts_offset[static_cast<size_t>(AIst.file_index)];
  offset -= delta;
  if (Fverbose > 2) Log(media::llVerbose, "timestamp discontinuity %d, new offset= %d", delta, offset);
  const int64_t shift = avutil.av_rescale_q(delta, kMicroseconds, timeBase);
  APacket.dts -= shift;
  if (APacket.pts != AV_NOPTS_VALUE) APacket.pts -= shift;
}

void TCustomFFmpeg::DropDamagedTimestamps(AVPacket& APacket, const TAVInputStream& AIst) {
  // In seconds, as real numbers: damaged values may be far enough apart to
  // overflow.
  const double timeBase = av_q2d(AIst.st->time_base);
  const auto seconds = [timeBase](int64_t ATime) { return static_cast<double>(ATime) * timeBase; };
  const double threshold = static_cast<double>(Fdts_delta_threshold);
  if (APacket.pts != AV_NOPTS_VALUE && APacket.dts != AV_NOPTS_VALUE &&
      std::fabs(seconds(APacket.pts) - seconds(APacket.dts)) > threshold) {
    if (Fverbose > 2) Log(media::llVerbose, "damaged timestamp ignored, pts %d dts %d", APacket.pts, APacket.dts);
    APacket.pts = AV_NOPTS_VALUE;
  }
  // Sound and pictures run on without gaps longer than the whole input;
  // subtitles may well have such gaps, and without a known length there is
  // nothing to measure by.
  const AVFormatContext& context = *Finput_files[static_cast<size_t>(AIst.file_index)]->ctx;
  const AVMediaType type = AIst.st->codecpar->codec_type;
  if ((type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) || (context.iformat->flags & AVFMT_TS_DISCONT) ||
      context.duration <= 0 || AIst.next_pts == AV_NOPTS_VALUE || Fcopy_ts) {
    return;
  }
  const int64_t time = APacket.dts != AV_NOPTS_VALUE ? APacket.dts : APacket.pts;
  if (time == AV_NOPTS_VALUE) return;
  const double lasts = static_cast<double>(context.duration) / AV_TIME_BASE;
  const double expected = static_cast<double>(AIst.next_pts) / AV_TIME_BASE;
  if (std::fabs(seconds(time) - expected) <= std::max(threshold, lasts)) return;
  if (Fverbose > 2) Log(media::llVerbose, "damaged timestamp ignored, pts %d dts %d", APacket.pts, APacket.dts);
  APacket.pts = AV_NOPTS_VALUE;
  APacket.dts = AV_NOPTS_VALUE;
}

bool TCustomFFmpeg::PastRecordingTime(const AVPacket& APacket, TAVInputStream& AIst) {
  if (Frecording_time == std::numeric_limits<int64_t>::max()) return false;
  const int64_t end = Frecording_time + Fstart_time;
  const AVRational timeBase = AIst.st->time_base;
  int order = 0;
  if (APacket.pts != AV_NOPTS_VALUE) {
    order = avutil.av_compare_ts(APacket.pts, timeBase, end, kMicroseconds);
  } else if (AIst.pts != AV_NOPTS_VALUE) {
    order = avutil.av_compare_ts(AIst.pts, kMicroseconds, end, kMicroseconds);
  } else if (APacket.dts != AV_NOPTS_VALUE) {
    order = avutil.av_compare_ts(APacket.dts, timeBase, end, kMicroseconds);
  } else {
    Log(media::llDebug, "no timestamp information to check whether recording time exhausted or not.");
    return false;
  }
  if (order < 0) return false;
  AIst.is_past_recording_time = 1;
  return true;
}

void TCustomFFmpeg::ReportIfDue(TRunState& ARun) {
  const int64_t now = avutil.av_gettime();
  if (now - ARun.last_time <= FReportInterval) return;
  // No report while the task is held.
  FPauseGate.Pass();
  ARun.last_time = now;
  ReportProgress(ARun, false, ARun.file_index);
}

void TCustomFFmpeg::EndOfRun(TRunState& ARun) {
  // A task held now writes its last packets and its trailers once let go.
  FPauseGate.Pass();
  // From here on the outputs are finished, also after a stop request: the
  // broken test must no longer cut the library's writes short.
  if (ARun.broken_check_registered) {
    media::InterruptCBInstance().Remove(ARun.broken_check_thread, this, &TCustomFFmpeg::BrokenInterrupt);
    ARun.broken_check_registered = false;
  }
  for (size_t i = 0; i < Finput_streams.size(); ++i) {
    TAVInputStream& ist = *Finput_streams[i];
    if (ist.decoding_needed && !ist.decoder_flushed) {
      ProcessInputPacket(ist, static_cast<int>(i), ARun.ost_table, nullptr);
    }
  }
  FDamage = DamageOf(Finput_streams);
  const size_t trailers = FJoinMode ? std::min<size_t>(1, Foutput_files.size()) : Foutput_files.size();
  for (size_t i = 0; i < trailers; ++i) {
    // The trailer flushes what the output's I/O context still buffers: for a
    // small output, every write to the file happens here.
    AVFormatContext& output = *Foutput_files[i];
    CheckWrite(output, avformat.av_write_trailer(&output));
  }
  ReportProgress(ARun, true, ARun.file_index);
  CloseRunCodecs(ARun);
  FFinished.store(!FBroken.load());
}

void TCustomFFmpeg::CloseRunCodecs(const TRunState& ARun) {
  const size_t encoders = FJoinMode ? std::min(ARun.ost_table.size(), static_cast<size_t>(ARun.group_size))
                                    : ARun.ost_table.size();
  for (size_t i = 0; i < encoders; ++i) {
    TAVOutputStream& ost = *ARun.ost_table[i];
    if (ost.encoding_needed) {
      FEncoderList.Remove(&ost);
      CloseEncoder(ost);
    }
    ost.input_video_filter = nullptr;
    ost.output_video_filter = nullptr;
    ost.native_chain.stages.clear();
    ost.graph.reset();
  }
  for (const std::unique_ptr<TAVInputStream>& ist : Finput_streams) {
    if (!ist->decoding_needed) continue;
    FDecoderList.Remove(ist.get());
    CloseDecoder(*ist);
  }
}

}  // namespace engine

// The per-frame video statistics file (option vstats / vstats_file): one line
// per encoded video packet with its quality, size, time and bit rates.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"

namespace engine {

namespace {

// Peak signal-to-noise ratio of a mean squared error relative to 255^2.
double Psnr(double ANormalisedError) { return -10.0 * std::log10(ANormalisedError); }

}  // namespace

void TCustomFFmpeg::WriteVideoStats(AVFormatContext*, const TAVOutputStream& AOst, int AFrameSize) {
  if (!Fvstats_file) {
    Fvstats_file.reset(std::fopen(Fvstats_filename.c_str(), "w"));
    if (!Fvstats_file) throw FFmpegException("fopen fail: " + Fvstats_filename);
  }
  const AVCodecContext& enc = *AOst.EncoderContext();
  if (enc.codec_type != AVMEDIA_TYPE_VIDEO) return;
  std::FILE* file = Fvstats_file.get();
  const TCodedFrameInfo& coded = AOst.coded_frame;
  std::fprintf(file, "frame= %5d q= %2.1f ", AOst.frame_number, static_cast<double>(coded.quality) / FF_QP2LAMBDA);
  if (enc.flags & AV_CODEC_FLAG_PSNR) {
    const double scale = static_cast<double>(enc.width) * enc.height * 255.0 * 255.0;
    std::fprintf(file, "PSNR= %6.2f ", Psnr(static_cast<double>(coded.error[0]) / scale));
  }
  std::fprintf(file, "f_size= %6d ", AFrameSize);
  const double timeBase = av_q2d(enc.time_base);
  const double seconds = std::max(static_cast<double>(AOst.sync_opts) * timeBase, 0.01);
  const double bitRate = AFrameSize * 8.0 / timeBase / 1000.0;
  const double averageBitRate = static_cast<double>(Fvideo_size) * 8.0 / seconds / 1000.0;
  std::fprintf(file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               static_cast<double>(Fvideo_size) / 1024.0, seconds, bitRate, averageBitRate);
  std::fprintf(file, "type= %c\n", media::ff::avutil.av_get_picture_type_char(coded.pict_type));
}

}  // namespace engine

// Creating the video stream of an output file (new_video_stream): the
// encoder and its settings from the video options, or the copied stream's
// sample aspect ratio; with the rate-control overrides and the quantiser
// matrices.

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/output/output_stream_parts.h"
#include "engine/shared_routines.h"

namespace engine {

namespace {

constexpr int kQuantMatrixSize = 64;
constexpr int kMaxAspectTerm = 255;  // numerator and denominator limit of sample aspect ratios

// The overrides of "start,end,q" groups separated by "/": each number is
// followed by one separator character, except the last of a group. q > 0 is a
// fixed quantiser, q <= 0 a quality factor of -q percent.
std::vector<RcOverride> ParseRcOverride(const std::string& AText) {
  std::vector<RcOverride> overrides;
  const char* p = AText.c_str();
  // One integer that must be followed by a separator, which is skipped.
  const auto separated = [&p]() {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (*end == '\0') throw FFmpegException("error parsing rc_override");
    p = end + 1;
    return static_cast<int>(value);
  };
  while (p && *p) {
    RcOverride group{};
    group.start_frame = separated();
    group.end_frame = separated();
    char* end = nullptr;
    const int q = static_cast<int>(std::strtol(p, &end, 10));
    if (q > 0) {
      group.qscale = q;
      group.quality_factor = 1.0f;
    } else {
      group.qscale = 0;
      group.quality_factor = -static_cast<float>(q) / 100.0f;
    }
    overrides.push_back(group);
    p = std::strchr(end, '/');
    if (p) ++p;
  }
  return overrides;
}

void AttachRcOverride(AVCodecContext& AEnc, const std::vector<RcOverride>& AOverrides) {
  if (AOverrides.empty()) return;
  auto* table = static_cast<RcOverride*>(media::ff::avutil.av_malloc_array(AOverrides.size(), sizeof(RcOverride)));
  if (!table) throw FFmpegException("Could not alloc buffer.");
  std::memcpy(table, AOverrides.data(), AOverrides.size() * sizeof(RcOverride));
  media::ff::avutil.av_freep(&AEnc.rc_override);
  AEnc.rc_override = table;  // freed with the context
  AEnc.rc_override_count = static_cast<int>(AOverrides.size());
}

// The encoder gets its own copy of a set quantiser matrix (freed with it).
void AttachMatrix(uint16_t*& ATarget, const uint16_t* AMatrix) {
  if (!AMatrix) return;
  auto* copy = static_cast<uint16_t*>(media::ff::avutil.av_malloc(kQuantMatrixSize * sizeof(uint16_t)));
  if (!copy) throw FFmpegException("Could not alloc buffer.");
  std::memcpy(copy, AMatrix, kQuantMatrixSize * sizeof(uint16_t));
  media::ff::avutil.av_freep(&ATarget);
  ATarget = copy;
}

// The sample aspect ratio of a copied picture that should show at AAspect:
// for AWidth x AHeight, or for a 4:3 frame when the size is not known.
AVRational CopySampleAspect(float AAspect, int AWidth, int AHeight) {
  const double sample = static_cast<int64_t>(AWidth) * AHeight == 0 ? static_cast<double>(AAspect) * 3 / 4
                                                                    : static_cast<double>(AAspect) * AHeight / AWidth;
  return media::ff::avutil.av_d2q(sample, kMaxAspectTerm);
}

// The forced key-frame times in the encoder's time base when it has one, in
// microseconds otherwise (see TAVOutputStream::forced_kf_time_base).
void ParseKeyFrameTimes(const std::string& ATimes, TAVOutputStream& AOst) {
  AVCodecContext& enc = *AOst.enc_ctx;
  const AVRational encoderBase = enc.time_base;
  const bool known = encoderBase.num > 0 && encoderBase.den > 0;
  const AVRational timeBase = known ? encoderBase : kMicroseconds;
  enc.time_base = timeBase;
  try {
    ParseForcedKeyFrames(ATimes, AOst, enc);
  } catch (...) {
    enc.time_base = encoderBase;
    throw;
  }
  enc.time_base = encoderBase;
  AOst.forced_kf_time_base = timeBase;
}

}  // namespace

void TCustomFFmpeg::new_video_stream(AVFormatContext* AContext, int AFileIndex) {
  TAVOutputStream& ost = StartOutputStream(AContext, AFileIndex, Fvideo_codec_name, &Fvideo_language);
  AVCodecID codecId = AV_CODEC_ID_NONE;
  const AVCodec* codec = nullptr;
  if (!Fvideo_stream_copy) {
    codec = ChooseEncoder(*AContext, AVMEDIA_TYPE_VIDEO, Fvideo_codec_name, nullptr, codecId);
    ost.enc = codec;
    ost.frame_aspect_ratio = std::exchange(Fframe_aspect_ratio, 0.0f);
    ost.avfilter = std::exchange(Fvfilters, {});
  }
  ost.autorotate = std::exchange(Fautorotate, true);
  ReplaceEncoderContext(ost, codec);
  ost.bitstream_filters = std::exchange(Fvideo_bitstream_filters, {});
  ost.enc_ctx->thread_count = Fthread_count;
  CommonStreamSettings(*AContext, ost, AVMEDIA_TYPE_VIDEO, Fvideo_codec_tag);
  if (Fvideo_stream_copy) {
    ost.stream_copy = 1;
    const AVRational sampleAspect = CopySampleAspect(Fframe_aspect_ratio, Fframe_width, Fframe_height);
    ost.st->sample_aspect_ratio = sampleAspect;
    ost.enc_ctx->sample_aspect_ratio = sampleAspect;
  } else {
    SetupVideoEncoding(ost, codec, codecId);
  }
  StoreLanguage(*ost.st, Fvideo_language);
  Fvideo_disable = false;
  Fvideo_codec_name.clear();
  Fforced_key_frames.clear();
  Fvideo_stream_copy = 0;
  Fframe_pix_fmt = AV_PIX_FMT_NONE;
  SyncStreamParameters(ost);
}

void TCustomFFmpeg::SetupVideoEncoding(TAVOutputStream& AOst, const AVCodec* ACodec, AVCodecID ACodecId) {
  AVCodecContext& enc = *AOst.enc_ctx;
  if (Fframe_rate.num != 0) AOst.frame_rate = Fframe_rate;
  enc.codec_id = ACodecId;
  media::set_context_opts(FOptions, &enc, FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO].get(),
                          AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, ACodec);
  enc.width = Fframe_width;
  enc.height = Fframe_height;
  enc.pix_fmt = Fframe_pix_fmt;
  enc.bits_per_raw_sample = Fframe_bits_per_raw_sample;
  AOst.st->sample_aspect_ratio = enc.sample_aspect_ratio;
  if (Fintra_only) enc.gop_size = 0;
  if (Fvideo_qscale != 0 || Fsame_quality) {
    enc.flags |= AV_CODEC_FLAG_QSCALE;
    enc.global_quality = static_cast<int>(FF_QP2LAMBDA * Fvideo_qscale);
  }
  AttachMatrix(enc.intra_matrix, Fintra_matrix.get());
  AttachMatrix(enc.inter_matrix, Finter_matrix.get());
  AttachRcOverride(enc, ParseRcOverride(Fvideo_rc_override_string));
  if (enc.rc_initial_buffer_occupancy == 0) enc.rc_initial_buffer_occupancy = enc.rc_buffer_size * 3 / 4;
  // The motion-estimation threshold (me_threshold) has no setting any more.
  enc.intra_dc_precision = Fintra_dc_precision - 8;
  if (Fdo_psnr) enc.flags |= AV_CODEC_FLAG_PSNR;
  if (Fdo_pass == 1) enc.flags |= AV_CODEC_FLAG_PASS1;
  if (Fdo_pass == 2) enc.flags |= AV_CODEC_FLAG_PASS2;
  if (!Fforced_key_frames.empty()) ParseKeyFrameTimes(Fforced_key_frames, AOst);
}

}  // namespace engine

/*
 * Adjusts an encoder context's sample format, sample rate and pixel format, in place, to values
 * the codec lists. Each chooser returns early when the codec is null or lists nothing. Otherwise
 * it keeps an accepted value or substitutes one: the codec's first listed format, or the listed
 * rate nearest the request. Substitutions are logged through the shared logger under the caller's
 * sender pointer.
 */
#include "engine/output/format_choosers.h"

#include <climits>
#include <cstdlib>

#include "media/log/ff_logger.h"

namespace engine {

namespace {

using media::ff::avcodec;
using media::ff::avutil;

// True only when the codec's descriptor exists and carries the lossless property; a codec id
// without a descriptor counts as lossy.
bool IsLossless(const AVCodec& ACodec) {
  const AVCodecDescriptor* descriptor = avcodec.avcodec_descriptor_get(ACodec.id);
  return descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
}

template <typename Format, typename End>
bool Lists(const Format* AList, Format AFormat, End AEnd) {
  // AList must end with AEnd. A list whose first entry is AEnd yields false, and asking for AEnd
  // itself is never a match.
  for (const Format* p = AList; *p != AEnd; ++p) {
    if (*p == AFormat) return true;
  }
  return false;
}

// What MJPEG and lossless JPEG accept when the encoder may leave the standard.
const AVPixelFormat kUnofficialMJpegFormats[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P,
                                                 AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE};
const AVPixelFormat kUnofficialLJpegFormats[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                                 AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                                 AV_PIX_FMT_BGRA,     AV_PIX_FMT_NONE};

// Below zero strictness, MJPEG also takes the non-full-range YUV layouts, and lossless JPEG also
// takes those, 4:4:4 and BGRA. Every other case returns the codec's own list, which
// ChoosePixelFormat has already checked is not null.
const AVPixelFormat* AcceptedPixelFormats(const AVCodecContext& AEnc, const AVCodec& ACodec) {
  if (AEnc.strict_std_compliance < 0) {
    if (ACodec.id == AV_CODEC_ID_MJPEG) return kUnofficialMJpegFormats;
    if (ACodec.id == AV_CODEC_ID_LJPEG) return kUnofficialLJpegFormats;
  }
  return ACodec.pix_fmts;
}

}  // namespace

void ChooseSampleFormat(const void* ASender, AVCodecContext& AEnc, const AVCodec* ACodec) {
  if (!ACodec || !ACodec->sample_fmts) return;
  if (Lists(ACodec->sample_fmts, AEnc.sample_fmt, AV_SAMPLE_FMT_NONE)) return;
  const AVSampleFormat first = ACodec->sample_fmts[0];
  auto& logger = media::FFLoggerInstance();
  // The error is raised only for a lossless codec, and only when the requested format has more
  // bytes per sample than the replacement, e.g. a 4-byte request replaced by a 2-byte first
  // format.
  if (IsLossless(*ACodec) && avutil.av_get_bytes_per_sample(AEnc.sample_fmt) > avutil.av_get_bytes_per_sample(first)) {
    logger.Log(ASender, media::llError, "Convertion will not be lossless");
  }
  logger.Log(ASender, media::llWarning,
             "Incompatible sample format \"%s\" for codec \"%s\", auto-selecting format \"%s\"",
             avutil.av_get_sample_fmt_name(AEnc.sample_fmt), ACodec->name, avutil.av_get_sample_fmt_name(first));
  AEnc.sample_fmt = first;
}

void ChooseSampleRate(const void* ASender, AVCodecContext& AEnc, const AVCodec* ACodec) {
  if (!ACodec || !ACodec->supported_samplerates) return;
  int best = 0;
  long bestDistance = LONG_MAX;
  for (const int* rate = ACodec->supported_samplerates; *rate; ++rate) {
    // For example, a request of 44100 against the list {48000, 22050} gives distances 3900 and
    // 22050, so 48000 is chosen and a warning logged.
    const long distance = std::labs(static_cast<long>(AEnc.sample_rate) - *rate);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = *rate;
    }
  }
  if (bestDistance == LONG_MAX) return;  // an empty list
  if (bestDistance != 0) {
    media::FFLoggerInstance().Log(ASender, media::llWarning,
                                  "Requested sampling rate unsupported using closest supported (%d)", best);
  }
  AEnc.sample_rate = best;
}

void ChoosePixelFormat(const void* ASender, AVCodecContext& AEnc, const AVCodec* ACodec) {
  if (!ACodec || !ACodec->pix_fmts) return;
  if (Lists(AcceptedPixelFormats(AEnc, *ACodec), AEnc.pix_fmt, AV_PIX_FMT_NONE)) return;
  const AVPixelFormat first = ACodec->pix_fmts[0];
  if (AEnc.pix_fmt != AV_PIX_FMT_NONE) {
    media::FFLoggerInstance().Log(
        ASender, media::llWarning, "Incompatible pixel format \"%s\" for codec \"%s\", auto-selecting format \"%s\"",
        avutil.av_get_pix_fmt_name(AEnc.pix_fmt), ACodec->name, avutil.av_get_pix_fmt_name(first));
  }
  AEnc.pix_fmt = first;
}

}  // namespace engine

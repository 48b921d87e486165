/*
 * Creates and releases the option holders of a TFFOptions store and keeps the process-wide text of
 * the last refused option. init_opts first releases everything through uninit_opts, then allocates
 * one codec-less codec context per media type and a format context; the scaler holder waits until
 * ScalerHolder first needs it. Dictionaries are freed through the loaded utility library.
 */
#include "media/options/ff_options.h"

#include <mutex>

namespace media {
namespace {

std::mutex lastOptionErrorLock;
std::string lastOptionError;  // guarded by lastOptionErrorLock; written by any configuring thread

// The scaler holder's geometry: it only carries options, nothing is scaled.
constexpr int kScalerHolderSize = 16;
constexpr AVPixelFormat kScalerHolderFormat = static_cast<AVPixelFormat>(0);

void FreeDictionary(AVDictionary*& dictionary) {
  // A null dictionary is skipped, so nothing calls into the library when no option was stored.
  if (dictionary) ff::avutil.av_dict_free(&dictionary);
}

CodecContextPtr MakeCodecHolder(AVMediaType type) {
  CodecContextPtr context(ff::avcodec.avcodec_alloc_context3(nullptr));
  // Only an allocated context gets its codec_type; a failed allocation leaves that slot null.
  if (context) context->codec_type = type;
  return context;
}

}  // namespace

TFFOptions::~TFFOptions() { uninit_opts(*this); }

void init_opts(TFFOptions& o, int swsFlags) {
  uninit_opts(o);
  for (int type = 0; type < AVMEDIA_TYPE_NB; ++type) {
    o.avcodec_opts[type] = MakeCodecHolder(static_cast<AVMediaType>(type));
  }
  o.avformat_opts.reset(ff::avformat.avformat_alloc_context());
  o.sws_flags = swsFlags;
}

SwsContext* ScalerHolder(TFFOptions& o) {
  // Made once and kept until uninit_opts; a failed sws_getContext leaves sws_opts null, so the
  // next call tries again.
  if (!o.sws_opts) {
    o.sws_opts.reset(ff::swscale.sws_getContext(kScalerHolderSize, kScalerHolderSize, kScalerHolderFormat,
                                                kScalerHolderSize, kScalerHolderSize, kScalerHolderFormat,
                                                o.sws_flags, nullptr, nullptr, nullptr));
  }
  return o.sws_opts.get();
}

void uninit_opts(TFFOptions& o) {
  for (CodecContextPtr& context : o.avcodec_opts) context.reset();
  o.avformat_opts.reset();
  o.sws_opts.reset();
  // Names, values and count are cleared together because set_context_opts loops up to
  // opt_name_count while indexing both vectors.
  o.opt_names.clear();
  o.opt_values.clear();
  o.opt_name_count = 0;
  FreeDictionary(o.format_opts);
  FreeDictionary(o.video_opts);
  FreeDictionary(o.audio_opts);
  FreeDictionary(o.sub_opts);
}

std::string LastOptionError() {
  std::lock_guard guard(lastOptionErrorLock);
  return lastOptionError;
}

void SetLastOptionError(const std::string& text) {
  std::lock_guard guard(lastOptionErrorLock);
  lastOptionError = text;
}

}  // namespace media

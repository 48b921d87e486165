/*
 * Builds libswresample contexts for the audio output. Both the resampler and the sample-format
 * converter go through one allocate, set options and initialise path. Channel layouts are first
 * normalised by TChannelLayout so that either side accepts them. A query reports whether an
 * existing context's input layout no longer matches.
 */
#include "engine/audio/resampler_contexts.h"

namespace engine {

using media::ff::avutil;
using media::ff::swresample;

TChannelLayout::TChannelLayout(const AVChannelLayout& ALayout) {
  // A layout with unspecified order, or one the library finds invalid, is replaced by the default
  // layout of the same channel count.
  if (ALayout.order == AV_CHANNEL_ORDER_UNSPEC || avutil.av_channel_layout_check(&ALayout) == 0) {
    avutil.av_channel_layout_default(&layout_, ALayout.nb_channels);
  } else if (avutil.av_channel_layout_copy(&layout_, &ALayout) < 0) {
    avutil.av_channel_layout_default(&layout_, ALayout.nb_channels);
  }
}

TChannelLayout::~TChannelLayout() { avutil.av_channel_layout_uninit(&layout_); }

namespace {

// Allocates a context for the two sides, applies ASetOptions to it and
// initialises it; null on any failure.
template <typename SetOptions>
media::SwrContextPtr MakeContext(const TAudioFormat& AIn, const TAudioFormat& AOut, SetOptions ASetOptions) {
  TChannelLayout in(*AIn.layout);
  TChannelLayout out(*AOut.layout);
  SwrContext* raw = nullptr;
  // Output parameters come before input parameters in this call.
  if (swresample.swr_alloc_set_opts2(&raw, out.Ptr(), AOut.format, AOut.rate, in.Ptr(), AIn.format, AIn.rate, 0,
                                     nullptr) < 0) {
    return nullptr;
  }
  // Ownership is taken before options and init, so every later failure frees the context on
  // return.
  media::SwrContextPtr context(raw);
  if (!ASetOptions(context.get()) || swresample.swr_init(context.get()) < 0) return nullptr;
  return context;
}

}  // namespace

media::SwrContextPtr MakeAudioResampler(const TAudioFormat& AIn, const TAudioFormat& AOut, bool ACompensate) {
  return MakeContext(AIn, AOut, [ACompensate](SwrContext* AContext) {
    // Each setting must succeed. The first refusal short-circuits the rest and makes MakeContext
    // return null.
    bool ok = avutil.av_opt_set_int(AContext, "filter_size", 16, 0) >= 0 &&
              avutil.av_opt_set_int(AContext, "phase_shift", 10, 0) >= 0 &&
              avutil.av_opt_set_int(AContext, "linear_interp", 0, 0) >= 0 &&
              avutil.av_opt_set_double(AContext, "cutoff", 0.8, 0) >= 0;
    // Compensation needs the resampling stage even at equal rates.
    if (ok && ACompensate) ok = avutil.av_opt_set_int(AContext, "flags", SWR_FLAG_RESAMPLE, 0) >= 0;
    return ok;
  });
}

media::SwrContextPtr MakeSampleConverter(AVSampleFormat AFrom, AVSampleFormat ATo, const AVChannelLayout& ALayout,
                                         int ARate) {
  // The same layout on both sides keeps every channel in place.
  const TAudioFormat in{AFrom, &ALayout, ARate};
  const TAudioFormat out{ATo, &ALayout, ARate};
  // There are no extra options: the converter keeps the library's defaults.
  return MakeContext(in, out, [](SwrContext*) { return true; });
}

bool InputLayoutDiffers(SwrContext& AContext, const AVChannelLayout& ALayout) {
  // The layout starts empty and is filled in by the query.
  TChannelLayout current;
  // If the current layout cannot be read, the answer is "no difference", and the caller keeps the
  // context.
  if (avutil.av_opt_get_chlayout(&AContext, "in_chlayout", 0, current.Ptr()) < 0) return false;
  const TChannelLayout wanted(ALayout);
  return avutil.av_channel_layout_compare(&current.Get(), &wanted.Get()) != 0;
}

}  // namespace engine

#pragma once

// Building the resampler and the sample-format converter of an audio output
// stream. Both are libswresample contexts: the resampler changes rate,
// channel count and sample format at once (and absorbs clock drift when asked
// to), the converter only changes the sample format and keeps every channel
// where it is.

#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/ffmpeg_ptr.h"

namespace engine {

// An owned channel layout in a form the resampler accepts: a layout whose
// channel order is unknown becomes the default layout of its channel count.
class TChannelLayout {
 public:
  // An empty layout, to be filled through Ptr().
  TChannelLayout() = default;
  explicit TChannelLayout(const AVChannelLayout& ALayout);
  ~TChannelLayout();
  TChannelLayout(const TChannelLayout&) = delete;
  TChannelLayout& operator=(const TChannelLayout&) = delete;

  const AVChannelLayout& Get() const { return layout_; }
  AVChannelLayout* Ptr() { return &layout_; }

 private:
  AVChannelLayout layout_{};
};

// One side of a conversion.
struct TAudioFormat {
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  const AVChannelLayout* layout = nullptr;
  int rate = 0;
};

// A resampler from AIn to AOut with the transcoder's filter (16 taps, 2^10
// phases, no linear interpolation, cutoff 0.8). ACompensate prepares it for
// drift compensation (swr_set_compensation) even when both rates are equal.
// Null when the library refuses the parameters.
media::SwrContextPtr MakeAudioResampler(const TAudioFormat& AIn, const TAudioFormat& AOut, bool ACompensate);

// A converter from AFrom to ATo sample format for audio of ALayout at ARate:
// the channels pass unmixed. Null when the library refuses it.
media::SwrContextPtr MakeSampleConverter(AVSampleFormat AFrom, AVSampleFormat ATo, const AVChannelLayout& ALayout,
                                         int ARate);

// True when AContext was built for an input channel layout other than
// ALayout (compared in the resampler's form, see TChannelLayout).
bool InputLayoutDiffers(SwrContext& AContext, const AVChannelLayout& ALayout);

}  // namespace engine

/*
 * Keeps the sample pointer array for one block of audio, with one entry per plane. The array is
 * taken from a frame or from a gap-free buffer and then stepped forward sample by sample.
 * CopyInterleaved moves samples between per-channel planes and one packed buffer.
 */
#include "engine/audio/sample_planes.h"

#include <cstddef>
#include <cstring>

namespace engine {

using media::ff::avutil;

void TSamplePlanes::Reserve(int APlanes) {
  planes_ = APlanes;
  // Up to 64 planes reuse the fixed array. Beyond that, more_ only grows, so its pointers stay
  // valid until a larger request.
  if (APlanes <= static_cast<int>(fixed_.size())) {
    data_ = fixed_.data();
    return;
  }
  if (static_cast<int>(more_.size()) < APlanes) more_.resize(static_cast<size_t>(APlanes));
  data_ = more_.data();
}

void TSamplePlanes::Refer(const AVFrame& AFrame) {
  format_ = static_cast<AVSampleFormat>(AFrame.format);
  channels_ = AFrame.ch_layout.nb_channels;
  // Planar formats use one pointer per channel, packed formats a single pointer.
  Reserve(avutil.av_sample_fmt_is_planar(format_) ? channels_ : 1);
  for (int i = 0; i < planes_; ++i) data_[i] = AFrame.extended_data[i];
}

void TSamplePlanes::Refer(uint8_t* ABuffer, AVSampleFormat AFormat, int AChannels, int ACount) {
  format_ = AFormat;
  channels_ = AChannels;
  Reserve(avutil.av_sample_fmt_is_planar(format_) ? channels_ : 1);
  // Alignment 1 packs the planes back to back: planar 16-bit stereo of 1024 samples puts plane 1
  // at byte 2048.
  avutil.av_samples_fill_arrays(data_, nullptr, ABuffer, AChannels, ACount, AFormat, 1);
}

void TSamplePlanes::Advance(int ACount) {
  int step = ACount * avutil.av_get_bytes_per_sample(format_);
  // A packed plane interleaves all channels, so 10 stereo 16-bit samples advance it 40 bytes; each
  // planar plane advances 20.
  if (planes_ == 1) step *= channels_;
  for (int i = 0; i < planes_; ++i) data_[i] += step;
}

void CopyInterleaved(uint8_t* const* APlanes, uint8_t* APacked, int ACount, int AChannels, int ABytes,
                     TInterleave ADirection) {
  const auto bytes = static_cast<size_t>(ABytes);
  for (int c = 0; c < AChannels; ++c) {
    uint8_t* plane = APlanes[c];
    // Sample i of channel c sits at byte (i * AChannels + c) * ABytes of the packed buffer.
    uint8_t* packed = APacked + static_cast<ptrdiff_t>(c) * ABytes;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(AChannels) * ABytes;
    for (int i = 0; i < ACount; ++i, plane += ABytes, packed += stride) {
      if (ADirection == TInterleave::kFromPlanes) {
        std::memcpy(packed, plane, bytes);
      } else {
        std::memcpy(plane, packed, bytes);
      }
    }
  }
}

}  // namespace engine

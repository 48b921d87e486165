#include "engine/audio/audio_buffer_sizes.h"

#include <algorithm>
#include <limits>

namespace engine {

TAudioBufferSizes AudioBufferSizes(const TAudioChunkShape& AShape) {
  const int64_t frame_size = AShape.enc_frame_size;
  const int64_t frame_bytes = frame_size * AShape.osize * AShape.enc_channels;
  // Output samples per channel for the requested input, with headroom.
  int64_t samples = (AShape.requested * AShape.enc_rate + AShape.dec_rate) / AShape.dec_rate;
  samples = samples * 2 + 10000;
  TAudioBufferSizes sizes;
  sizes.audio_buf_size = std::max(samples, frame_size) * AShape.osize * AShape.enc_channels;
  int64_t out = std::max(sizes.audio_buf_size, frame_bytes);
  // Codecs that code more bits per sample than the encoder's input format holds.
  if (AShape.coded_bps > 8 * AShape.osize) out = out * AShape.coded_bps / (8 * AShape.osize);
  sizes.audio_out_size = out + 16384;
  return sizes;
}

bool AudioBufferSizesTooLarge(const TAudioBufferSizes& ASizes) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  return ASizes.audio_out_size > kLimit || ASizes.audio_buf_size > kLimit;
}

}  // namespace engine

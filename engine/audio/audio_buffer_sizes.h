#pragma once

// How large the audio output path's work buffers must be for one chunk of
// decoded audio. The sizes keep generous headroom (twice the converted
// chunk plus 10000 samples, at least one encoder frame) so that a steady
// stream never needs a larger buffer after the first chunks.

#include <cstdint>

namespace engine {

struct TAudioBufferSizes {
  int64_t audio_buf_size = 0;  // bytes: resampler or converter output
  int64_t audio_out_size = 0;  // bytes: room for the coded output of the chunk
};

struct TAudioChunkShape {
  int64_t requested = 0;  // input samples per channel to make room for
  int dec_rate = 0;       // input sample rate
  int enc_rate = 0;       // encoder sample rate
  int enc_frame_size = 0;
  int enc_channels = 0;
  int osize = 0;      // bytes per sample of the encoder's format
  int coded_bps = 0;  // bits per coded sample of the encoder's codec, 0 = none
};

TAudioBufferSizes AudioBufferSizes(const TAudioChunkShape& AShape);

// True when a buffer of the sizes would pass 2147483647 bytes.
bool AudioBufferSizesTooLarge(const TAudioBufferSizes& ASizes);

}  // namespace engine

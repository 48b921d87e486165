#pragma once

// Where the samples of one block of audio lie: one pointer per channel for a
// planar sample format, a single pointer for a packed (interleaved) one. The
// resampler, the audio FIFO and the sample copy routines all take such a
// pointer array. A TSamplePlanes only refers to memory owned elsewhere (a
// decoded frame, an engine work buffer); it never owns samples.

#include <array>
#include <cstdint>
#include <vector>

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

class TSamplePlanes {
 public:
  TSamplePlanes() = default;
  // The planes hold pointers into themselves, so they are not copied.
  TSamplePlanes(const TSamplePlanes&) = delete;
  TSamplePlanes& operator=(const TSamplePlanes&) = delete;

  // The samples of a decoded or encoder frame.
  void Refer(const AVFrame& AFrame);

  // ACount samples per channel of AFormat laid out in ABuffer without
  // alignment gaps: for planar formats plane i starts at i * ACount samples.
  void Refer(uint8_t* ABuffer, AVSampleFormat AFormat, int AChannels, int ACount);

  // Moves every plane past its first ACount samples.
  void Advance(int ACount);

  uint8_t** Data() { return data_; }
  // The same pointers in the form the resampler reads its input from.
  const uint8_t** ConstData() { return const_cast<const uint8_t**>(data_); }
  // The same pointers in the form the audio FIFO takes.
  void** VoidData() { return reinterpret_cast<void**>(data_); }

  AVSampleFormat Format() const { return format_; }
  int Channels() const { return channels_; }

 private:
  // Makes room for APlanes pointers; the fixed array serves every usual
  // channel count without allocating.
  void Reserve(int APlanes);

  std::array<uint8_t*, 64> fixed_{};
  std::vector<uint8_t*> more_;  // only for more planes than fixed_ holds
  uint8_t** data_ = fixed_.data();
  int planes_ = 0;
  AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
  int channels_ = 0;
};

// Which way CopyInterleaved copies.
enum class TInterleave { kFromPlanes, kToPlanes };

// Copies ACount samples of AChannels channels, ABytes bytes each, between one
// plane per channel (APlanes) and one interleaved buffer (APacked) of
// ACount * AChannels samples, in the direction ADirection says.
void CopyInterleaved(uint8_t* const* APlanes, uint8_t* APacked, int ACount, int AChannels, int ABytes,
                     TInterleave ADirection);

}  // namespace engine

#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace media {

// The media libraries the loader knows, in identifier order: sets are loaded
// and unloaded in this order (avCodec first, myUtil last).
enum TLibrary {
  avCodec,
  avDevice,
  avFilter,
  avFormat,
  avUtil,
  swScale,
  swResample,  // audio resampling and sample-format conversion
  myUtil,      // the C library the media libraries run on
};

inline constexpr int kLibraryCount = static_cast<int>(myUtil) + 1;

// A set of libraries.
class TLibraries {
 public:
  constexpr TLibraries() = default;
  constexpr TLibraries(std::initializer_list<TLibrary> libraries) {
    for (TLibrary lib : libraries) bits_ |= Bit(lib);
  }

  constexpr bool Contains(TLibrary lib) const { return (bits_ & Bit(lib)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }

  // The members in identifier order.
  std::vector<TLibrary> Members() const {
    std::vector<TLibrary> members;
    for (int i = 0; i < kLibraryCount; ++i) {
      if (Contains(static_cast<TLibrary>(i))) members.push_back(static_cast<TLibrary>(i));
    }
    return members;
  }

  constexpr bool operator==(const TLibraries&) const = default;

 private:
  static constexpr uint32_t Bit(TLibrary lib) { return uint32_t{1} << static_cast<int>(lib); }

  uint32_t bits_ = 0;
};

inline constexpr TLibraries AllLibraries{avCodec, avDevice, avFilter,   avFormat,
                                         avUtil,  swScale,  swResample, myUtil};

// The set the encoder component loads: everything.
inline constexpr TLibraries EncoderLibraries = AllLibraries;

// The set the probe loads: demultiplexing, decoding, scaling, and audio
// resampling for the sound it decodes.
inline constexpr TLibraries DecoderLibraries{avCodec, avFormat, avUtil, swScale, swResample, myUtil};

}  // namespace media

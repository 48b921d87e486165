#pragma once

// The television norms of the disc targets (VCD, SVCD, DVD, DV): the frame
// rate each one has, and the norm a frame rate stands for.

#include <cmath>
#include <optional>
#include <string_view>

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

enum class TNorm { PAL, NTSC, Film };

// The norm a target text names ("pal", "ntsc", "film"); nullopt for any other.
inline std::optional<TNorm> NormNamed(std::string_view AName) {
  if (AName == "pal") return TNorm::PAL;
  if (AName == "ntsc") return TNorm::NTSC;
  if (AName == "film") return TNorm::Film;
  return std::nullopt;
}

// "25", "30000/1001" or "24000/1001".
inline const char* RateOf(TNorm ANorm) {
  switch (ANorm) {
    case TNorm::PAL:
      return "25";
    case TNorm::NTSC:
      return "30000/1001";
    case TNorm::Film:
      break;
  }
  return "24000/1001";
}

// The norm that a frame rate stands for: 25 is PAL, 29.97 and 23.976 are NTSC.
inline std::optional<TNorm> NormOfRate(AVRational ARate) {
  if (ARate.num == 0 || ARate.den == 0) return std::nullopt;
  const long long millihertz = std::llround(ARate.num * 1000.0 / ARate.den);
  if (millihertz == 25000) return TNorm::PAL;
  if (millihertz == 29970 || millihertz == 23976) return TNorm::NTSC;
  return std::nullopt;
}

}  // namespace engine

/*
 * Converts between TLogLevel and the media libraries' numeric levels, and turns an option text
 * into a library level.
 */
#include "media/log/log_level.h"

#include <algorithm>
#include <array>

#include "platform/str_convert.h"

namespace media {

namespace {

// Indexed by TLogLevel.
constexpr std::array<std::string_view, 8> kLevelNames{"quiet",   "panic", "fatal",   "error",
                                                      "warning", "info",  "verbose", "debug"};

}  // namespace

TLogLevel LogLevelOfLibraryLevel(int ALibraryLevel) {
  // Worked examples: 24 gives 24/8+1 = 4, llWarning; -8 gives 0, llQuiet; 56 gives 8, clamped to
  // llDebug.
  const int ordinal = ALibraryLevel / 8 + 1;
  return static_cast<TLogLevel>(std::clamp(ordinal, static_cast<int>(llQuiet), static_cast<int>(llDebug)));
}

int LibraryLevelOfText(std::string_view AText) {
  for (size_t i = 0; i < kLevelNames.size(); ++i) {
    if (platform::SameText(AText, kLevelNames[i])) return LibraryLevelOf(static_cast<TLogLevel>(i));
  }
  // Names are tried first, so "INFO" gives 32; anything else is read as a decimal integer.
  return platform::StrToInt(AText);
}

}  // namespace media

#pragma once

#include <string_view>

namespace media {

// Levels of the system's diagnostics, from the most to the least important.
enum TLogLevel { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// The media libraries' level of a TLogLevel: (ordinal - 1) x 8, so llQuiet is
// -8 and llDebug 48.
constexpr int LibraryLevelOf(TLogLevel ALevel) { return (static_cast<int>(ALevel) - 1) * 8; }

// The TLogLevel of a library level: its quotient by 8 (truncated toward zero)
// plus 1, limited to llQuiet..llDebug.
TLogLevel LogLevelOfLibraryLevel(int ALibraryLevel);

// The library level that an option text names: a level name ("quiet" to
// "debug", in any letter case) or a decimal integer. Any other text raises
// platform::EConvertError.
int LibraryLevelOfText(std::string_view AText);

}  // namespace media

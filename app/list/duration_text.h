#pragma once

// The duration texts of the input list: "hh:mm:ss.zzz" for a file's length
// and the list's own start text "00:00:00". Qt-free.

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// ADuration in microseconds as "%.2d:%.2d:%.2d.%.3d" (hours not wrapped at
// 24); truncating integer arithmetic, so -1 (no duration) reads
// 00:00:00.000.
std::string DurationToStr(int64_t ADuration);

// The microseconds of "h:m:s.ms": 0 unless the text splits at "." into two
// pieces and its first piece at ":" into three. The piece after the point is
// a count of milliseconds, not a fraction ("00:00:01.5" is 1 s and 5 ms). A
// piece that is not a number raises EConvertError.
int64_t StrToDuration(std::string_view AText);

}  // namespace app

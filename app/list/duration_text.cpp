/*
 * Converts a duration in microseconds to text of the form "hh:mm:ss.mmm", and parses that text
 * back.
 */
#include "app/list/duration_text.h"

#include <cstdio>

#include "platform/str_convert.h"
#include "settings/common.h"

namespace app {

std::string DurationToStr(int64_t ADuration) {
  // One second is 1000000 units. For example, 3723456789 gives 3723 seconds, shown as
  // "01:02:03.456". The hours may run past two digits.
  const int64_t hours = ADuration / 1000000 / 60 / 60;
  const int64_t minutes = (ADuration / 1000000 / 60) % 60;
  const int64_t seconds = (ADuration / 1000000) % 60;
  // The remainder below one second is truncated to milliseconds: 456789 gives 456.
  const int64_t milliseconds = (ADuration % 1000000) * 1000 / 1000000;
  char text[64];
  std::snprintf(text, sizeof(text), "%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds),
                static_cast<long long>(milliseconds));
  return text;
}

int64_t StrToDuration(std::string_view AText) {
  const std::vector<std::string> pieces = TfrmCommon::split(AText, ".");
  // Text without exactly one "." gives 0.
  if (pieces.size() != 2) return 0;
  const int64_t milliseconds = platform::StrToInt(pieces[1]);
  const std::vector<std::string> clock = TfrmCommon::split(pieces[0], ":");
  if (clock.size() != 3) return 0;
  const int64_t h = platform::StrToInt(clock[0]);
  const int64_t m = platform::StrToInt(clock[1]);
  const int64_t s = platform::StrToInt(clock[2]);
  // "01:02:03.456" gives 3723 * 1000000 + 456000 = 3723456000.
  return (h * 3600 + m * 60 + s) * 1000000 + milliseconds * 1000000 / 1000;
}

}  // namespace app

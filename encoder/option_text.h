#pragma once

// Option text: name=value lines, with "<CRLF>" standing for a line break so
// that a whole text fits on one line of a configuration file.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoder/option_records.h"

namespace encoder {

using TOptionLine = std::pair<std::string, std::string>;  // name, value

// The lines of AText: trimmed (blanks and control characters at both ends),
// line breaks (CR LF, CR, LF and "<CRLF>") made LF, then split at each LF.
// Each line splits at its first "=" (a line without one is a name with an
// empty value); names and values keep their blanks.
std::vector<TOptionLine> ParseOptionText(std::string_view AText);

// The value of the last line of AText named AName (any letter case),
// trimmed; nullopt when no line has that name.
std::optional<std::string> LastOptionValue(std::string_view AText, std::string_view AName);

// The record of the text forms of the input calls: "TimeStart" (any letter
// case) sets TimeStart (no time when it is not a number), every other line
// goes to ExtOptions as "name=value" and LF.
TInputOptions InputOptionsFromText(std::string_view AText);

// The record of the text form of SetOutputFile: the hook flags and Join
// (true unless the value is "0"), VideoHookBitsPixel (24 when not a number),
// TimeStart and TimeLength are read by name (any letter case); every other
// line goes to ExtOptions.
TOutputOptions OutputOptionsFromText(std::string_view AText);

// Seconds since 1970-01-01 UTC of ATimeStamp, a local date-time in days since
// 1899-12-30, with ABiasMinutes the time-zone bias (UTC = local + bias),
// rounded to the nearest second.
int64_t DateTimeToUnixSeconds(double ATimeStamp, int ABiasMinutes);
// The current time-zone bias in minutes (UTC = local time + bias), daylight
// saving included.
int CurrentTimeZoneBias();
// The current local time in days since 1899-12-30.
double CurrentLocalDateTime();

}  // namespace encoder

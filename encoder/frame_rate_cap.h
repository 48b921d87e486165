#pragma once

// A profile's frame rate is the most its device takes: an input at or below
// it keeps its own rate, one above it is brought down to it. The rate of a
// variable-rate input is its average.

#include <optional>
#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

namespace encoder {

// A rate text: a whole or decimal number ("25", "29.97") or a fraction
// ("30000/1001"); nullopt for anything else or a rate not above 0.
std::optional<AVRational> ParseFrameRate(const std::string& AText);

// ARate as a rate text: the common rates by their exact fractions (a rate
// within 0.2 % of 23.976 is "24000/1001"), others in thousandths at most.
std::string FrameRateText(AVRational ARate);

// ARate in frames per second for people: "25", "29.97", "23.976".
std::string FrameRateForPeople(AVRational ARate);

// The output rate for an input at AInput under the ceiling ACeiling (a
// rate text): ACeiling when the input's rate is unknown or above it (or
// ACeiling is no rate text), else the input's own rate.
std::string CappedFrameRate(AVRational AInput, const std::string& ACeiling);

}  // namespace encoder

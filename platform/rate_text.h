#pragma once

// The one reading of rate texts ("128k", "44100"): the advanced settings,
// the command line's --set and the conversion's records all take a bit
// rate, sample rate or count through it, so that a text one of them takes
// means the same number to the others.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Decimal digits with an optional thousand suffix "k" or "K": "128k" and
// "128K" give 128000, "44100" gives 44100. Nothing else (no blanks, sign or
// fraction), and no more than 15 digits; nullopt otherwise.
std::optional<int64_t> ParseRateText(std::string_view AText);

}  // namespace platform

#pragma once

// The one reading of frame rate texts: the advanced settings, the command
// line's --set and the conversion's records all take a frame rate through
// it, so that a text one of them takes means the same rate to the others.
// A rate is a fraction of whole numbers, never rounded to a whole one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A frame rate: Num / Den pictures a second, reduced, both above 0.
struct TFrameRate {
  int64_t Num = 0;
  int64_t Den = 1;
  double Value() const { return static_cast<double>(Num) / static_cast<double>(Den); }
  bool operator==(const TFrameRate&) const = default;
};

// The largest numerator and denominator of a rate: what the engine's rate
// option keeps exactly.
inline constexpr int64_t kMostFrameRateTerm = 1001000;

// A whole number ("25"), a decimal with one to three decimals ("12.5",
// "29.97") or a fraction ("30000/1001"); no blanks, signs or exponents.
// A decimal with two or three decimals that is k x 1000/1001 for a whole k,
// rounded or cut to its decimals, stands for that NTSC rate: "29.97" is
// 30000/1001, "23.976" and "23.98" are 24000/1001, "59.94" is 60000/1001.
// Any other text is the exact value ("29.9" is 299/10). nullopt for
// anything else, a rate of 0, or a reduced term above kMostFrameRateTerm.
std::optional<TFrameRate> ParseFrameRateText(std::string_view AText);

// The reduced rate with both terms above 0 and at most kMostFrameRateTerm;
// nullopt otherwise.
std::optional<TFrameRate> MakeFrameRate(int64_t ANum, int64_t ADen);

// ARate as the engine's rate option takes it: "25", "30000/1001".
std::string FrameRateFraction(TFrameRate ARate);

// Whether A is a higher rate than B.
bool FasterThan(TFrameRate A, TFrameRate B);

}  // namespace platform

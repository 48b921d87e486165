/*
 * Converts frame rates between rate texts and AVRational, snapping measured rates to a table of
 * common rates so that a rate near a ceiling compares equal to it. CappedFrameRate parses the
 * ceiling, compares the snapped input against it with platform::FasterThan, and returns either the
 * ceiling in engine form or the input's own snapped rate. Reading and writing rate texts is left
 * to platform/frame_rate_text.
 */
#include "encoder/frame_rate_cap.h"

#include <cmath>
#include <cstdio>
#include <numeric>

#include "platform/frame_rate_text.h"

namespace encoder {

namespace {

constexpr AVRational kCommonRates[] = {{24000, 1001}, {24, 1},  {25, 1},  {30000, 1001}, {30, 1},  {48, 1},
                                       {50, 1},       {60000, 1001}, {60, 1}, {120, 1},   {10, 1},  {12, 1},
                                       {15, 1},       {25, 2}};
// 0.2 %: 2997/100 lies about 0.001 from 30 and about 0.000001 from 30000/1001, so both are within
// range.
constexpr double kSameRate = 0.002;  // relative difference within which a measured rate is a common one

double Value(AVRational ARate) { return static_cast<double>(ARate.num) / ARate.den; }

// For example, Reduced(60, 2) gives {30, 1}.
AVRational Reduced(long long ANum, long long ADen) {
  const long long divisor = std::gcd(ANum, ADen);
  return {static_cast<int>(ANum / divisor), static_cast<int>(ADen / divisor)};
}

// A measured ARate as the common rate nearest to it when that one is that
// close, else in thousandths at most.
AVRational Snapped(AVRational ARate) {
  // An unknown or invalid rate becomes {0, 1}.
  if (ARate.num <= 0 || ARate.den <= 0) return {0, 1};
  const double value = Value(ARate);
  const AVRational* nearest = nullptr;
  for (const AVRational& common : kCommonRates) {
    const double distance = std::fabs(value - Value(common)) / Value(common);
    // Only a strictly closer entry replaces the current one, so for 2997/100 the NTSC 30000/1001
    // wins over 30.
    if (distance <= kSameRate && (!nearest || distance < std::fabs(value - Value(*nearest)) / Value(*nearest))) {
      nearest = &common;
    }
  }
  if (nearest) return *nearest;
  // Small denominators are kept exact, so {36, 1} stays {36, 1}.
  if (ARate.den <= 1001) return Reduced(ARate.num, ARate.den);
  // Other rates are rounded to thousandths: 1234567/90000 ≈ 13.71741 becomes 13717/1000.
  return Reduced(std::llround(value * 1000), 1000);
}

platform::TFrameRate Terms(AVRational ARate) { return {ARate.num, ARate.den}; }

}  // namespace

std::optional<AVRational> ParseFrameRate(const std::string& AText) {
  const std::optional<platform::TFrameRate> rate = platform::ParseFrameRateText(AText);
  if (!rate) return std::nullopt;
  return AVRational{static_cast<int>(rate->Num), static_cast<int>(rate->Den)};
}

std::string EngineFrameRate(const std::string& AText) {
  const std::optional<platform::TFrameRate> rate = platform::ParseFrameRateText(AText);
  return rate ? platform::FrameRateFraction(*rate) : AText;
}

bool SameFrameRate(const std::string& A, const std::string& B) {
  if (A == B) return true;
  const std::optional<platform::TFrameRate> first = platform::ParseFrameRateText(A);
  // A text that does not parse matches only an identical text, and an unparsable B gives false.
  return first && first == platform::ParseFrameRateText(B);
}

std::string FrameRateText(AVRational ARate) {
  const AVRational rate = Snapped(ARate);
  // For example, {25, 1} gives "25" and {30000, 1001} gives "30000/1001".
  if (rate.den == 1) return std::to_string(rate.num);
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string FrameRateForPeople(AVRational ARate) {
  char text[32];
  // The rate is not snapped here: 30000/1001 prints "29.970" and is trimmed to "29.97", while 25
  // goes from "25.000" to "25".
  std::snprintf(text, sizeof(text), "%.3f", ARate.den > 0 ? Value(ARate) : 0.0);
  std::string result = text;
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  return result;
}

bool AboveFrameRateCeiling(AVRational AInput, AVRational ACeiling) {
  // Only the input is snapped; the ceiling is compared as parsed.
  return platform::FasterThan(Terms(Snapped(AInput)), Terms(ACeiling));
}

std::string CappedFrameRate(AVRational AInput, const std::string& ACeiling) {
  const std::optional<AVRational> ceiling = ParseFrameRate(ACeiling);
  if (!ceiling) return ACeiling;
  // An input of 60/1 under a ceiling of "30" gets the ceiling, whereas 2997/100 under "29.97"
  // snaps to 30000/1001, is not faster, and keeps its own rate.
  if (AInput.num <= 0 || AInput.den <= 0 || AboveFrameRateCeiling(AInput, *ceiling)) return EngineFrameRate(ACeiling);
  return FrameRateText(Snapped(AInput));
}

}  // namespace encoder

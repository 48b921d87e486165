#include "encoder/frame_rate_cap.h"

#include <cmath>
#include <cstdio>
#include <numeric>

namespace encoder {

namespace {

constexpr AVRational kCommonRates[] = {{24000, 1001}, {24, 1},  {25, 1},  {30000, 1001}, {30, 1},  {48, 1},
                                       {50, 1},       {60000, 1001}, {60, 1}, {120, 1},   {10, 1},  {12, 1},
                                       {15, 1},       {25, 2}};
constexpr double kSameRate = 0.002;  // relative difference within which a rate is a common one

double Value(AVRational ARate) { return static_cast<double>(ARate.num) / ARate.den; }

AVRational Reduced(long long ANum, long long ADen) {
  const long long divisor = std::gcd(ANum, ADen);
  return {static_cast<int>(ANum / divisor), static_cast<int>(ADen / divisor)};
}

// ARate as the common rate nearest to it when that one is that close.
AVRational Snapped(AVRational ARate) {
  if (ARate.num <= 0 || ARate.den <= 0) return {0, 1};
  const double value = Value(ARate);
  const AVRational* nearest = nullptr;
  for (const AVRational& common : kCommonRates) {
    const double distance = std::fabs(value - Value(common)) / Value(common);
    if (distance <= kSameRate && (!nearest || distance < std::fabs(value - Value(*nearest)) / Value(*nearest))) {
      nearest = &common;
    }
  }
  if (nearest) return *nearest;
  if (ARate.den <= 1001) return Reduced(ARate.num, ARate.den);
  return Reduced(std::llround(value * 1000), 1000);
}

}  // namespace

std::optional<AVRational> ParseFrameRate(const std::string& AText) {
  long long num = 0;
  long long den = 0;
  char rest = 0;
  if (std::sscanf(AText.c_str(), "%lld/%lld%c", &num, &den, &rest) == 2) {
    if (num <= 0 || den <= 0 || num > 1000000 || den > 1000000) return std::nullopt;
    return Reduced(num, den);
  }
  double value = 0;
  if (std::sscanf(AText.c_str(), "%lf%c", &value, &rest) != 1 || !(value > 0) || value > 1000000) return std::nullopt;
  return Snapped(Reduced(std::llround(value * 1000), 1000));
}

std::string FrameRateText(AVRational ARate) {
  const AVRational rate = Snapped(ARate);
  if (rate.den == 1) return std::to_string(rate.num);
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string FrameRateForPeople(AVRational ARate) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", Value(Snapped(ARate)));
  std::string result = text;
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  return result;
}

std::string CappedFrameRate(AVRational AInput, const std::string& ACeiling) {
  const std::optional<AVRational> ceiling = ParseFrameRate(ACeiling);
  if (!ceiling || AInput.num <= 0 || AInput.den <= 0) return ACeiling;
  const AVRational input = Snapped(AInput);
  if (Value(input) > Value(*ceiling) * (1 + kSameRate)) return ACeiling;
  return FrameRateText(input);
}

}  // namespace encoder

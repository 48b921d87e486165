#include "platform/frame_rate_text.h"

#include <numeric>

namespace platform {

namespace {

constexpr size_t kMostDigits = 7;  // of a whole number or a term of a fraction
constexpr size_t kMostDecimals = 3;

// Decimal digits only, at least one and at most AMost; their value.
std::optional<int64_t> Digits(std::string_view AText, size_t AMost) {
  if (AText.empty() || AText.size() > AMost) return std::nullopt;
  int64_t value = 0;
  for (const char digit : AText) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  return value;
}

int64_t PowerOfTen(size_t AExponent) {
  int64_t power = 1;
  while (AExponent-- > 0) power *= 10;
  return power;
}

// The decimal AScaled / AScale (AScale 100 or 1000) as the NTSC rate
// k x 1000/1001 it is written for, rounded or cut; nullopt when it is none.
std::optional<TFrameRate> NtscRate(int64_t AScaled, int64_t AScale) {
  if (AScaled % AScale == 0) return std::nullopt;  // a whole number is that number
  const int64_t k = (AScaled * 1001 * 2 + 1000 * AScale) / (2 * 1000 * AScale);
  const int64_t exact = k * 1000 * AScale;  // the NTSC rate times 1001 x AScale
  const int64_t cut = exact / 1001;
  const int64_t rounded = (exact * 2 + 1001) / (2 * 1001);
  if (k < 1 || (AScaled != cut && AScaled != rounded)) return std::nullopt;
  return MakeFrameRate(k * 1000, 1001);
}

std::optional<TFrameRate> DecimalRate(std::string_view AWhole, std::string_view ADecimals) {
  const std::optional<int64_t> whole = Digits(AWhole, kMostDigits);
  const std::optional<int64_t> decimals = Digits(ADecimals, kMostDecimals);
  if (!whole || !decimals) return std::nullopt;
  const int64_t scale = PowerOfTen(ADecimals.size());
  const int64_t scaled = *whole * scale + *decimals;
  if (ADecimals.size() >= 2) {
    if (const std::optional<TFrameRate> ntsc = NtscRate(scaled, scale)) return ntsc;
  }
  return MakeFrameRate(scaled, scale);
}

}  // namespace

std::optional<TFrameRate> MakeFrameRate(int64_t ANum, int64_t ADen) {
  if (ANum <= 0 || ADen <= 0) return std::nullopt;
  const int64_t divisor = std::gcd(ANum, ADen);
  const TFrameRate rate{ANum / divisor, ADen / divisor};
  if (rate.Num > kMostFrameRateTerm || rate.Den > kMostFrameRateTerm) return std::nullopt;
  return rate;
}

std::optional<TFrameRate> ParseFrameRateText(std::string_view AText) {
  if (const size_t slash = AText.find('/'); slash != std::string_view::npos) {
    const std::optional<int64_t> num = Digits(AText.substr(0, slash), kMostDigits);
    const std::optional<int64_t> den = Digits(AText.substr(slash + 1), kMostDigits);
    return num && den ? MakeFrameRate(*num, *den) : std::nullopt;
  }
  if (const size_t point = AText.find('.'); point != std::string_view::npos) {
    return DecimalRate(AText.substr(0, point), AText.substr(point + 1));
  }
  const std::optional<int64_t> whole = Digits(AText, kMostDigits);
  return whole ? MakeFrameRate(*whole, 1) : std::nullopt;
}

std::string FrameRateFraction(TFrameRate ARate) {
  if (ARate.Den == 1) return std::to_string(ARate.Num);
  return std::to_string(ARate.Num) + "/" + std::to_string(ARate.Den);
}

bool FasterThan(TFrameRate A, TFrameRate B) { return A.Num * B.Den > B.Num * A.Den; }

}  // namespace platform

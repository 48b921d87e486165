/*
 * Reads a rate as decimal digits times 1 or, with a trailing k or K, times 1000.
 */
#include "platform/rate_text.h"

namespace platform {

std::optional<int64_t> ParseRateText(std::string_view AText) {
  int64_t factor = 1;
  // The suffix is dropped before the digit count is checked, so "128k" counts three digits.
  if (!AText.empty() && (AText.back() == 'k' || AText.back() == 'K')) {
    AText.remove_suffix(1);
    factor = 1000;
  }
  constexpr size_t kMostDigits = 15;  // far beyond any rate, far inside 64 bits even times 1000
  if (AText.empty() || AText.size() > kMostDigits) return std::nullopt;
  int64_t value = 0;
  for (const char digit : AText) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  // The largest accepted value, just under 10^15 times 1000, stays below 2^63, about 9.2 x 10^18.
  return value * factor;
}

}  // namespace platform

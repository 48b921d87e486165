// Frame rate texts as the advanced settings, --set and a profile file give
// them. Any text is read or refused without a fault; a rate that is read is
// reduced, within the engine's terms, and reads back as itself from the
// fraction the engine is given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string_view>

#include "platform/frame_rate_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<platform::TFrameRate> rate = platform::ParseFrameRateText(text);
  if (!rate) return 0;
  if (rate->Num <= 0 || rate->Den <= 0 || rate->Num > platform::kMostFrameRateTerm ||
      rate->Den > platform::kMostFrameRateTerm || std::gcd(rate->Num, rate->Den) != 1) {
    std::abort();
  }
  if (platform::ParseFrameRateText(platform::FrameRateFraction(*rate)) != rate) std::abort();
  return 0;
}

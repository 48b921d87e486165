// Frame rate texts: whole numbers, decimals and fractions read as exact
// fractions; a decimal written for an NTSC rate (k x 1000/1001, rounded or
// cut to its two or three decimals) is that rate, any other its own value.

#include "platform/frame_rate_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FrameRateText, TextsReadAsExactFractions) {
  const struct {
    const char* text;
    const char* fraction;  // empty: refused
  } cases[] = {
      {"25", "25"},
      {"240", "240"},
      {"12.5", "25/2"},
      {"30000/1001", "30000/1001"},
      {"60000/2002", "30000/1001"},  // reduced
      {"50/2", "25"},
      // The NTSC rates by their usual decimals, rounded and cut.
      {"29.97", "30000/1001"},
      {"29.970", "30000/1001"},
      {"23.976", "24000/1001"},
      {"23.98", "24000/1001"},
      {"23.97", "24000/1001"},
      {"59.94", "60000/1001"},
      {"47.952", "48000/1001"},
      {"119.88", "120000/1001"},
      {"14.985", "15000/1001"},
      // Other decimals are their own value.
      {"29.9", "299/10"},
      {"29.96", "749/25"},
      {"29.98", "1499/50"},
      {"23.96", "599/25"},
      {"30.0", "30"},
      {"30.00", "30"},
      {"24.000", "24"},
      {"0.5", "1/2"},
      // Refused.
      {"", ""},
      {"0", ""},
      {"0.0", ""},
      {"0/1001", ""},
      {"30/0", ""},
      {"29.9700", ""},  // four decimals
      {"29,97", ""},
      {".5", ""},
      {"25.", ""},
      {" 25", ""},
      {"25 ", ""},
      {"+25", ""},
      {"-25", ""},
      {"1e2", ""},
      {"2.5/1", ""},
      {"30000/1001/2", ""},
      {"ntsc", ""},
      {"25fps", ""},
      {"1001001/1", ""},  // beyond what the engine keeps exactly
      {"12345678", ""},
  };
  for (const auto& c : cases) {
    const std::optional<TFrameRate> rate = ParseFrameRateText(c.text);
    EXPECT_EQ(rate ? FrameRateFraction(*rate) : std::string(), c.fraction) << '"' << c.text << '"';
  }
}

TEST(FrameRateText, RatesCompareAsFractions) {
  const TFrameRate ntsc{30000, 1001};
  EXPECT_TRUE(FasterThan({30, 1}, ntsc));
  EXPECT_FALSE(FasterThan(ntsc, {30, 1}));
  EXPECT_FALSE(FasterThan(ntsc, ntsc));
  EXPECT_TRUE(FasterThan(ntsc, {2997, 100}));  // 29.97003 against exactly 29.97
  EXPECT_EQ(MakeFrameRate(60000, 2002), ntsc);
  EXPECT_FALSE(MakeFrameRate(0, 1));
  EXPECT_FALSE(MakeFrameRate(25, 0));
  EXPECT_FALSE(MakeFrameRate(-25, -1));
}

}  // namespace
}  // namespace platform

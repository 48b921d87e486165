#include "media/text/time_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace media {
namespace {

// Sets the TZ variable for the time of a test and restores it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(TimeUtilsTest, UnixTimeToDateUsesTheStandardOffsetOfTheLocalZone) {
  const struct {
    const char* zone;
    int bias;  // minutes west of UTC, standard time
  } kZones[] = {
      {"UTC0", 0},
      {"CET-1CEST,M3.5.0,M10.5.0/3", -60},      // daylight saving in the northern summer
      {"EST5EDT,M3.2.0,M11.1.0", 300},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600},   // daylight saving in the southern summer
      {"IST-5:30", -330},
  };
  for (const auto& z : kZones) {
    SCOPED_TRACE(z.zone);
    ScopedTimeZone zone(z.zone);
    EXPECT_EQ(StandardTimeBias(), z.bias);
    EXPECT_DOUBLE_EQ(UnixTimeToDate(0), 25569.0 - z.bias / 1440.0);
    EXPECT_DOUBLE_EQ(UnixTimeToDate(86400 + 43200), 25570.5 - z.bias / 1440.0);
    EXPECT_DOUBLE_EQ(UnixTimeToDate(-86400), 25568.0 - z.bias / 1440.0);
  }
}

TEST(TimeUtilsTest, FrameDurations) {
  const struct {
    int num, den;
    int64_t duration;
  } kCases[] = {
      {25, 1, 40000}, {30000, 1001, 33366}, {24, 1, 41666}, {1, 2, 2000000},
      {0, 1, 40000},  {25, 0, 40000},       {0, 0, 40000},
  };
  for (const auto& c : kCases) EXPECT_EQ(FrameDuration(c.num, c.den), c.duration) << c.num << "/" << c.den;
}

}  // namespace
}  // namespace media

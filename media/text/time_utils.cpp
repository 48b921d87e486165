#include "media/text/time_utils.h"

#include <algorithm>
#include <ctime>

namespace media {
namespace {

constexpr double kUnixEpochDay = 25569.0;  // 1970-01-01 as a date-time day count
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMinutesPerDay = 1440.0;
constexpr int64_t kDefaultFrameDuration = 40000;

// The offset east of UTC, in seconds, that local time has at `when`.
long OffsetAt(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local.tm_gmtoff;
}

}  // namespace

int StandardTimeBias() {
  // Daylight saving moves clocks forward, so of two dates half a year apart
  // the smaller offset is the standard one, in either hemisphere.
  std::tm now{};
  const std::time_t current = std::time(nullptr);
  localtime_r(&current, &now);
  std::tm january{};
  january.tm_year = now.tm_year;
  january.tm_mday = 1;
  january.tm_hour = 12;
  january.tm_isdst = -1;
  std::tm july = january;
  july.tm_mon = 6;
  const long standard = std::min(OffsetAt(std::mktime(&january)), OffsetAt(std::mktime(&july)));
  return static_cast<int>(-standard / 60);
}

double UnixTimeToDate(int64_t AUnixTime) {
  return kUnixEpochDay + static_cast<double>(AUnixTime) / kSecondsPerDay - StandardTimeBias() / kMinutesPerDay;
}

int64_t FrameDuration(int ANum, int ADen) {
  if (ANum == 0 || ADen == 0) return kDefaultFrameDuration;
  return int64_t{1000000} * ADen / ANum;
}

}  // namespace media

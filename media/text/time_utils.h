#pragma once

#include <cstdint>

namespace media {

// Days since 1899-12-30 (the date-time day count) of a time in seconds since
// 1970-01-01 UTC, moved into the local time zone by its standard offset;
// daylight saving is not applied.
double UnixTimeToDate(int64_t AUnixTime);

// Minutes west of UTC of the local time zone's standard time (positive west
// of Greenwich), from the C library's local time.
int StandardTimeBias();

// The duration of one frame in microseconds at ANum/ADen frames a second;
// 40000 (25 frames a second) when either term is 0.
int64_t FrameDuration(int ANum, int ADen);

}  // namespace media

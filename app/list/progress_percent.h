#pragma once

#include <cstdint>

namespace app {

// The percentage a row's bar shows for ACurrent of ATotal microseconds done,
// always within 0..100. With a total of at least one second it counts whole
// seconds (15 s of 30 gives 50, 14.9 s gives 46); a shorter total is divided
// in microseconds; an unknown total (0 or less) gives 0.
int ProgressPercent(int64_t ACurrent, int64_t ATotal);

}  // namespace app

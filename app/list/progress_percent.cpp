/*
 * Turns done and total microseconds into a bar percentage clamped to 0..100, dividing in whole
 * seconds once the total reaches one second.
 */
#include "app/list/progress_percent.h"

#include <algorithm>

namespace app {

int ProgressPercent(int64_t ACurrent, int64_t ATotal) {
  int64_t percent = 0;
  if (ATotal / 1000000 > 0) {
    percent = (ACurrent / 1000000) * 100 / (ATotal / 1000000);
  } else if (ATotal > 0) {
    percent = ACurrent * 100 / ATotal;
  }
  return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

}  // namespace app

/*
 * Keeps the single lock all engines' codec lists share, created once on first call.
 */
#include "engine/records.h"

namespace engine {

std::mutex& CodecListLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace engine

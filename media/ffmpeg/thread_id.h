#pragma once

#include <cstdint>

#include "platform/thread.h"

namespace media {

// The identifier by which the logger and the interrupt registry know a thread:
// the kernel's thread id of the calling thread.
inline uint32_t CurrentThreadID() { return static_cast<uint32_t>(platform::CurrentThreadId()); }

}  // namespace media

#pragma once

#include "platform/exceptions.h"

namespace engine {

// The engine's own failures: a refused option, an input or output that cannot
// be set up, a failing step of a run. The message is shown to the user as it is.
class FFmpegException : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

}  // namespace engine

#include "media/ffmpeg/fp_env.h"

#include <fenv.h>

namespace media {

TSavedFPEnvironment::TSavedFPEnvironment() {
  std::fegetenv(&saved_);
  fedisableexcept(FE_ALL_EXCEPT);  // mask every exception (a GNU extension)
  std::fesetround(FE_TONEAREST);
}

TSavedFPEnvironment::~TSavedFPEnvironment() { std::fesetenv(&saved_); }

}  // namespace media

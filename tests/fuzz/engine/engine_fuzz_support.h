#pragma once

// Shared by the engine's fuzz targets: the media libraries are loaded once,
// as the engine's option store needs them.

#include <cstdio>
#include <cstdlib>

#include "media/loader/ff_loader.h"

namespace vask_fuzz {

inline void LoadMediaLibrariesOrExit() {
  media::TFFLoader& loader = media::FFLoaderInstance();
  loader.SetLibraryPath("");
  if (!loader.Load(media::EncoderLibraries)) {
    std::fprintf(stderr, "the media libraries did not load: %s\n", loader.LastErrMsg().c_str());
    std::exit(1);
  }
}

}  // namespace vask_fuzz

// Preset files: an untrusted file applied through fpre to a fresh engine.
// A line it refuses raises FFmpegException (or the number conversion's
// error); what it takes goes into the engine's option store.

#include <cstddef>
#include <cstdint>

#include "engine/custom_ffmpeg.h"
#include "platform/exceptions.h"
#include "tests/fuzz/engine/engine_fuzz_support.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vask_fuzz::LoadMediaLibrariesOrExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::TCustomFFmpeg engine(4);
  try {
    engine.SetExtOption("fpre", vask_fuzz::WriteInputFile(data, size));
  } catch (const platform::Exception&) {
  }
  return 0;
}

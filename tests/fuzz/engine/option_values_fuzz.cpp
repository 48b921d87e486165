// The value parsers of the engine's structured options: the first byte picks
// map, map_metadata, itsscale or streamid, and every following line is one
// value given to that option of one fresh engine, in order (so that later
// values meet what earlier ones stored). A refused value raises.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/custom_ffmpeg.h"
#include "platform/exceptions.h"
#include "tests/fuzz/engine/engine_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vask_fuzz::LoadMediaLibrariesOrExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kOptions[] = {"map", "map_metadata", "itsscale", "streamid"};
  if (size == 0) return 0;
  const std::string option = kOptions[data[0] % std::size(kOptions)];
  std::string_view values(reinterpret_cast<const char*>(data) + 1, size - 1);
  engine::TCustomFFmpeg engine(4);
  for (bool last = false; !last;) {
    const size_t end = values.find('\n');
    last = end == std::string_view::npos;
    try {
      engine.SetExtOption(option, std::string(values.substr(0, end)));
    } catch (const platform::Exception&) {
    }
    if (!last) values.remove_prefix(end + 1);
  }
  return 0;
}

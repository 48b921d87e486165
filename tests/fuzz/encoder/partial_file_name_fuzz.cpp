// The names of a folder's entries, as the clean-up of killed runs' partial
// files reads them: any name is taken or left without a fault, and a name
// that is taken names a process.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "encoder/stale_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (const auto owner = encoder::PartialFileOwner(name); owner && *owner <= 0) std::abort();
  return 0;
}

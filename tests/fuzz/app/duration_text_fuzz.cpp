// StrToDuration over untrusted text: a number or EConvertError, never
// undefined behaviour (the hours, minutes and seconds are multiplied up to
// microseconds).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/list/duration_text.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    app::StrToDuration(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const platform::EConvertError&) {
  }
  return 0;
}

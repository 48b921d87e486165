// Format with an untrusted format text. Format is type-safe (each argument
// carries its kind), so any text is allowed with any arguments: a placeholder
// that does not fit raises EFormatError, and nothing else may happen. The
// arguments are one fixed list holding every kind, so that indexes ("%3:"),
// "*" widths and every type reach an argument of each kind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  static const int kPointee = 0;
  try {
    const std::string text =
        platform::Format(format, 42, -7, 3.25, "text", 'c', 18446744073709551615ull, -9223372036854775807ll - 1,
                         -1.5e300, std::string("\xE4\xB8\xAD\xE6\x96\x87"), 5u, &kPointee, 0.0);
    (void)text;
  } catch (const platform::EFormatError&) {
  }
  return 0;
}

// Option text (name=value lines with "<CRLF>" breaks) from an untrusted
// source: parsed into lines and into the input and output records. A line
// holds no line break once parsed, whatever the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "encoder/option_text.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const encoder::TOptionLine& line : encoder::ParseOptionText(text)) {
    for (const std::string_view part : {std::string_view(line.first), std::string_view(line.second)}) {
      if (part.find_first_of("\r\n") != std::string_view::npos) __builtin_trap();
    }
  }
  try {
    encoder::InputOptionsFromText(text);
    encoder::OutputOptionsFromText(text);
  } catch (const platform::Exception&) {
  }
  return 0;
}

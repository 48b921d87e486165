#include "cli/terminal_text.h"

#include <cstdio>

namespace cli {

namespace {

std::string HexByte(unsigned char AByte, const char* AFormat) {
  char text[8];
  std::snprintf(text, sizeof(text), AFormat, AByte);
  return text;
}

// The length of the well-formed UTF-8 sequence at AText[AAt], 0 when there is none.
size_t Utf8Length(std::string_view AText, size_t AAt) {
  const auto byte = [&](size_t AIndex) { return static_cast<unsigned char>(AText[AIndex]); };
  const unsigned char lead = byte(AAt);
  const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  // A stray continuation byte as lead, a sequence running past the end and the leads 0xC0 and 0xC1
  // all give 0; "é" (C3 A9) gives 2.
  if (length == 0 || AAt + length > AText.size() || (length == 2 && lead < 0xC2)) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(AAt + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsC1Control(std::string_view AText, size_t AAt) {
  return static_cast<unsigned char>(AText[AAt]) == 0xC2 && AAt + 1 < AText.size() &&
         static_cast<unsigned char>(AText[AAt + 1]) >= 0x80 && static_cast<unsigned char>(AText[AAt + 1]) <= 0x9F;
}

}  // namespace

std::string TerminalSafe(std::string_view AText, std::string_view AKept) {
  std::string safe;
  safe.reserve(AText.size());
  for (size_t at = 0; at < AText.size(); ++at) {
    const auto byte = static_cast<unsigned char>(AText[at]);
    if ((byte < 0x20 || byte == 0x7F) && AKept.find(AText[at]) == std::string_view::npos) {
      safe += HexByte(byte, "\\x%02x");
    } else if (IsC1Control(AText, at)) {
      // Both bytes of a C1 control are escaped, so C2 85 prints as "\xc2\x85", and the loop steps
      // past the second.
      safe += HexByte(byte, "\\x%02x") + HexByte(static_cast<unsigned char>(AText[at + 1]), "\\x%02x");
      ++at;
    } else {
      safe += AText[at];
    }
  }
  return safe;
}

std::string JsonString(std::string_view AText) {
  std::string json = "\"";
  for (size_t at = 0; at < AText.size();) {
    const auto byte = static_cast<unsigned char>(AText[at]);
    const size_t length = Utf8Length(AText, at);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += AText[at++];
    } else if (byte < 0x20 || byte == 0x7F || length == 0) {
      json += HexByte(byte, "\\u%04x");  // a control, or a byte that is not UTF-8 (as U+0080..U+00FF)
      ++at;
    } else {
      json.append(AText.substr(at, length));
      at += length;
    }
  }
  return json + "\"";
}

}  // namespace cli

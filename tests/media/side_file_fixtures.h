#pragma once

// Shared by the tests of subtitle files beside a film: a scratch folder of
// the test, and subtitle texts written into it with plain file writes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace media::testing {

namespace fs = std::filesystem;

// A folder of its own, removed with everything in it when the object ends.
class TScratchFolder {
 public:
  explicit TScratchFolder(const std::string& ATag)
      : FPath(fs::temp_directory_path() / ("vask-" + ATag + "-" + std::to_string(::getpid()))) {
    fs::remove_all(FPath);
    fs::create_directories(FPath);
  }
  ~TScratchFolder() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

inline void WriteBytes(const fs::path& APath, const std::string& ABytes) {
  fs::create_directories(APath.parent_path());
  std::ofstream(APath, std::ios::binary | std::ios::trunc).write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
}

inline std::string ReadBytes(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// AText as UTF-16 with its byte-order mark; AText is ASCII or UTF-8 of
// the basic plane only.
inline std::string UTF16(const std::string& AText, bool ALittleEndian) {
  std::string out = ALittleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (size_t i = 0; i < AText.size();) {
    const auto c = static_cast<unsigned char>(AText[i]);
    uint32_t unit = c;
    size_t length = 1;
    if (c >= 0xE0) {
      unit = (c & 0x0Fu) << 12 | (AText[i + 1] & 0x3Fu) << 6 | (AText[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0) {
      unit = (c & 0x1Fu) << 6 | (AText[i + 1] & 0x3Fu);
      length = 2;
    }
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += ALittleEndian ? std::string{low, high} : std::string{high, low};
    i += length;
  }
  return out;
}

inline const std::string kGoodSrt =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nSecond line\r\n";
inline const std::string kGoodAss =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi there\n";
inline const std::string kGoodVtt = "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi from WebVTT\n";

}  // namespace media::testing

// TCustomFFmpeg::ApplyPreset: preset files of name=value lines.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/options/option_table.h"
#include "platform/format.h"
#include "platform/str_convert.h"
#include "platform/string_list.h"

namespace engine {

namespace {

// Codec-choice names go to CodecChoice rather than the generic setter, because a "copy" value
// there turns stream copy on instead of naming a codec.
bool IsCodecChoice(const std::string& AName) {
  for (const char* kind : {"acodec", "vcodec", "scodec", "dcodec"}) {
    if (platform::SameText(AName, kind)) return true;
  }
  return false;
}

// The lines of the file, the whole text trimmed first.
platform::StringList ReadPresetLines(const std::string& APath) {
  std::error_code error;
  std::ifstream file;
  // The error_code overload keeps is_regular_file from throwing, so a missing path, a directory or
  // an unopenable file all end in the same "not found" exception.
  if (std::filesystem::is_regular_file(APath, error)) file.open(APath, std::ios::binary);
  if (!file.is_open()) throw FFmpegException(platform::Format("Preset file \"%s\" not found", APath));
  // The whole file is read in binary mode before it is split into lines.
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  platform::StringList lines;
  lines.SetText(platform::Trim(text));
  return lines;
}

}  // namespace

void TCustomFFmpeg::ApplyPreset(const std::string& AOptionName, const std::string& APath) {
  // An empty option name or path does nothing at all, and no file is read.
  if (AOptionName.empty() || APath.empty()) return;
  // Only the first letter is checked: "vpre" passes and "xpre" raises std::invalid_argument, not
  // FFmpegException.
  if (std::string_view("afsv").find(AOptionName.front()) == std::string_view::npos) {
    throw std::invalid_argument("ApplyPreset: the option name must begin with a, f, s or v: " + AOptionName);
  }
  for (const std::string& rawLine : ReadPresetLines(APath)) {
    const std::string line = platform::Trim(rawLine);
    if (line.empty() || line.front() == '#') continue;
    // The line splits at its first '=': "b=1000=x" gives name "b" and value "1000=x". The two
    // halves are not trimmed, so "b = 1000" gives the name "b ".
    const size_t equals = line.find('=');
    const std::string name = line.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    if (name.empty() || value.empty()) {
      throw FFmpegException(platform::Format("%s: Invalid syntax: \"%s\"", APath, line));
    }
    if (IsCodecChoice(name)) {
      TOptionTable::CodecChoice(*this, name, value);
    } else if (!TOptionTable::SetGeneric(*this, name, value) && FHaltOnInvalidOption) {
      throw FFmpegException(platform::Format("%s\r\n%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                                             media::LastOptionError(), APath, line, name, value));
    }
  }
}

}  // namespace engine

/*
 * Prefixes "./" to a local name that looks like "scheme:rest", so that the library opens it as a
 * file and not as a URL.
 */
#include "cli/input_names.h"

#include <sys/stat.h>

#include "media/ffmpeg/ffmpeg_api.h"

namespace cli {

namespace {

// Whether AName starts as a URL does: scheme characters, then ":".
bool LooksLikeUrl(const std::string& AName) {
  const size_t colon = AName.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  return AName.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") >= colon;
}

}  // namespace

std::string LibraryName(const std::string& AName) {
  if (!LooksLikeUrl(AName)) return AName;
  struct stat info {};
  const bool local = ::lstat(AName.c_str(), &info) == 0;
  if (!local && media::ff::avformat.avio_find_protocol_name(AName.c_str()) != nullptr) return AName;
  return "./" + AName;
}

bool NamesAUrl(const std::string& AName) { return LooksLikeUrl(AName) && LibraryName(AName) == AName; }

}  // namespace cli

#include "media/io/input_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern "C" {
#include <libavutil/error.h>
}

#include "media/ffmpeg/error_text.h"
#include "platform/format.h"

namespace media {
namespace {

// What kind of entry a file-system mode names, for any but a regular file.
const char* EntryKind(mode_t AMode) {
  if (S_ISDIR(AMode)) return "a folder";
  if (S_ISFIFO(AMode)) return "a named pipe";
  if (S_ISSOCK(AMode)) return "a socket";
  if (S_ISCHR(AMode) || S_ISBLK(AMode)) return "a device";
  return "an entry of unknown kind";
}

std::string LocalPath(const std::string& AFileName) {
  constexpr std::string_view kFileScheme = "file:";
  return AFileName.rfind(kFileScheme, 0) == 0 ? AFileName.substr(kFileScheme.size()) : AFileName;
}

}  // namespace

std::string InputFileCheck(const std::string& AFileName) { return CheckInputFile(AFileName).Refusal; }

TInputFileCheck CheckInputFile(const std::string& AFileName) {
  const std::string path = LocalPath(AFileName);
  const auto unreadable = [&AFileName](int AError) { return TInputFileCheck{ErrorText(AFileName, AVERROR(AError)), AError}; };
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // No entry of that name: left to the library, which opens URLs and names a missing file.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return {};
    return unreadable(errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return {platform::Format("%s: not a regular file (%s)", AFileName, EntryKind(info.st_mode)), 0};
  }
  // Opening is the one sure test of the permission: it also holds for the
  // file-system identity a thread runs under and for access control lists.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return unreadable(errno);
  ::close(fd);
  return {};
}

}  // namespace media

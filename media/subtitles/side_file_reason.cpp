/*
 * Puts into words why a side file is refused: an error number as "cannot be read: ..." or an
 * entry's file type, found without opening it.
 */
#include "media/subtitles/side_file_reason.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

#include "media/ffmpeg/error_text.h"

namespace media {

std::string SideUnreadableReason(int AErrorNumber) {
  std::string cause = ErrorMessage(AVERROR(AErrorNumber));
  // Lower-cased so the text reads on after "cannot be read:".
  for (char& c : cause) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "cannot be read: " + cause;
}

std::string EntryRefusal(const std::string& APath) {
  struct stat info {};
  // stat follows links, so a link to a regular file passes and a broken link gives the unreadable
  // reason.
  if (::stat(APath.c_str(), &info) != 0) return SideUnreadableReason(errno);
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (S_ISFIFO(info.st_mode)) return "is a named pipe";
  if (S_ISSOCK(info.st_mode)) return "is a socket";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device";
  return "is not a regular file";
}

}  // namespace media

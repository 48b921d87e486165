#pragma once

// Why a subtitle file beside a film is left out, in words for people. The
// film converts without it; the caller names the file with the reason.

#include <cstdint>
#include <string>

namespace media {

inline constexpr const char* kSideNotSubtitle = "not a subtitle file";
inline constexpr const char* kSideBrokenTimes = "its times cannot be read";
inline constexpr const char* kSideEmpty = "is empty";
inline constexpr const char* kSideTooLarge = "is larger than 50 MB";

// The largest side file that is read.
inline constexpr int64_t kSideFileSizeLimit = int64_t{50} * 1024 * 1024;

// "cannot be read: " + the error number's text in lower case, e.g.
// "cannot be read: permission denied".
std::string SideUnreadableReason(int AErrorNumber);

// Why the entry APath cannot be a side file, from its folder entry alone:
// "is a folder", "is a named pipe", "is a socket", "is a device", or the
// unreadable reason when it cannot be looked up; empty for a regular file
// (links followed). Opens nothing.
std::string EntryRefusal(const std::string& APath);

}  // namespace media

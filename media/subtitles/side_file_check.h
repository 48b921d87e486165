#pragma once

// Whether a subtitle file beside a film can be used, and how its text is
// read. A file that cannot be used never fails the film: the caller
// converts without it and names it with the reason.

#include <cstdint>
#include <string>

#include "media/subtitles/side_file_encoding.h"
#include "media/subtitles/side_files.h"

namespace media {

struct TSideFileCheck {
  // Why the file is left out (side_file_reason.h: "is a folder", "cannot be
  // read: permission denied", "is empty", "is larger than 50 MB", "not a
  // subtitle file", "its times cannot be read"); empty when it is usable.
  std::string Reason;
  TSideFileEncoding Encoding;
  int64_t CueCount = 0;  // cues with a time that can be used

  bool Usable() const { return Reason.empty(); }
};

// Judges AFile (from FindSideFiles): its refusal, its encoding (ALanguage
// is its normalised language code, as for ReadSideFileEncoding), then its
// cues, demultiplexed with its format's demuxer from the text as that
// demuxer reads it (UTF-16 as UTF-8), one packet at a time and none kept.
// Usable with at least one cue that has a start time of 0 or later and a
// duration that is not negative. Needs avformat and avcodec loaded;
// touches nothing but AFile, and opens nothing that is not a regular file.
TSideFileCheck CheckSideFile(const TSideFile& AFile, const std::string& ALanguage);

}  // namespace media

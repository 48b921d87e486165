#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/ffmpeg/ffmpeg_ptr.h"

namespace media {

// Reads a whole file into a buffer from av_malloc, ended by a zero byte, for
// texts that the media libraries take over (such as two-pass statistics).
// Returns 0 with ABuffer and ASize (which counts the zero byte) set, -1 when
// the file cannot be opened or read, -12 (out of memory) when the buffer
// cannot be allocated; on failure ABuffer is empty and ASize 0. Needs avutil
// loaded.
int ReadWholeFile(const std::string& AFileName, AvMemPtr<char>& ABuffer, size_t& ASize);

// The size of an existing file in bytes, -1 when there is no such file.
int64_t GetFileSize(const std::string& AFileName);

}  // namespace media

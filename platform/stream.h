#pragma once

// A host program's stream object: a source or sink of bytes that a
// conversion may read from or write to instead of a file.

#include <cstdint>
#include <cstdio>

namespace platform {

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads at most ACount bytes into ABuffer; the number read, 0 at the end.
  virtual int64_t Read(void* ABuffer, int64_t ACount) = 0;
  // Writes ACount bytes; the number written (fewer means failure).
  virtual int64_t Write(const void* ABuffer, int64_t ACount) = 0;
  // Moves to AOffset from AOrigin (SEEK_SET, SEEK_CUR, SEEK_END); the new
  // position, or -1 when the stream cannot go there.
  virtual int64_t Seek(int64_t AOffset, int AOrigin) = 0;
  // The size in bytes, or -1 when unknown.
  virtual int64_t Size() {
    const int64_t here = Seek(0, SEEK_CUR);
    if (here < 0) return -1;
    const int64_t size = Seek(0, SEEK_END);
    Seek(here, SEEK_SET);
    return size;
  }
};

}  // namespace platform

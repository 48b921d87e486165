#pragma once

// Reading a subtitle file beside a film as the subtitle demuxers need it:
// a piece at a time (memory stays bounded whatever the file's size), and a
// UTF-16 file, recognised by its byte-order mark, as UTF-8. Only a regular
// file of at most kSideFileSizeLimit bytes is opened: a named pipe is never
// opened, so nothing blocks. Needs no library loaded.

#include <cstdint>
#include <string>
#include <vector>

namespace media {

enum class TByteOrderMark { None, UTF8, UTF16LE, UTF16BE };

class TSideFileReader {
 public:
  explicit TSideFileReader(const std::string& APath);
  ~TSideFileReader();
  TSideFileReader(const TSideFileReader&) = delete;
  TSideFileReader& operator=(const TSideFileReader&) = delete;

  // Why the file cannot be read (side_file_reason.h): set by the open or by
  // a read that failed; empty while it reads.
  const std::string& Reason() const { return FReason; }
  // The file's byte-order mark, known once the file is open.
  TByteOrderMark Mark() const { return FMark; }
  int64_t Size() const { return FSize; }

  // The next at most ASize bytes: UTF-8 converted from a UTF-16 file (its
  // mark left out; a broken code unit becomes U+FFFD), the file's own bytes
  // otherwise (a UTF-8 mark included). 0 at the end, -1 when the file
  // cannot be read (Reason says why).
  int Read(uint8_t* ABuffer, int ASize);

 private:
  bool FillRaw();
  void ConvertRaw();
  void AppendCodePoint(uint32_t ACodePoint);
  void AppendCodeUnit(uint16_t AUnit);
  void FinishUTF16();

  int FHandle = -1;
  std::string FReason;
  TByteOrderMark FMark = TByteOrderMark::None;
  int64_t FSize = 0;
  bool FAtEnd = false;                // the file's last byte was read
  std::vector<uint8_t> FRaw;          // bytes read from the file, not yet handed on
  size_t FRawPos = 0;
  std::string FOut;                   // UTF-8 converted from UTF-16, not yet handed on
  size_t FOutPos = 0;
  uint16_t FHighSurrogate = 0;        // a UTF-16 lead unit waiting for its trail
};

// Copies the UTF-16 file ASource (with its byte-order mark) into ATarget as
// UTF-8, for a demuxer that reads only UTF-8 (WebVTT). ATarget is created
// or replaced; the caller owns it and removes it. The reason (empty on
// success), naming ATarget when it is the written file that failed.
std::string WriteUTF8Copy(const std::string& ASource, const std::string& ATarget);

// A UTF-8 copy of the UTF-16 file ASource in the temporary folder, made
// with WriteUTF8Copy under a name of its own and removed when it goes.
class TSideFileCopy {
 public:
  explicit TSideFileCopy(const std::string& ASource);
  ~TSideFileCopy();
  TSideFileCopy(const TSideFileCopy&) = delete;
  TSideFileCopy& operator=(const TSideFileCopy&) = delete;

  // The copy; empty when it could not be made.
  const std::string& Path() const { return FPath; }
  // Why it could not be made; empty when it was.
  const std::string& Reason() const { return FReason; }

 private:
  std::string FPath;
  std::string FReason;
};

}  // namespace media

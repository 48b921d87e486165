/*
 * Streams a subtitle file beside a film in bounded pieces: UTF-16 text comes out as UTF-8, and any
 * other file comes out unchanged. The constructor refuses the path by its folder entry, opens it,
 * checks the handle and the size limit, then reads a first chunk to find the byte-order mark. Any
 * failure leaves its words in FReason, after which Read returns -1. Read takes bytes from FRaw,
 * which FillRaw refills one chunk at a time. For UTF-16, ConvertRaw, AppendCodeUnit and
 * AppendCodePoint build UTF-8 in FOut. WriteUTF8Copy drains a reader into a file, and
 * TSideFileCopy does so into a temporary file.
 */
#include "media/subtitles/side_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavutil/error.h>
}

#include "media/ffmpeg/error_text.h"
#include "media/subtitles/side_file_reason.h"

namespace media {

namespace {

constexpr size_t kChunk = 64 * 1024;
// U+FFFD, the Unicode replacement character, stands in for broken UTF-16.
constexpr uint32_t kReplacement = 0xFFFD;

int OpenForReading(const std::string& APath) {
  // O_NONBLOCK keeps the open from waiting if the entry has become a named pipe since it was
  // looked up; the fstat check below then refuses it.
  return ::open(APath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

TByteOrderMark MarkOf(const std::vector<uint8_t>& AHead) {
  if (AHead.size() >= 3 && AHead[0] == 0xEF && AHead[1] == 0xBB && AHead[2] == 0xBF) return TByteOrderMark::UTF8;
  if (AHead.size() >= 2 && AHead[0] == 0xFF && AHead[1] == 0xFE) return TByteOrderMark::UTF16LE;
  if (AHead.size() >= 2 && AHead[0] == 0xFE && AHead[1] == 0xFF) return TByteOrderMark::UTF16BE;
  return TByteOrderMark::None;
}

}  // namespace

TSideFileReader::TSideFileReader(const std::string& APath) {
  FReason = EntryRefusal(APath);
  if (!FReason.empty()) return;
  FHandle = OpenForReading(APath);
  if (FHandle < 0) {
    FReason = SideUnreadableReason(errno);
    return;
  }
  struct stat info {};
  // The entry may have changed between the lookup and the open, so the opened handle itself must
  // be a regular file.
  if (::fstat(FHandle, &info) != 0 || !S_ISREG(info.st_mode)) {
    // Looks the path up again to name what it has become; while it is still a regular file, the
    // reason is the read error for EIO.
    FReason = EntryRefusal(APath).empty() ? SideUnreadableReason(EIO) : EntryRefusal(APath);
    return;
  }
  FSize = info.st_size;
  if (FSize > kSideFileSizeLimit) {
    FReason = kSideTooLarge;
    return;
  }
  // Reads up to 64 KiB so the mark can be seen; a file shorter than two bytes has no mark and is
  // handed on as is.
  if (!FillRaw()) return;
  FMark = MarkOf(FRaw);
  // Only a UTF-16 mark is skipped; a UTF-8 mark stays in FRaw and is handed on with the text.
  if (FMark == TByteOrderMark::UTF16LE || FMark == TByteOrderMark::UTF16BE) FRawPos = 2;
}

TSideFileReader::~TSideFileReader() {
  if (FHandle >= 0) ::close(FHandle);
}

// Keeps what is not handed on yet (an odd UTF-16 byte) and reads the next
// piece behind it. A file that grows past the limit while it is read is
// refused as one that was too large from the start.
bool TSideFileReader::FillRaw() {
  // Drops what was handed on: the raw path empties FRaw, while the UTF-16 path keeps at most one
  // odd byte, which the new chunk completes.
  FRaw.erase(FRaw.begin(), FRaw.begin() + static_cast<ptrdiff_t>(FRawPos));
  FRawPos = 0;
  const size_t kept = FRaw.size();
  FRaw.resize(kept + kChunk);
  ssize_t count = 0;
  do {
    count = ::read(FHandle, FRaw.data() + kept, kChunk);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    FReason = SideUnreadableReason(errno);
    FRaw.resize(kept);
    return false;
  }
  FRaw.resize(kept + static_cast<size_t>(count));
  // Only a read of zero bytes marks the end; a short read may be followed by more.
  FAtEnd = count == 0;
  // The offset counts every byte read so far, so a file that grew past the limit since fstat is
  // caught here; Read then returns -1 from now on.
  if (::lseek(FHandle, 0, SEEK_CUR) > kSideFileSizeLimit) {
    FReason = kSideTooLarge;
    return false;
  }
  return true;
}

int TSideFileReader::Read(uint8_t* ABuffer, int ASize) {
  if (!FReason.empty()) return -1;
  if (ASize <= 0) return 0;
  if (FMark != TByteOrderMark::UTF16LE && FMark != TByteOrderMark::UTF16BE) {
    // Refills until bytes are waiting; a read of zero bytes sets FAtEnd, so the next pass returns
    // 0.
    while (FRawPos == FRaw.size()) {
      if (FAtEnd) return 0;
      if (!FillRaw()) return -1;
    }
    const size_t count = std::min(static_cast<size_t>(ASize), FRaw.size() - FRawPos);
    std::memcpy(ABuffer, FRaw.data() + FRawPos, count);
    FRawPos += count;
    return static_cast<int>(count);
  }
  // FOut is refilled only once it is all handed on. Whole byte pairs are converted, fewer than two
  // bytes trigger another read, and at the end FinishUTF16 runs. A lone lead unit converts to
  // nothing, so the loop may run more than once.
  while (FOutPos == FOut.size()) {
    FOut.clear();
    FOutPos = 0;
    if (FRaw.size() - FRawPos >= 2) {
      ConvertRaw();
    } else if (!FAtEnd) {
      if (!FillRaw()) return -1;
    } else {
      FinishUTF16();
      if (FOut.empty()) return 0;
    }
  }
  // Copies bytes, not characters, so a UTF-8 sequence may be split between calls; FOutPos keeps
  // the rest.
  const size_t count = std::min(static_cast<size_t>(ASize), FOut.size() - FOutPos);
  std::memcpy(ABuffer, FOut.data() + FOutPos, count);
  FOutPos += count;
  return static_cast<int>(count);
}

void TSideFileReader::ConvertRaw() {
  const bool little = FMark == TByteOrderMark::UTF16LE;
  for (; FRaw.size() - FRawPos >= 2; FRawPos += 2) {
    const uint8_t first = FRaw[FRawPos], second = FRaw[FRawPos + 1];
    // Little-endian puts the first byte low: bytes 0x41 0x00 give 0x0041 "A", while big-endian
    // would give 0x4100.
    AppendCodeUnit(little ? static_cast<uint16_t>(first | second << 8) : static_cast<uint16_t>(first << 8 | second));
  }
}

void TSideFileReader::AppendCodeUnit(uint16_t AUnit) {
  const bool lead = AUnit >= 0xD800 && AUnit <= 0xDBFF;
  const bool trail = AUnit >= 0xDC00 && AUnit <= 0xDFFF;
  if (FHighSurrogate) {
    const uint16_t high = FHighSurrogate;
    FHighSurrogate = 0;
    if (trail) {
      // 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendCodePoint(0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) + (AUnit - 0xDC00u));
      return;
    }
    // The lost lead becomes U+FFFD, and the current unit is then taken on its own, so it may start
    // a new pair.
    AppendCodePoint(kReplacement);
  }
  if (lead) {
    FHighSurrogate = AUnit;
  } else {
    AppendCodePoint(trail ? kReplacement : AUnit);
  }
}

void TSideFileReader::AppendCodePoint(uint32_t ACodePoint) {
  // One to four bytes by range: U+00E9 gives 0xC3 0xA9. Code points built from pairs reach at most
  // 0x10FFFF, so four bytes suffice.
  if (ACodePoint < 0x80) {
    FOut += static_cast<char>(ACodePoint);
  } else if (ACodePoint < 0x800) {
    FOut += static_cast<char>(0xC0 | ACodePoint >> 6);
    FOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
  } else if (ACodePoint < 0x10000) {
    FOut += static_cast<char>(0xE0 | ACodePoint >> 12);
    FOut += static_cast<char>(0x80 | (ACodePoint >> 6 & 0x3F));
    FOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
  } else {
    FOut += static_cast<char>(0xF0 | ACodePoint >> 18);
    FOut += static_cast<char>(0x80 | (ACodePoint >> 12 & 0x3F));
    FOut += static_cast<char>(0x80 | (ACodePoint >> 6 & 0x3F));
    FOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
  }
}

// An odd last byte or a lead unit without its trail ends the text as one
// replacement character.
void TSideFileReader::FinishUTF16() {
  if (FRawPos < FRaw.size() || FHighSurrogate) AppendCodePoint(kReplacement);
  // Marks everything used, so a later Read at the end adds nothing and returns 0.
  FRawPos = FRaw.size();
  FHighSurrogate = 0;
}

// A file without a UTF-16 mark is copied byte for byte, since Read hands its bytes on unchanged.
std::string WriteUTF8Copy(const std::string& ASource, const std::string& ATarget) {
  TSideFileReader reader(ASource);
  if (!reader.Reason().empty()) return reader.Reason();
  const int target = ::open(ATarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (target < 0) return ErrorText(ATarget, AVERROR(errno));
  std::vector<uint8_t> buffer(kChunk);
  std::string reason;
  for (;;) {
    const int count = reader.Read(buffer.data(), static_cast<int>(buffer.size()));
    if (count < 0) {
      reason = reader.Reason();
      break;
    }
    if (count == 0) break;
    // Cleared so that a short write which sets no errno is reported as EIO.
    errno = 0;
    if (::write(target, buffer.data(), static_cast<size_t>(count)) != count) {
      reason = ErrorText(ATarget, AVERROR(errno ? errno : EIO));
      break;
    }
  }
  // The close is always made; its failure is reported only when nothing failed before, and ATarget
  // stays in place.
  if (::close(target) != 0 && reason.empty()) reason = ErrorText(ATarget, AVERROR(errno));
  return reason;
}

TSideFileCopy::TSideFileCopy(const std::string& ASource) {
  std::error_code error;
  std::string name = (std::filesystem::temp_directory_path(error) / "vask-side-XXXXXX").string();
  // mkostemp replaces the X's with a unique suffix and creates the file; WriteUTF8Copy then
  // reopens it by name.
  const int handle = ::mkostemp(name.data(), O_CLOEXEC);
  if (handle < 0) {
    FReason = ErrorText(name, AVERROR(errno));
    return;
  }
  ::close(handle);
  FReason = WriteUTF8Copy(ASource, name);
  // FPath is set only on success, so the destructor removes only a finished copy; a failed one is
  // removed here.
  if (FReason.empty()) {
    FPath = name;
  } else {
    std::filesystem::remove(name, error);
  }
}

TSideFileCopy::~TSideFileCopy() {
  std::error_code ignored;
  if (!FPath.empty()) std::filesystem::remove(FPath, ignored);
}

}  // namespace media

/*
 * Decides how a subtitle side file's text must be decoded by reading it once through
 * TSideFileReader in 64 KiB pieces. Each byte passes an incremental UTF-8 check and a blank test,
 * while each piece feeds a cue-mark search that carries bytes over from the previous piece. After
 * the read, UTF-16 text leaves CharEnc empty and asks for a UTF-8 copy only for WebVTT; any other
 * text that is not valid UTF-8 gets its language's encoding from LegacyCharEnc. A failed read
 * returns at once with the reader's reason.
 */
#include "media/subtitles/side_file_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace media {

namespace {

// Whether bytes fed one at a time form valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
class TUTF8Check {
 public:
  // Only the first continuation byte gets narrowed bounds; they reset to 80..BF after it. E0 needs
  // A0..BF (rejecting overlong forms like E0 80 80), ED caps at 9F (surrogates), F0 needs 90 or
  // above (overlong), F4 caps at 8F (above U+10FFFF). Once invalid, later bytes are ignored.
  void Feed(uint8_t AByte) {
    if (!FValid) return;
    if (FNeed > 0) {
      FValid = AByte >= FLow && AByte <= FHigh;
      FLow = 0x80;
      FHigh = 0xBF;
      --FNeed;
      return;
    }
    if (AByte < 0x80) return;
    // Lead bytes C0, C1 and F5..FF fail here, as does a continuation byte 80..BF arriving when
    // none is due.
    if (AByte >= 0xC2 && AByte <= 0xDF) FNeed = 1;
    else if (AByte >= 0xE0 && AByte <= 0xEF) FNeed = 2;
    else if (AByte >= 0xF0 && AByte <= 0xF4) FNeed = 3;
    else FValid = false;
    if (AByte == 0xE0) FLow = 0xA0;
    if (AByte == 0xED) FHigh = 0x9F;
    if (AByte == 0xF0) FLow = 0x90;
    if (AByte == 0xF4) FHigh = 0x8F;
  }
  // Text that ends partway through a sequence counts as invalid.
  bool Valid() const { return FValid && FNeed == 0; }

 private:
  bool FValid = true;
  int FNeed = 0;         // continuation bytes still due
  uint8_t FLow = 0x80;   // the range of the next continuation byte
  uint8_t FHigh = 0xBF;
};

// Whether AMark occurs in text fed a piece at a time.
class TMarkSearch {
 public:
  explicit TMarkSearch(std::string_view AMark) : FMark(AMark) {}
  // Keeps the last mark-length-minus-one bytes, so a mark split across pieces is still found: for
  // "-->", a piece ending in "--" leaves "--", and a next piece starting with ">" completes it.
  void Feed(std::string_view APiece) {
    if (FFound) return;
    FTail.append(APiece);
    FFound = FTail.find(FMark) != std::string::npos;
    if (FTail.size() >= FMark.size()) FTail.erase(0, FTail.size() - (FMark.size() - 1));
  }
  bool Found() const { return FFound; }

 private:
  std::string_view FMark;
  std::string FTail;  // the last bytes fed, too few to hold the mark
  bool FFound = false;
};

std::string_view CueMarkOf(TSubtitleFormat AFormat) {
  return AFormat == TSubtitleFormat::Ass || AFormat == TSubtitleFormat::Ssa ? "Dialogue:" : "-->";
}

// Only these four bytes count as blank; a form feed or NUL makes the file non-blank.
bool BlankByte(uint8_t AByte) { return AByte == ' ' || AByte == '\t' || AByte == '\r' || AByte == '\n'; }

bool IsUTF16(TByteOrderMark AMark) { return AMark == TByteOrderMark::UTF16LE || AMark == TByteOrderMark::UTF16BE; }

}  // namespace

std::string LegacyCharEnc(const std::string& ALanguage) {
  std::string code = ALanguage;
  std::transform(code.begin(), code.end(), code.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Compared after lower-casing, so "JPN" gives CP932; an empty code gives CP1252.
  if (code == "chi" || code == "zho") return "GB18030";
  if (code == "jpn") return "CP932";
  if (code == "kor") return "CP949";
  static constexpr std::array<std::string_view, 7> kCyrillic{"rus", "ukr", "bel", "bul", "srp", "mac", "mkd"};
  if (std::find(kCyrillic.begin(), kCyrillic.end(), code) != kCyrillic.end()) return "CP1251";
  return "CP1252";
}

TSideFileEncoding ReadSideFileEncoding(const std::string& APath, TSubtitleFormat AFormat,
                                       const std::string& ALanguage) {
  TSideFileEncoding result;
  TSideFileReader reader(APath);
  result.Mark = reader.Mark();
  TUTF8Check utf8;
  TMarkSearch cueMark(CueMarkOf(AFormat));
  std::vector<uint8_t> piece(64 * 1024);
  // A UTF-8 mark is skipped as white space; a UTF-16 file reads as UTF-8.
  size_t skip = result.Mark == TByteOrderMark::UTF8 ? 3 : 0;
  int count = 0;
  while ((count = reader.Read(piece.data(), static_cast<int>(piece.size()))) > 0) {
    for (int i = 0; i < count; ++i) {
      utf8.Feed(piece[static_cast<size_t>(i)]);
      if (skip > 0) --skip;
      else if (!BlankByte(piece[static_cast<size_t>(i)])) result.Blank = false;
    }
    cueMark.Feed(std::string_view(reinterpret_cast<const char*>(piece.data()), static_cast<size_t>(count)));
  }
  // A negative count is a failed read; zero is the end of the file.
  if (count < 0) {
    result.Reason = reader.Reason();
    return result;
  }
  result.HasCueMark = cueMark.Found();
  // Valid UTF-8, plain ASCII included, leaves CharEnc empty.
  if (IsUTF16(result.Mark)) {
    result.NeedsUTF8Copy = AFormat == TSubtitleFormat::Vtt;
  } else if (!utf8.Valid()) {
    result.CharEnc = LegacyCharEnc(ALanguage);
  }
  return result;
}

}  // namespace media

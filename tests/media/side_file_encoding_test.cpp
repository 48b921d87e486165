// How the text of a side file is read: UTF-8 and marked UTF-16 as they are
// (UTF-16 WebVTT from a UTF-8 copy), anything else in the legacy encoding
// of its language, named for the decoders' sub_charenc option.

#include "media/subtitles/side_file_encoding.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/media/side_file_fixtures.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using testing::TScratchFolder;
using testing::UTF16;
using testing::WriteBytes;

// Every SRT case is one cue with the same times, so the cases differ only in how their text is
// encoded.
std::string SrtWith(const std::string& AText) { return "1\n00:00:01,000 --> 00:00:02,000\n" + AText + "\n"; }

// Files are named without an extension, so the format comes only from the table and not from the
// name.
TEST(SideFileEncoding, HowEachTextIsRead) {
  const TScratchFolder scratch("side-encoding");
  const struct {
    const char* name;
    std::string bytes;
    TSubtitleFormat format;
    const char* language;
    TByteOrderMark mark;
    const char* charEnc;
    // The expected NeedsUTF8Copy; it is true only for the two UTF-16 WebVTT cases.
    bool copy;
  } cases[] = {
      {"utf8", SrtWith("Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD"), TSubtitleFormat::Srt, "ger", TByteOrderMark::None, "", false},
      {"utf8-mark", "\xEF\xBB\xBF" + testing::kGoodVtt, TSubtitleFormat::Vtt, "chi", TByteOrderMark::UTF8, "", false},
      {"utf16le", UTF16(SrtWith("\xD0\x9F\xD1\x80\xD0\xB8"), true), TSubtitleFormat::Srt, "rus", TByteOrderMark::UTF16LE, "", false},
      {"utf16be-ass", UTF16(testing::kGoodAss, false), TSubtitleFormat::Ass, "", TByteOrderMark::UTF16BE, "", false},
      {"utf16le-vtt", UTF16(testing::kGoodVtt, true), TSubtitleFormat::Vtt, "eng", TByteOrderMark::UTF16LE, "", true},
      {"utf16be-vtt", UTF16(testing::kGoodVtt, false), TSubtitleFormat::Vtt, "eng", TByteOrderMark::UTF16BE, "", true},
      {"gb18030", SrtWith("\xD6\xD0\xCE\xC4"), TSubtitleFormat::Srt, "chi", TByteOrderMark::None, "GB18030", false},
      {"gb18030-zho", SrtWith("\xD6\xD0\xCE\xC4"), TSubtitleFormat::Srt, "ZHO", TByteOrderMark::None, "GB18030", false},
      {"shift-jis", SrtWith("\x93\xFA\x96\x7B\x8C\xEA"), TSubtitleFormat::Srt, "jpn", TByteOrderMark::None, "CP932", false},
      {"cp949", SrtWith("\xC7\xD1\xB1\xB9\xBE\xEE"), TSubtitleFormat::Srt, "kor", TByteOrderMark::None, "CP949", false},
      {"cp1251", SrtWith("\xCF\xF0\xE8\xE2\xE5\xF2"), TSubtitleFormat::Srt, "ukr", TByteOrderMark::None, "CP1251", false},
      {"cp1252", SrtWith("Gr\xFC\xDF" "e"), TSubtitleFormat::Srt, "ger", TByteOrderMark::None, "CP1252", false},
      {"cp1252-none", SrtWith("caf\xE9"), TSubtitleFormat::Srt, "", TByteOrderMark::None, "CP1252", false},
      // An overlong form and a lone surrogate are no UTF-8.
      {"overlong", SrtWith("\xC0\xAF"), TSubtitleFormat::Srt, "jpn", TByteOrderMark::None, "CP932", false},
      {"surrogate", SrtWith("\xED\xA0\x80"), TSubtitleFormat::Srt, "", TByteOrderMark::None, "CP1252", false},
      {"cut-utf8", SrtWith("\xE4\xB8"), TSubtitleFormat::Srt, "", TByteOrderMark::None, "CP1252", false},
  };
  for (const auto& c : cases) {
    const fs::path path = scratch.Path() / c.name;
    WriteBytes(path, c.bytes);
    // The language decides only for text that has no mark and is not valid UTF-8. "utf8" with
    // "ger" gets no encoding, while "overlong" with "jpn" gets CP932. "ZHO" shows that the
    // language is matched without regard to case.
    const TSideFileEncoding encoding = ReadSideFileEncoding(path.string(), c.format, c.language);
    // Every case must have no reason, a cue mark and some text, so only the mark, the encoding
    // name and the copy flag vary.
    EXPECT_EQ(encoding.Reason, "") << c.name;
    EXPECT_EQ(encoding.Mark, c.mark) << c.name;
    EXPECT_EQ(encoding.CharEnc, c.charEnc) << c.name;
    EXPECT_EQ(encoding.NeedsUTF8Copy, c.copy) << c.name;
    EXPECT_TRUE(encoding.HasCueMark) << c.name;
    EXPECT_FALSE(encoding.Blank) << c.name;
  }
}

// "RUS" maps like "rus". Both the empty language and "ch" fall back to CP1252, so a two-letter
// prefix of "chi" is not taken for it.
TEST(SideFileEncoding, LegacyEncodingsByLanguage) {
  const struct {
    const char* language;
    const char* charEnc;
  } cases[] = {{"chi", "GB18030"}, {"zho", "GB18030"}, {"jpn", "CP932"}, {"kor", "CP949"}, {"rus", "CP1251"},
               {"ukr", "CP1251"},  {"bel", "CP1251"},  {"bul", "CP1251"}, {"srp", "CP1251"}, {"mac", "CP1251"},
               {"mkd", "CP1251"},  {"RUS", "CP1251"},  {"ger", "CP1252"}, {"fre", "CP1252"}, {"", "CP1252"},
               {"ch", "CP1252"}};
  for (const auto& c : cases) EXPECT_EQ(LegacyCharEnc(c.language), c.charEnc) << c.language;
}

// UTF-16 reaches the demuxer as UTF-8 whatever the pieces asked for: a
// pair of surrogates becomes one character, a broken unit and an odd last
// byte U+FFFD. The copy holds the same text, the source stays as it was.
TEST(SideFileEncoding, UTF16ReadsAsUTF8InAnyPieces) {
  const TScratchFolder scratch("side-utf16");
  // The units are traced in order after the FF FE mark. "A" stays as it is. The pair D83D DE00
  // becomes U+1F600, four bytes in UTF-8. The lone DC00 becomes U+FFFD, then "B" follows. D83D
  // followed by "C" instead of a low surrogate gives U+FFFD and then "C". The odd last byte "Z"
  // gives a final U+FFFD.
  const std::string utf16le = std::string("\xFF\xFE" "A\0", 4) + std::string("\x3D\xD8\x00\xDE", 4) + std::string("\x00\xDC" "B\0" "\x3D\xD8" "C\0" "Z", 9);
  const std::string expected = "A\xF0\x9F\x98\x80\xEF\xBF\xBD" "B\xEF\xBF\xBD" "C\xEF\xBF\xBD";
  const fs::path source = scratch.Path() / "le.srt";
  WriteBytes(source, utf16le);
  // A piece of 1 splits every unit and every UTF-8 sequence written out, 3 and 7 cut at uneven
  // points, and 4096 takes the whole file at once. The reader must carry partial units and output
  // bytes from one call to the next.
  for (const int piece : {1, 2, 3, 7, 4096}) {
    TSideFileReader reader(source.string());
    ASSERT_EQ(reader.Mark(), TByteOrderMark::UTF16LE);
    std::string text;
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    int count = 0;
    while ((count = reader.Read(buffer.data(), piece)) > 0) text.append(buffer.begin(), buffer.begin() + count);
    // The loop must end on 0, the end of the text, and never on a negative count.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text, expected) << "pieces of " << piece;
  }
  const fs::path copy = scratch.Path() / "copy.srt";
  // An empty string means the copy was written.
  EXPECT_EQ(WriteUTF8Copy(source.string(), copy.string()), "");
  EXPECT_EQ(testing::ReadBytes(copy), expected);
  EXPECT_EQ(testing::ReadBytes(source), utf16le);
  // The target's folder does not exist, and the copy is refused with a reason rather than creating
  // the folder.
  EXPECT_NE(WriteUTF8Copy(source.string(), (scratch.Path() / "missing" / "copy.srt").string()), "");

  // The task's copy in the temporary folder lives as long as its holder.
  std::string held;
  {
    const TSideFileCopy temporary(source.string());
    EXPECT_EQ(temporary.Reason(), "");
    // The path is kept as a string so that it can be checked once the holder has gone.
    held = temporary.Path();
    EXPECT_EQ(testing::ReadBytes(held), expected);
  }
  // Destroying the TSideFileCopy removed its file.
  EXPECT_FALSE(fs::exists(held));
  // A missing source gives no path and a non-empty reason.
  const TSideFileCopy missing((scratch.Path() / "gone.srt").string());
  EXPECT_EQ(missing.Path(), "");
  EXPECT_NE(missing.Reason(), "");
}

}  // namespace
}  // namespace media

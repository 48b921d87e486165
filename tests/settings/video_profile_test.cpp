/*
 * Exercises TVideoProfile's one-line profile format and its cipher. A line holds fields each ended
 * by [QUENDAR]: four texts, four video groups, a video flag, four audio groups, an audio flag and
 * free extra text, where a group is Default|All|Enable. The fixture writes lines into a fresh
 * temporary folder and loads them, and the Fields helper turns a whole profile into comparable
 * strings. Saved files are checked by deciphering their single line with the profile cipher
 * functions and by loading them back.
 */
#include "settings/video_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/string_list.h"
#include "settings/profile_cipher.h"

namespace fs = std::filesystem;

namespace {

// Line puts this after every field, so a full line ends with it and splits into one more piece
// than it has fields.
constexpr const char* kSep = "[QUENDAR]";

// A plain profile line from its fields, each followed by the separator.
std::string Line(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += field + kSep;
  return line;
}

// The fourteen fields of a complete profile.
std::vector<std::string> IPhoneFields() {
  // In this list, index 5 is the video bit rate group, 6 the frame rate group and 8 the video
  // flag, the same positions Fields uses; Fields adds the extra text at index 14.
  return {"Apple iPhone", "苹果 iPhone", "mp4", "mp4",
          "libx264|libx264;mpeg4|1", "1500k|1000k;1500k|1", "30|25;30|0", "1280x720|640x480;1280x720|1",
          "1",
          "aac|aac|1", "128k|96k;128k|1", "44100|44100;48000|0", "2|1;2|1",
          "0"};
}

// Every field of a profile as "name=value", for whole-profile comparisons.
std::vector<std::string> Fields(const TVideoProfile& p) {
  // A group prints as Default/All/Enable, so a whole group compares as one string.
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  return {"name=" + p.GetProfileName(), "chinese=" + p.GetChineseProfileName(), "ext=" + p.GetProfileExt(),
          "format=" + p.GetFormat(),
          "vcodec=" + p.GetVideoCodecDefault() + "/" + p.GetVideoCodecAll() + "/" + flag(p.GetVideoCodecEnable()),
          "vbitrate=" + p.GetVideoBirateDefault() + "/" + p.GetVideoBirateAll() + "/" + flag(p.GetVideoBirateEnable()),
          "vrate=" + p.GetVideoFrameRateDefault() + "/" + p.GetVideoFrameRateAll() + "/" +
              flag(p.GetVideoFrameRateEnable()),
          "vsize=" + p.GetVideoSizeDefault() + "/" + p.GetVideoSizeAll() + "/" + flag(p.GetVideoSizeEnable()),
          "video=" + flag(p.GetVideoEnable()),
          "acodec=" + p.GetAudioCodecDefault() + "/" + p.GetAudioCodecAll() + "/" + flag(p.GetAudioCodecEnable()),
          "abitrate=" + p.GetAudioBitrateDefault() + "/" + p.GetAudioBitrateAll() + "/" +
              flag(p.GetAudioBitrateEnable()),
          "arate=" + p.GetAudioSampleRateDefault() + "/" + p.GetAudioSampleRateAll() + "/" +
              flag(p.GetAudioSampleRateEnable()),
          "channels=" + p.GetAudioChannelDefault() + "/" + p.GetAudioChannelAll() + "/" +
              flag(p.GetAudioChannelEnable()),
          "audio=" + flag(p.GetAudioEnable()), "extra=" + p.GetExtOptions()};
}

// A profile whose every text says "old" and whose flags are all set, so
// that a test sees which fields a failed load reached.
TVideoProfile OldProfile() {
  TVideoProfile profile;
  // ClearAll sets every flag, so flags left alone below read 1; texts not set here, such as the
  // video bit rate All, stay empty.
  profile.ClearAll();
  profile.SetProfileName("old");
  profile.SetChineseProfileName("old");
  profile.SetProfileExt("old");
  profile.SetProfileFormat("old");
  profile.SetVideoCodecDefault("old");
  profile.SetVideoBirateDefault("old");
  profile.SetVideoSizeDefault("old");
  profile.SetAudioCodecDefault("old");
  profile.SetAudioBitrateDefault("old");
  profile.SetAudioBitrateAll("old");
  profile.SetAudioSampleRateDefault("old");
  profile.SetAudioChannelDefault("old");
  // Starting false lets a load that reaches the video flag show as a change to 1.
  profile.SetVideoEnable(false);
  profile.SetExtOptions("old");
  return profile;
}

class VideoProfileTest : public ::testing::Test {
 protected:
  VideoProfileTest() {
    std::string pattern = (fs::path(::testing::TempDir()) / "vask-profile-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern then names the new folder.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
  }
  ~VideoProfileTest() override {
    std::error_code ignored;
    // The error_code overload keeps cleanup from throwing out of the destructor.
    fs::remove_all(folder_, ignored);
  }

  std::string Write(const std::string& text, const std::string& name = "test.pf") const {
    const fs::path path = folder_ / name;
    // Binary mode writes the bytes as given, so a "\r\n" ending reaches the loader unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(VideoProfileTest, PlainLineLoadsEveryFieldAndOnlyTheFirstLine) {
  // Extra text still reads empty with "\r\n", so the loader drops the carriage return; with no
  // line end there is no second line to ignore.
  for (const std::string lineEnd : {"\n", "\r\n", ""}) {
    const std::string second = lineEnd.empty() ? "" : "not a profile[QUENDAR]x[QUENDAR]\n";
    TVideoProfile profile;
    // The name reads back without the three leading bytes, so the loader skips them.
    profile.LoadProfileFromFile(Write("\xEF\xBB\xBF" + Line(IPhoneFields()) + lineEnd + second));
    EXPECT_EQ(Fields(profile),
              (std::vector<std::string>{"name=Apple iPhone", "chinese=苹果 iPhone", "ext=mp4", "format=mp4",
                                        "vcodec=libx264/libx264;mpeg4/1", "vbitrate=1500k/1000k;1500k/1",
                                        "vrate=30/25;30/0", "vsize=1280x720/640x480;1280x720/1", "video=1",
                                        "acodec=aac/aac/1", "abitrate=128k/96k;128k/1", "arate=44100/44100;48000/0",
                                        "channels=2/1;2/1", "audio=0", "extra="}))
        << "line end " << ::testing::PrintToString(lineEnd);
  }
}

// Group texts and enable texts as they are read: a flag is false only for "0".
TEST_F(VideoProfileTest, GroupsAndFlagsAreTakenByPosition) {
  struct Case {
    std::string group;
    std::string flag;
    std::string expectedGroup;
    std::string expectedFlag;
  };
  // Worked cases: " 25 | x |00" keeps its spaces and reads enable 1 because "00" is not "0";
  // "a|b|0|extra" ignores the fourth part; an empty third part counts as enabled.
  const Case cases[] = {
      {"25||1", "1", "25//1", "1"},         {"25|24;25|", "", "25/24;25/1", "1"},
      {"25|24;25|0", "0", "25/24;25/0", "0"}, {"||", "yes", "//1", "1"},
      {" 25 | x |00", " 0", " 25 / x /1", "1"}, {"a|b|0|extra", "01", "a/b/0", "1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fields = IPhoneFields();
    fields[6] = c.group;
    fields[8] = c.flag;
    TVideoProfile profile;
    profile.LoadProfileFromFile(Write(Line(fields)));
    const std::vector<std::string> read = Fields(profile);
    EXPECT_EQ(read[6], "vrate=" + c.expectedGroup) << c.group;
    EXPECT_EQ(read[8], "video=" + c.expectedFlag) << c.flag;
  }
}

TEST_F(VideoProfileTest, ExtraOptionTextIsTheFieldAfterTheAudioFlag) {
  TVideoProfile profile = OldProfile();
  // The text after the last separator is taken whole, with "<CRLF>" kept as literal characters.
  profile.LoadProfileFromFile(Write(Line(IPhoneFields()) + "profile:v=main<CRLF>movflags=+faststart"));
  EXPECT_EQ(profile.GetExtOptions(), "profile:v=main<CRLF>movflags=+faststart");
  // A line that ends after the audio flag, without a separator, has none.
  std::string shortLine = Line(IPhoneFields());
  shortLine.resize(shortLine.size() - std::string(kSep).size());
  // The earlier load had just set the extra text, so reading "" here shows a missing extra field
  // clears it instead of keeping the old value.
  profile.LoadProfileFromFile(Write(shortLine));
  EXPECT_EQ(profile.GetExtOptions(), "");
  EXPECT_FALSE(profile.GetAudioEnable());
}

TEST_F(VideoProfileTest, SavedProfileIsOneEncipheredLineThatLoadsBackWhole) {
  for (const std::string& extra : {std::string(), std::string("pix_fmt=yuv420p<CRLF>level=31")}) {
    TVideoProfile saved;
    saved.LoadProfileFromFile(Write(Line(IPhoneFields())));
    saved.SetExtOptions(extra);
    // A flag cleared after loading must come back false, so the saved line reflects edits.
    saved.SetAudioChannelEnable(false);
    const std::string path = folder_ / "saved.pf";
    saved.SaveProfileToFile(path);

    const std::string text = Read(path);
    // Exactly one line: the only newline is the last byte.
    ASSERT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.find("QUENDAR"), std::string::npos);
    // No pass phrase was set, so "mulp" here is the default that deciphers the line back to
    // PlainLine.
    EXPECT_EQ(settings::DecipherProfileLine(text.substr(0, text.size() - 1), "mulp"), saved.PlainLine());

    TVideoProfile loaded;
    loaded.LoadProfileFromFile(path);
    EXPECT_EQ(Fields(loaded), Fields(saved));
  }
}

TEST_F(VideoProfileTest, WriterKeepsTheOriginalLineWhenThereIsNoExtraText) {
  TVideoProfile profile;
  profile.LoadProfileFromFile(Write(Line(IPhoneFields())));
  // With empty extra text the line ends in the separator and matches the input byte for byte;
  // extra text follows that final separator.
  EXPECT_EQ(profile.PlainLine(), Line(IPhoneFields()));
  profile.SetExtOptions("a=1");
  EXPECT_EQ(profile.PlainLine(), Line(IPhoneFields()) + "a=1");
}

TEST_F(VideoProfileTest, AnotherPassPhraseReadsItsOwnProfiles) {
  TVideoProfile saved;
  saved.LoadProfileFromFile(Write(Line(IPhoneFields())));
  saved.SetPassPhrase("another phrase");
  const std::string path = folder_ / "other.pf";
  saved.SaveProfileToFile(path);

  TVideoProfile withDefault;
  // The default phrase cannot decipher this file, so the load throws.
  EXPECT_THROW(withDefault.LoadProfileFromFile(path), platform::Exception);
  TVideoProfile withSame;
  withSame.SetPassPhrase("another phrase");
  withSame.LoadProfileFromFile(path);
  EXPECT_EQ(Fields(withSame), Fields(saved));
}

// Known answers computed apart from this code (MD5 of "mulp", parity fixed,
// DES-ECB), and the lengths: every text gains one final block.
TEST(ProfileCipherTest, EnciphersToKnownBlocksAndLengths) {
  EXPECT_EQ(settings::EncipherProfileLine("Hello, profile!", "mulp"), "4LDtfRN8jmQ+2e6c/ATRcQ==");
  EXPECT_EQ(settings::EncipherProfileLine("abc", "mulp"), "LC2uzea3lC0=");
  struct Case {
    size_t plainBytes;
    size_t base64Chars;
  };
  // In each case here the cipher bytes are the plain length rounded up to a multiple of 8 with at
  // least one byte added (0 and 7 give 8, 8 and 13 give 16, 16 gives 24), and Base64 spends 4
  // characters per 3 bytes, so 8, 16 and 24 bytes give 12, 24 and 32 characters.
  for (const Case c : {Case{16, 32}, Case{13, 24}, Case{0, 12}, Case{7, 12}, Case{8, 24}}) {
    const std::string plain(c.plainBytes, 'x');
    const std::string enciphered = settings::EncipherProfileLine(plain, "mulp");
    EXPECT_EQ(enciphered.size(), c.base64Chars) << c.plainBytes;
    EXPECT_EQ(settings::DecipherProfileLine(enciphered, "mulp"), plain);
  }
}

TEST_F(VideoProfileTest, DamagedLinesFailWithTheirErrorAndKeepLaterFields) {
  // The enciphered text of a first block, then a block that deciphers to a
  // count byte of 9, then one more block (24 bytes, 32 Base64 characters).
  const std::string countNine =
      settings::EncipherProfileLine(std::string(16, 'a') + std::string(7, '\0') + "\x09" + std::string(16, 'b'), "mulp")
          .substr(0, 32);
  // Ten fields end with the audio codec group; the trailing separator leaves an empty eleventh
  // piece.
  std::vector<std::string> tenFields = IPhoneFields();
  tenFields.resize(10);
  std::vector<std::string> shortGroup = IPhoneFields();
  // Default is set to 1500k, then reading the missing All part fails, so later fields keep
  // OldProfile's values.
  shortGroup[5] = "1500k";
  const std::vector<std::string> untouched = Fields(OldProfile());
  TVideoProfile complete = OldProfile();
  // A full load over OldProfile gives the values each partial load should reach.
  complete.LoadProfileFromFile(Write(Line(IPhoneFields()), "complete.pf"));
  const std::vector<std::string> full = Fields(complete);
  // Ten fields: the texts and the video and audio codec groups are read, the
  // empty eleventh field gives the audio bit rate its Default and lacks an
  // All; the video flag, read after all groups, keeps its old value.
  std::vector<std::string> afterTen = untouched;
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9}) afterTen[i] = full[i];
  afterTen[10] = "abitrate=/old/1";
  std::vector<std::string> afterShortGroup = untouched;
  for (int i : {0, 1, 2, 3, 4}) afterShortGroup[i] = full[i];
  // All stays empty and Enable stays 1 from ClearAll, since the load stopped at the All part.
  afterShortGroup[5] = "vbitrate=1500k//1";

  struct Case {
    const char* what;
    std::string line;
    std::string error;
    std::vector<std::string> fields;
  };
  // The first five cases fail before any field is set: '$' and a mid-text '=' fail Base64, "QUJD"
  // decodes to three bytes, not a whole 8-byte block, and countNine keeps 24 bytes whose last
  // block, deciphered on its own, ends in the count 9, more than a block holds.
  const Case cases[] = {
      {"bad Base64 character", "4LDtfRN8jmQ+2e6c/ATR$Q==", "Invalid Base64 Character", untouched},
      {"fill inside the text", "4LDtfRN8=mQ+2e6c/ATRcQ==", "Invalid Base64 Character", untouched},
      {"empty enciphered line", "", "Invalid file format", untouched},
      {"not whole blocks", "QUJD", "Invalid file format", untouched},
      {"count byte 9", countNine, "Invalid file format", untouched},
      {"ten fields", Line(tenFields), "List index out of bounds (1)", afterTen},
      {"ten fields enciphered", settings::EncipherProfileLine(Line(tenFields), "mulp"),
       "List index out of bounds (1)", afterTen},
      {"group of one part", Line(shortGroup), "List index out of bounds (1)", afterShortGroup},
  };
  for (const Case& c : cases) {
    TVideoProfile profile = OldProfile();
    try {
      // The trailing newline is dropped by the loader, as in the plain-line test.
      profile.LoadProfileFromFile(Write(c.line + "\n"));
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), c.error) << c.what;
    }
    // Comparing every field shows which ones the load wrote before it threw.
    EXPECT_EQ(Fields(profile), c.fields) << c.what;
  }
}

TEST_F(VideoProfileTest, MissingFileFailsNamingIt) {
  TVideoProfile profile;
  const std::string path = (folder_ / "absent.pf").string();
  try {
    profile.LoadProfileFromFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const platform::Exception& e) {
    // Only the quoted path must appear; the message may carry more text.
    EXPECT_NE(e.Message().find("Cannot open file \"" + path + "\""), std::string::npos) << e.Message();
  }
}

TEST(VideoProfileSplitTest, KeepsEmptyPieces) {
  struct Case {
    std::string source;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a|b|c", {"a", "b", "c"}}, {"a|", {"a", ""}}, {"", {""}},
      {"||", {"", "", ""}},       {"abc", {"abc"}},  {"|a||b", {"", "a", "", "b"}},
  };
  for (const Case& c : cases) {
    // n separators give n+1 pieces, empty ones included, so "" gives one empty piece and "|a||b"
    // gives four.
    EXPECT_EQ(TVideoProfile::split(c.source, "|").Items(), c.pieces) << c.source;
  }
  // A separator of several characters works the same, and the trailing one leaves the empty last
  // piece that becomes a profile's empty extra text.
  EXPECT_EQ(TVideoProfile::split("x[QUENDAR]y[QUENDAR]", "[QUENDAR]").Items(),
            (std::vector<std::string>{"x", "y", ""}));
}

TEST(VideoProfileClearTest, NewProfileIsEmptyAndClearAllSetsEveryFlag) {
  TVideoProfile profile;
  for (const std::string& field : Fields(profile)) {
    const std::string value = field.substr(field.find('=') + 1);
    // A new profile has empty texts, flags 0 and groups "//0", that is empty Default and All with
    // Enable off.
    EXPECT_TRUE(value == "" || value == "0" || value == "//0") << field;
  }
  profile.SetProfileName("x");
  profile.SetVideoSizeAll("1x1");
  profile.SetExtOptions("a=1");
  // ClearAll empties the texts set above and sets every flag to 1.
  profile.ClearAll();
  for (const std::string& field : Fields(profile)) {
    const std::string value = field.substr(field.find('=') + 1);
    EXPECT_TRUE(value == "" || value == "1" || value == "//1") << field;
  }
}

}  // namespace

// Whether a subtitle file beside a film can be used, through the loaded
// libraries' demuxers; a file that cannot is left out with a reason in words.

#include "media/subtitles/side_file_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "media/subtitles/side_file_reason.h"
#include "tests/media/broken_corpus.h"
#include "tests/media/media_libraries.h"
#include "tests/media/side_file_fixtures.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using testing::TScratchFolder;
using testing::UTF16;
using testing::WriteBytes;

// Each test gets a fresh scratch folder, so side files from one test never reach another;
// TScratchFolder clears the folder before use and removes it when the fixture ends.
class SideFileCheckTest : public testing::MediaLibrariesTest {
 protected:
  // The one side file of the film AStem.mkv in the scratch folder.
  TSideFile SideFileOf(const std::string& AStem) {
    // Only side files are written; no .mkv is ever created here, so the film path serves only as
    // the name to search beside.
    const std::vector<TSideFile> found = FindSideFiles((scratch_.Path() / (AStem + ".mkv")).string());
    // Any count but one fails the test with the stem in the message. An empty result gives a
    // default TSideFile, so the check still runs instead of indexing past the end. With more than
    // one match, the first is returned.
    EXPECT_EQ(found.size(), 1u) << AStem;
    return found.empty() ? TSideFile{} : found[0];
  }

  TScratchFolder scratch_{"side-check"};
};

// The seed is fixed, so the 4096 bytes are the same on every run. Masking keeps each value within
// one byte.
std::string Junk() {
  std::mt19937 random(20240601);
  std::string bytes(4096, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST_F(SideFileCheckTest, UsableFilesAndTheReasonsForTheOthers) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* language;
    const char* reason;
    // The expected CueCount; it is 0 in every case that has a reason.
    int64_t cues;
  } cases[] = {
      {"good.srt", [](const fs::path& p) { WriteBytes(p, testing::kGoodSrt); }, "eng", "", 2},
      {"good.ass", [](const fs::path& p) { WriteBytes(p, testing::kGoodAss); }, "eng", "", 1},
      {"good.ssa", [](const fs::path& p) { WriteBytes(p, testing::kGoodAss); }, "eng", "", 1},
      {"good.vtt", [](const fs::path& p) { WriteBytes(p, testing::kGoodVtt); }, "eng", "", 1},
      {"mark.en.vtt", [](const fs::path& p) { WriteBytes(p, "\xEF\xBB\xBF" + testing::kGoodVtt); }, "eng", "", 1},
      {"utf16be.srt", [](const fs::path& p) { WriteBytes(p, UTF16(testing::kGoodSrt, false)); }, "", "", 2},
      {"utf16le.vtt", [](const fs::path& p) { WriteBytes(p, UTF16(testing::kGoodVtt, true)); }, "", "", 1},
      {"gb.zh.srt", [](const fs::path& p) { WriteBytes(p, "1\n00:00:01,000 --> 00:00:02,000\n\xD6\xD0\xCE\xC4\n"); }, "chi", "", 1},
      {"junk.srt", [](const fs::path& p) { WriteBytes(p, Junk()); }, "", kSideNotSubtitle, 0},
      {"junk.ass", [](const fs::path& p) { WriteBytes(p, Junk()); }, "", kSideNotSubtitle, 0},
      {"prose.vtt", [](const fs::path& p) { WriteBytes(p, "Just some words.\n"); }, "", kSideNotSubtitle, 0},
      {"times.srt", [](const fs::path& p) { WriteBytes(p, "1\n00:00:xx,000 --> yy\nHello\n\n2\n1 --> 2\nWorld\n"); }, "", kSideBrokenTimes, 0},
      {"times.vtt", [](const fs::path& p) { WriteBytes(p, "WEBVTT\n\nxx:00.000 --> 00:02.000\nHi\n"); }, "", kSideBrokenTimes, 0},
      {"times.ass", [](const fs::path& p) { WriteBytes(p, "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\nDialogue: 0,x:00:01.00,0:0y:02.00,Default,,0,0,0,,Hi\n"); }, "", kSideBrokenTimes, 0},
      {"empty.srt", [](const fs::path& p) { WriteBytes(p, ""); }, "", kSideEmpty, 0},
      {"blank.srt", [](const fs::path& p) { WriteBytes(p, "\xEF\xBB\xBF \r\n\t\n"); }, "", kSideEmpty, 0},
      {"blank16.srt", [](const fs::path& p) { WriteBytes(p, UTF16(" \r\n", true)); }, "", kSideEmpty, 0},
      {"huge.srt", [](const fs::path& p) { WriteBytes(p, testing::kGoodSrt); fs::resize_file(p, kSideFileSizeLimit + 1); }, "", kSideTooLarge, 0},
      {"folder.srt", [](const fs::path& p) { fs::create_directories(p); }, "", "is a folder", 0},
      {"pipe.srt", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "", "is a named pipe", 0},
      {"gone.srt", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nothing", p); }, "", "cannot be read: no such file or directory", 0},
  };
  // The number prefix gives each case a film of its own. Without it, good.srt, good.ass and
  // good.ssa would all sit beside good.mkv, and SideFileOf would find three side files.
  int index = 0;
  for (const auto& c : cases) {
    // Each case a film of its own: "3-good.mkv" for "3-good.ssa".
    const fs::path path = scratch_.Path() / (std::to_string(++index) + "-" + c.name);
    c.make(path);
    // Two stems drop both the extension and a language part: "8-gb.zh.srt" gives "8-gb.zh" and
    // then "8-gb". A name with no language part, such as "1-good.srt", gives "1-good" both times.
    const TSideFile side = SideFileOf(path.stem().stem().string());
    // The language is an input to the check. The GB-encoded case passes "chi", which LegacyCharEnc
    // maps to GB18030.
    const TSideFileCheck check = CheckSideFile(side, c.language);
    EXPECT_EQ(check.Reason, c.reason) << c.name;
    // Usable() must hold exactly when the reason is empty.
    EXPECT_EQ(check.Usable(), std::string(c.reason).empty()) << c.name;
    EXPECT_EQ(check.CueCount, c.cues) << c.name;
  }
}

// Tests run as root, who may read anything: the file is checked as the
// unprivileged user.
TEST_F(SideFileCheckTest, AFileWithoutReadPermissionIsLeftOut) {
  const fs::path path = scratch_.Path() / "locked.srt";
  WriteBytes(path, testing::kGoodSrt);
  // The file itself can no longer be read, while the folder is opened to everyone. The
  // unprivileged user can then reach the file but is refused when reading it.
  fs::permissions(path, fs::perms::none);
  fs::permissions(scratch_.Path(), fs::perms::all);
  // The side file is found while the test still has its own rights; only the check below runs as
  // the unprivileged user.
  const TSideFile side = SideFileOf("locked");
  // From here to the end of the test, file access is made as the unprivileged user.
  const testing::TFileAccessAsNobody nobody;
  const TSideFileCheck check = CheckSideFile(side, "");
  EXPECT_EQ(check.Reason, "cannot be read: permission denied");
}

// 100 000 cues read one packet at a time, none kept by the check.
TEST_F(SideFileCheckTest, AHugeFileIsCheckedWhole) {
  // Cue i starts at 2i seconds and ends half a second later. For example, i = 1861 gives s = 3722
  // and "01:02:02,000 --> 01:02:02,500". The last cue, at 199998 seconds, still fits in two hour
  // digits.
  constexpr int kCues = 100000;
  std::string text;
  // 48 bytes is the longest cue, the last one: 7 for "100000\n", 30 for the time line, 10 for "Cue
  // 99999\n" and 1 for the blank line. Reserving that much per cue lets the appends never
  // reallocate.
  text.reserve(kCues * 48);
  // Twice the longest cue. snprintf is also bounded by sizeof, so it cannot write past the buffer.
  char cue[96];
  for (int i = 0; i < kCues; ++i) {
    const int s = i * 2;
    std::snprintf(cue, sizeof cue, "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\nCue %d\n\n", i + 1, s / 3600,
                  s / 60 % 60, s % 60, s / 3600, s / 60 % 60, s % 60, i);
    text += cue;
  }
  WriteBytes(scratch_.Path() / "long.srt", text);
  const TSideFileCheck check = CheckSideFile(SideFileOf("long"), "eng");
  EXPECT_EQ(check.Reason, "");
  // Every cue must be counted, which shows the check reads the file to its end.
  EXPECT_EQ(check.CueCount, kCues);
}

}  // namespace
}  // namespace media

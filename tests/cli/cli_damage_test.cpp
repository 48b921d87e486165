// A damaged input is not reported as fine: the transport stream with spots
// of noise (broken/noise-spots.ts) converted gives "done with damage: N
// pictures repaired", copied by a device profile that plays its pictures
// "copied with damage: N packets (...)", in the result line, in --json's
// warnings and, in raw mode, on standard error; an intact clip shows none.

#include <fstream>
#include <regex>
#include <string>

#include "tests/cli/cli_test_support.h"
#include "tests/engine/generated_media.h"

namespace engine::testing {
namespace {

constexpr const char* kDamaged = "broken/noise-spots.ts";
// A profile whose device plays the damaged file's H.264 pictures: they are
// copied unless --no-copy is given.
constexpr const char* kAndroid = "15-android-phone.pf";

constexpr const char* kConverted = "done with damage: [1-9][0-9]* pictures? repaired";
constexpr const char* kCopied =
    "copied with damage: [1-9][0-9]* packets? \\(convert it again without copying to repair\\)";

// A transport stream made like the damaged one, without the noise: its
// pictures are copied too.
std::string IntactTs() {
  return GeneratedMedia("intact-h264.ts",
                        "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 "
                        "-f lavfi -i sine=sample_rate=8000:duration=2 -c:v libx264 -preset veryfast "
                        "-profile:v main -level 3.0 -b:v 200k -pix_fmt yuv420p -c:a aac -b:a 16k -f mpegts");
}

class CliDamageTest : public CliTest {};

TEST_F(CliDamageTest, TheResultLineSaysWhatTheDamageDid) {
  const struct {
    std::string input;
    const char* more;
    std::string line;  // the whole result line, as a pattern
  } cases[] = {
      {Fixture(kDamaged), "--no-copy",
       std::string("^done: .*noise-spots\\.ts -> .*\\(\\d+ bytes\\); ") + kConverted + "\n$"},
      {Fixture(kDamaged), "",
       std::string("^done: .*noise-spots\\.ts -> .*\\(\\d+ bytes; video copied, [a-z ]*\\); ") + kCopied + "\n$"},
      {Fixture("clip.mp4"), "--no-copy", "^done: .*clip\\.mp4 -> .*\\(\\d+ bytes\\)\n$"},
      {IntactTs(), "--no-copy", "^done: .*intact-h264\\.ts -> .*\\(\\d+ bytes\\)\n$"},
      {IntactTs(), "", "^done: .*intact-h264\\.ts -> .*\\(\\d+ bytes; video copied, .*\\)\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " " + c.more);
    const std::string folder = "line" + std::to_string(&c - cases);
    const TCommandResult run =
        Run("-q -p " + std::string(kAndroid) + " -o " + Out(folder) + " " + c.more + " " + Quoted(c.input));
    EXPECT_EQ(run.status, 0) << errors_;
    EXPECT_TRUE(std::regex_search(run.output, std::regex(c.line))) << run.output;
  }
}

// --json: the damage text in the file's warnings, none for an intact clip;
// the other fields stay.
TEST_F(CliDamageTest, JsonCarriesTheDamageAsAWarning) {
  const TCommandResult run = Run("--json -q -p " + std::string(kAndroid) + " -o " + Out("json") + " " + In(kDamaged) +
                                 " " + Quoted(IntactTs()));
  ASSERT_EQ(run.status, 0) << errors_;
  const std::string results = folder_.File("results.json");
  std::ofstream(results) << run.output;
  const TCommandResult read = RunCommand(
      "python3 -c 'import json,sys\n"
      "for line in sorted(sys.stdin):\n"
      "  o = json.loads(line)\n"
      "  print(o[\"input\"].split(\"/\")[-1], o[\"status\"], o[\"streams\"][\"video\"], o[\"warnings\"])' < '" +
      results + "'");
  ASSERT_EQ(read.status, 0) << run.output;
  EXPECT_TRUE(std::regex_search(read.output, std::regex(std::string("noise-spots\\.ts done copied \\['") + kCopied +
                                                        "'\\]\n")))
      << read.output;
  EXPECT_NE(read.output.find("intact-h264.ts done copied []\n"), std::string::npos) << read.output;
}

// Raw mode writes no result line (standard output may be an output): the
// damage goes to standard error.
TEST_F(CliDamageTest, RawModeWarnsOnStandardError) {
  const struct {
    const char* input;
    const char* video;
    std::string warning;  // empty: none
  } cases[] = {
      {kDamaged, "mpeg4", std::string("warning: ") + kConverted + "\n"},
      {kDamaged, "copy", std::string("warning: ") + kCopied + "\n"},
      {"clip.mp4", "mpeg4", ""},
      {"clip.mp4", "copy", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + ", video " + c.video);
    const std::string output = Out("raw" + std::to_string(&c - cases) + ".mkv");
    const TCommandResult run =
        Run("--raw -i " + In(c.input) + " --opt vcodec=" + c.video + " --opt acodec=libvorbis -o " + output);
    EXPECT_EQ(run.status, 0) << errors_;
    EXPECT_EQ(run.output, "");
    if (c.warning.empty()) {
      EXPECT_EQ(errors_.find("damage"), std::string::npos) << errors_;
    } else {
      EXPECT_TRUE(std::regex_search(errors_, std::regex(c.warning))) << errors_;
    }
  }
}

}  // namespace
}  // namespace engine::testing

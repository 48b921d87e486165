// Raw mode under the same rules as profile mode: a log file among the run's
// files is refused before it is opened, an output that is an input (or
// named twice) is refused before anything opens, an existing output is
// replaced only with -y and skipped with -n, and an output takes its name
// only once the task has ended, so a failure leaves nothing behind.

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

class CliRawOutputsTest : public CliTest {
 protected:
  // Raw mode copying AInput's streams into AOutput, AFlags first.
  TCommandResult Copying(const std::string& AInput, const std::string& AOutput, const std::string& AFlags = "") {
    return Run("--raw " + AFlags + "-i " + Quoted(AInput) + " --opt vcodec=copy --opt acodec=copy -o " +
               Quoted(AOutput));
  }
  bool Says(const std::string& AText) const { return errors_.find(AText) != std::string::npos; }
};

TEST_F(CliRawOutputsTest, ALogFileNamingAnInputOrAnOutputIsAUsageError) {
  const std::string input = Copy("clip.mov", "in/clip.mov");
  const std::string output = Copy("clip.mkv", "out/new.mkv");
  const std::string link = folder_.File("in/link.mov");
  ASSERT_EQ(::link(input.c_str(), link.c_str()), 0);
  const auto before = Snapshot(folder_.Path());
  for (const std::string& log : {input, output, link, folder_.File("in/../in/clip.mov")}) {
    SCOPED_TRACE(log);
    const TCommandResult run = Copying(input, output, "-y --log-file " + Quoted(log) + " ");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Says("the log file \"" + log + "\" is an input or an output of this run")) << errors_;
    EXPECT_TRUE(Says("usage: vaskconverter-cli")) << errors_;
    auto after = Snapshot(folder_.Path());
    after.erase("stderr.txt");
    after.erase("stdin.txt");
    EXPECT_EQ(after, before);
  }
}

// Without a flag an existing output is refused naming it and the flags;
// -n skips the run; -y replaces it, by the complete conversion.
TEST_F(CliRawOutputsTest, AnExistingOutputIsRefusedSkippedOrReplacedAsAsked) {
  const std::string input = Copy("clip.mp4", "in/clip.mp4");
  const std::string output = folder_.File("out/clip.mkv");
  const struct {
    const char* flag;
    int status;
    std::string says;
    bool replaced;
  } cases[] = {
      {"", 1, "error: " + output + " exists (-y replaces it, -n skips it)", false},
      {"-n ", 0, "skipped: " + output + " exists", false},
      {"-y ", 0, "progress: final", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    Copy("clip.avi", "out/clip.mkv");
    const std::vector<char> earlier = FileBytes(output);
    const TCommandResult run = Copying(input, output, c.flag);
    EXPECT_EQ(run.status, c.status) << errors_;
    EXPECT_TRUE(Says(c.says)) << errors_;
    EXPECT_EQ(FileBytes(output) != earlier, c.replaced);
    EXPECT_EQ(Names(folder_.File("out")), std::set<std::string>{"clip.mkv"});
    if (c.replaced) EXPECT_EQ(Probe(output).StreamList(), (std::vector<std::string>{"video:h264", "audio:aac"}));
  }
}

// An output that is one of the inputs (by any path or a hard link) or named
// twice is refused before anything opens, -y or not.
TEST_F(CliRawOutputsTest, AnOutputThatIsAnInputOrNamedTwiceIsRefused) {
  const std::string input = Copy("clip.mkv", "in/clip.mkv");
  const std::string link = folder_.File("in/link.mkv");
  ASSERT_EQ(::link(input.c_str(), link.c_str()), 0);
  const std::string out = folder_.File("out/x.mkv");
  fs::create_directories(folder_.File("out"));
  const std::string copying = " --opt vcodec=copy --opt acodec=copy -o ";
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"-i " + Quoted(input) + copying + Quoted(input), input + " is an input of this run"},
      {"-y -i " + Quoted(input) + copying + Quoted(link), link + " is an input of this run"},
      {"-y -i " + Quoted(input) + copying + Quoted(folder_.File("in/../in/clip.mkv")), "is an input of this run"},
      {"-i " + Quoted(input) + copying + Quoted(out) + copying + Quoted(folder_.File("out/./x.mkv")),
       "is named as an output twice"},
  };
  const auto before = Snapshot(folder_.File("in"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run("--raw " + c.args).status, 1) << errors_;
    EXPECT_TRUE(Says(c.says)) << errors_;
    EXPECT_EQ(Snapshot(folder_.File("in")), before);
    EXPECT_TRUE(Names(folder_.File("out")).empty());
  }
}

// A failed task or one refused by the engine leaves no file, hidden or not;
// a device such as /dev/null is written without a question.
TEST_F(CliRawOutputsTest, AFailureLeavesNothingAndADeviceIsWrittenInPlace) {
  fs::create_directories(folder_.File("out"));
  const std::string broken = Copy("random.avi", "in/random.avi");
  EXPECT_EQ(Copying(broken, folder_.File("out/broken.mkv")).status, 1);
  EXPECT_EQ(Run("--raw -i " + In("clip.mp4") + " --opt nosuchoption=1 -o " + Out("out/never.avi")).status, 1);
  EXPECT_TRUE(Says("Unrecognized option")) << errors_;
  EXPECT_TRUE(Names(folder_.File("out")).empty());

  EXPECT_EQ(Run("--raw --log-file /dev/null -i " + In("clip.mp4") +
                " --opt f=matroska --opt vcodec=copy --opt acodec=copy -o /dev/null")
                .status,
            0)
      << errors_;
}

}  // namespace
}  // namespace engine::testing

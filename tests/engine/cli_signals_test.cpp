// vaskconverter-cli and signals: SIGTERM and SIGHUP stop a run like Ctrl-C,
// with 128 + the signal as the status; a reader of standard output that has
// gone away does not end a run.

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/cli_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

class CliSignalsTest : public CliTest {
 protected:
  std::string Cli() const { return std::string(VASK_BIN_DIR) + "/vaskconverter-cli"; }
  std::string InFolder() const { return "cd " + Quoted(folder_.Path().string()) + " || exit 1; "; }

  // A clip of ASeconds made by the ffmpeg program, named AName in the test's folder.
  void MakeClip(const std::string& AName, int ASeconds) {
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100 -t " + std::to_string(ASeconds) +
                         " -c:v mpeg4 -q:v 4 -c:a mp2 " + Quoted(folder_.File(AName)))
                  .status,
              0);
  }

  std::string Text(const std::string& AName) const {
    const std::vector<char> bytes = FileBytes(folder_.File(AName));
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(CliSignalsTest, StopSignalsEndWithTheirStatusAndPlayableOutputs) {
  MakeClip("long.avi", 60);
  ASSERT_FALSE(HasFatalFailure());
  fs::copy_file(folder_.File("long.avi"), folder_.File("other.avi"));
  struct TCase {
    const char* signal;
    int status;
  };
  const TCase cases[] = {{"TERM", 128 + SIGTERM}, {"HUP", 128 + SIGHUP}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.signal);
    const std::string out = std::string("out-") + c.signal;
    // The outputs may be written under names of their own until they are
    // finished: the run is far enough once two files hold data.
    const TCommandResult run = RunCommand(
        InFolder() + Cli() + " -p 11-phone-tablet-full-hd.pf -o " + out + " long.avi other.avi >/dev/null 2>" +
        out + ".txt & pid=$!; for i in $(seq 600); do [ $(find " + out +
        " -type f -size +0 2>/dev/null | wc -l) -ge 2 ] && break; sleep 0.1; done; sleep 1; kill -" + c.signal +
        " $pid; wait $pid; echo status=$?");
    EXPECT_EQ(run.output, "status=" + std::to_string(c.status) + "\n") << Text(out + ".txt");
    for (const char* name : {"long.mp4", "other.mp4"}) {
      const TProbe probe = Probe(folder_.File(out + "/" + name));
      EXPECT_TRUE(probe.opened) << name;
      EXPECT_GT(probe.duration, 0) << name;
      EXPECT_LT(probe.duration, 59) << name << " was not stopped";
    }
  }
}

TEST_F(CliSignalsTest, AClosedStandardOutputDoesNotEndTheRun) {
  // Both modes write progress lines to standard output as they go.
  struct TCase {
    const char* name;
    std::string args;
    std::string output;
  };
  const TCase cases[] = {
      {"profile", "-p 11-phone-tablet-full-hd.pf -o out " + In("clip.mp4"), "out/clip.mp4"},
      {"raw", "--raw -i " + In("clip.mp4") + " --opt vcodec=copy --opt acodec=copy -o copy.mkv", "copy.mkv"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pipe = std::string("pipe-") + c.name;
    // Standard output is a pipe whose only reader closed before the program
    // started: every write to it is a broken pipe.
    const TCommandResult run =
        RunCommand(InFolder() + "mkfifo " + pipe + " && exec 3<>" + pipe + " 4>" + pipe + " 3<&- && " + Cli() + " " +
                   c.args + " >&4 2>" + pipe + ".txt; echo status=$?");
    EXPECT_EQ(run.output, "status=0\n") << Text(pipe + ".txt");
    const TProbe probe = Probe(folder_.File(c.output));
    EXPECT_TRUE(probe.opened) << c.output;
    EXPECT_NEAR(probe.duration, 2.0, 0.1) << c.output;
  }
}

}  // namespace
}  // namespace engine::testing

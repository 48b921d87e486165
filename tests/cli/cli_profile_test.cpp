// vaskconverter-cli with device profiles: the installed profiles, --set and
// its messages, many files with one failing, sharing a list between
// machines, reading the list from standard input, usage errors and Ctrl-C.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

// Drives the command-line host with device profiles and checks its exit status, its standard
// output and error text, and the folders it writes. The fixture adds Copy, which places a fixture
// file under a chosen name, and Outputs, which lists the names in a subfolder; the free Lines
// helper splits captured output into lines. Each Run refreshes errors_, so a check of errors_
// reads the most recent run only. Status 2 is a usage error, after which the tests expect no
// output folder at all; 1 is a run where a file failed; 130 is a run stopped by SIGINT.
class CliProfileTest : public CliTest {
 protected:
  // A copy of AFixture named AName in the test's folder; its path.
  std::string Copy(const std::string& AFixture, const std::string& AName) {
    const std::string path = folder_.File(AName);
    // overwrite_existing lets the same name be copied again; without it copy_file throws when the
    // target already exists.
    fs::copy_file(Fixture(AFixture), path, fs::copy_options::overwrite_existing);
    return path;
  }

  // The names of the files in folder AName of the test's folder.
  std::set<std::string> Outputs(const std::string& AName) const {
    std::set<std::string> names;
    // The error_code overload turns a missing folder into an end iterator instead of an exception,
    // so a folder that was never made gives an empty set.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_.File(AName), error)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

// std::getline drops each '\n', so "a\nb\n" gives two lines, not three with an empty last one.
std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream stream(AText);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST_F(CliProfileTest, ListsTheInstalledProfilesInFileNameOrder) {
  const TCommandResult run = Run("--list-profiles");
  ASSERT_EQ(run.status, 0) << errors_;
  std::vector<std::string> files;
  // The listing must match the .pf files installed beside the binary; sorting their names gives
  // the expected order.
  for (const auto& entry : fs::directory_iterator(std::string(VASK_BIN_DIR) + "/profile")) {
    if (entry.path().extension() == ".pf") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), files.size()) << run.output;
  for (size_t i = 0; i < files.size(); ++i) {
    // rfind(x, 0) == 0 is a prefix test: the line must start with the file name and a tab, and the
    // next check demands at least one title character after that tab.
    EXPECT_EQ(lines[i].rfind(files[i] + "\t", 0), 0u) << lines[i];
    EXPECT_GT(lines[i].size(), files[i].size() + 1) << "no title: " << lines[i];
  }
  EXPECT_EQ(lines.front(), "01-avi-player.pf\tGeneric AVI player (MPEG-4 + MP3)");
}

TEST_F(CliProfileTest, ASetValueOfTheWrongFormGivesTheDialogsMessage) {
  // Messages come from the English language file, so the test follows its wording rather than
  // fixed text.
  const platform::IniFile language(std::string(VASK_BIN_DIR) + "/language/en.ini");
  const struct {
    const char* set;
    const char* key;
  } cases[] = {
      {"vbitrate=12x", "strLanguage_ErrorFormatVideoBirateDefault"},
      {"framerate=29,97", "strLanguage_ErrorFormatVideoFrameRateDefault"},
      {"framerate=29.9700", "strLanguage_ErrorFormatVideoFrameRateDefault"},  // three decimals at most
      {"framerate=30000/0", "strLanguage_ErrorFormatVideoFrameRateDefault"},
      {"size=320*240", "strLanguage_ErrorFormatVideoSizeDefault"},
      {"abitrate=k", "strLanguage_ErrorFormatAudioBitrateDefault"},
      {"samplerate=44.1k", "strLanguage_ErrorFormatAudioSampleRateDefault"},
      // Values of the right form that no device takes.
      {"channels=abc", "strLanguage_ErrorFormatAudioChannelDefault"},
      {"channels=0", "strLanguage_ErrorFormatAudioChannelDefault"},
      {"channels=-5", "strLanguage_ErrorFormatAudioChannelDefault"},
      {"channels=6", "strLanguage_ErrorFormatAudioChannelDefault"},
      {"samplerate=1", "strLanguage_ErrorFormatAudioSampleRateDefault"},
      {"samplerate=7999", "strLanguage_ErrorFormatAudioSampleRateDefault"},
      {"samplerate=192001", "strLanguage_ErrorFormatAudioSampleRateDefault"},
      {"framerate=0", "strLanguage_ErrorFormatVideoFrameRateDefault"},
      {"framerate=241", "strLanguage_ErrorFormatVideoFrameRateDefault"},
      {"framerate=99999", "strLanguage_ErrorFormatVideoFrameRateDefault"},
      {"framerate=240.5", "strLanguage_ErrorFormatVideoFrameRateDefault"},
      {"framerate=1000/1001", "strLanguage_ErrorFormatVideoFrameRateDefault"},
      {"size=0x0", "strLanguage_ErrorFormatVideoSizeDefault"},
      {"size=15x240", "strLanguage_ErrorFormatVideoSizeDefault"},
      {"size=320x8193", "strLanguage_ErrorFormatVideoSizeDefault"},
      {"vbitrate=7k", "strLanguage_ErrorFormatVideoBirateDefault"},
      {"vbitrate=3000000k", "strLanguage_ErrorFormatVideoBirateDefault"},
      {"abitrate=200000001", "strLanguage_ErrorFormatAudioBitrateDefault"},
      {"abitrate=99999999999999999999", "strLanguage_ErrorFormatAudioBitrateDefault"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const std::string message = language.ReadString("frmMain", c.key, "");
    // An empty message would reduce the search below to "error: \n" and test almost nothing, so a
    // missing key stops the case.
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(Run("-p 01-avi-player.pf -o " + Out("out") + " --set " + c.set + " " + In("clip.mp4")).status, 2);
    EXPECT_NE(errors_.find("error: " + message + "\n"), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("usage: vaskconverter-cli"), std::string::npos) << errors_;
  }
  // volume has no entry in the table above; only its name is required in the error text.
  EXPECT_EQ(Run("-p 01-avi-player.pf -o " + Out("out") + " --set volume=3 " + In("clip.mp4")).status, 2);
  EXPECT_NE(errors_.find("volume"), std::string::npos) << errors_;
  // None of the rejected runs may have created the output folder.
  EXPECT_FALSE(fs::exists(folder_.File("out")));
}

// --set writes the values as the advanced dialog does; the records show
// them. A size is a box the 320x240 input fits in with its shape kept.
TEST_F(CliProfileTest, SetValuesReachTheTaskRecords) {
  // The 320x240 input fits the 160x160 box at scale min(160/320, 160/240) = 0.5, giving 160x120;
  // 800k is recorded as 800000.
  const TCommandResult run = Run("-p 01-avi-player.pf -o " + Out("out") +
                                 " --dry-run --set size=160x160 --set vbitrate=800k --set channels=2 " +
                                 In("clip.mp4"));
  ASSERT_EQ(run.status, 0) << errors_;
  for (const char* line : {"output.FrameSize=160x120\n", "output.VideoBitrate=800000\n", "output.AudioChannels=2\n",
                           "output.VideoCodec=mpeg4\n", "picture: 320x240 → 160x120, fitted to 160 wide, 25 fps\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
  // A dry run writes no output file.
  EXPECT_FALSE(fs::exists(folder_.File("out/clip.avi")));
}

// Without --set the profile's own size "auto" (or -1) becomes the input's
// size (the input's video fits the profile: only --no-copy has it converted).
TEST_F(CliProfileTest, AutoSizeIsTheInputsOwnSize) {
  const TCommandResult run =
      Run("-p 01-avi-player.pf -o " + Out("out") + " --dry-run --no-copy " + In("odd-321x241.avi"));
  ASSERT_EQ(run.status, 0) << errors_;
  // An odd size such as 321x241 is kept exactly, not rounded to even numbers.
  EXPECT_NE(run.output.find("output.FrameSize=321x241\n"), std::string::npos) << run.output;
}

TEST_F(CliProfileTest, OneBrokenAndTwoGoodInputsGiveOneNamedFailure) {
  // The broken file sits between two good ones, so the run must carry on past a failure and end
  // with status 1.
  const std::string broken = Copy("random.avi", "broken.avi");
  const std::string first = Copy("clip.mp4", "first.mp4");
  const std::string second = Copy("clip.mkv", "second.mkv");
  const TCommandResult run =
      Run("-p 01-avi-player.pf -o " + Out("out") + " " + Quoted(first) + " " + Quoted(broken) + " " + Quoted(second));
  EXPECT_EQ(run.status, 1) << errors_;
  EXPECT_EQ(Outputs("out"), (std::set<std::string>{"first.avi", "second.avi"}));
  for (const char* name : {"out/first.avi", "out/second.avi"}) {
    EXPECT_EQ(Probe(folder_.File(name)).StreamList(), (std::vector<std::string>{"video:mpeg4", "audio:mp3"})) << name;
  }
  const size_t failed = run.output.find("failed: " + broken + ": ");
  ASSERT_NE(failed, std::string::npos) << run.output;
  // The line names the file once; the reason is the rest.
  const std::string line = run.output.substr(failed, run.output.find('\n', failed) - failed);
  // A search starting just past the first occurrence of the path must find no second one.
  EXPECT_EQ(line.find(broken, line.find(broken) + 1), std::string::npos) << line;
  // In words, not the media library's.
  EXPECT_EQ(line, "failed: " + broken + ": not a video file");
  EXPECT_NE(run.output.find("done: " + first + " -> " + folder_.File("out/first.avi") + " ("), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("done: " + second + " -> "), std::string::npos) << run.output;
}

// The same command line with K = 0 and K = 1 converts every file once; the
// list counts the command line's files first, then the list file's lines.
TEST_F(CliProfileTest, TwoShardsConvertDisjointSharesOfTheWholeList) {
  std::vector<std::string> inputs;
  for (int i = 0; i < 5; ++i) inputs.push_back(Copy("clip.avi", "f" + std::to_string(i) + ".avi"));
  // The blank line and the "\r" must be ignored: the combined list is f0, f1 from the command
  // line, then f2, f3, f4, and shard 0/2 takes positions 0, 2, 4 while 1/2 takes 1 and 3.
  std::ofstream(folder_.File("list.txt")) << inputs[2] << "\r\n\n" << inputs[3] << "\n" << inputs[4] << "\n";
  const std::string common = "-p 01-avi-player.pf -j 2 --files-from " + Out("list.txt") + " " + Quoted(inputs[0]) +
                             " " + Quoted(inputs[1]);
  ASSERT_EQ(Run(common + " --shard 0/2 -o " + Out("k0")).status, 0) << errors_;
  ASSERT_EQ(Run(common + " --shard 1/2 -o " + Out("k1")).status, 0) << errors_;
  EXPECT_EQ(Outputs("k0"), (std::set<std::string>{"f0.avi", "f2.avi", "f4.avi"}));
  EXPECT_EQ(Outputs("k1"), (std::set<std::string>{"f1.avi", "f3.avi"}));
}

TEST_F(CliProfileTest, FilesFromStandardInput) {
  // The second argument to Run is fed to standard input, which "--files-from -" reads.
  const TCommandResult run = Run("-p 01-avi-player.pf -o " + Out("out") + " --dry-run --files-from -",
                                 Fixture("clip.mp4") + "\n" + Fixture("odd-321x241.avi") + "\n");
  ASSERT_EQ(run.status, 0) << errors_;
  EXPECT_NE(run.output.find("task: " + Fixture("clip.mp4") + "\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("task: " + Fixture("odd-321x241.avi") + "\n"), std::string::npos) << run.output;
}

TEST_F(CliProfileTest, AUsageErrorExitsWithTwo) {
  const std::string in = In("clip.mp4");
  const std::string out = Out("out");
  // Each line either leaves out something the host needs or gives a value it refuses, such as zero
  // jobs or shard index 2 of 2.
  const std::vector<std::string> commandLines = {
      "-p 01-avi-player.pf " + in,
      "-o " + out + " " + in,
      "-p 01-avi-player.pf -o " + out,
      "-p 01-avi-player.pf -o " + out + " -j 0 " + in,
      "-p 01-avi-player.pf -o " + out + " --shard 2/2 " + in,
      "-p 01-avi-player.pf -o " + out + " --shard 1 " + in,
      "-p 01-avi-player.pf -o " + out + " --set vbitrate " + in,
      "-p no-such-profile.pf -o " + out + " " + in,
      "-p 01-avi-player.pf -o " + out + " --files-from " + Out("missing.txt") + " " + in,
      "-p 01-avi-player.pf -o " + out + " --log loud " + in,
      "--list-profiles " + in,
      "--info",
  };
  for (const std::string& args : commandLines) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args).status, 2);
    EXPECT_NE(errors_.find("usage: vaskconverter-cli"), std::string::npos) << errors_;
  }
  // No usage error may create the output folder.
  EXPECT_FALSE(fs::exists(folder_.File("out")));
}

// Ctrl-C stops every running task; each output still gets its trailer.
TEST_F(CliProfileTest, InterruptStopsAllTasksWithPlayableOutputs) {
  const std::string clip = folder_.File("long.avi");
  // A 60-second source keeps both conversions running long enough to be interrupted mid-file.
  ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi -i "
                       "sine=frequency=440:sample_rate=44100 -t 60 -c:v mpeg4 -q:v 4 -c:a mp2 " + Quoted(clip))
                .status,
            0);
  fs::copy_file(clip, folder_.File("other.avi"));
  // The script starts the host in the background, polls every 0.1 s up to 600 times until two
  // non-empty files exist in out, waits one more second, sends SIGINT, and prints the exit status;
  // 130 is 128 plus SIGINT's 2.
  const TCommandResult run = RunCommand(
      "cd " + Quoted(folder_.Path().string()) + " || exit 1; " + std::string(VASK_BIN_DIR) +
      "/vaskconverter-cli -p 11-phone-tablet-full-hd.pf -o out long.avi other.avi >/dev/null 2>stderr.txt & pid=$!; "
      "for i in $(seq 600); do [ $(find out -type f -size +0 | wc -l) -ge 2 ] && break; sleep 0.1; done; "
      "sleep 1; kill -INT $pid; wait $pid; echo status=$?");
  EXPECT_EQ(run.output, "status=130\n");
  for (const char* name : {"out/long.mp4", "out/other.mp4"}) {
    const TProbe probe = Probe(folder_.File(name));
    // Opening and a positive duration show each output was finished with its trailer; a duration
    // under 59 of the source's 60 seconds shows it was cut short.
    EXPECT_TRUE(probe.opened) << name;
    EXPECT_GT(probe.duration, 0) << name;
    EXPECT_LT(probe.duration, 59) << name << " was not stopped";
  }
}

}  // namespace
}  // namespace engine::testing

// vaskconverter-cli as scripts and shells expect a command-line program to
// behave: --help and --version, standard output holding only the result of
// each file (or a JSON object a file), progress on standard error and none
// with -q, lists of names that are folders, empty or NUL-separated, names
// with control characters, a file named like a URL, and the program's own
// filters in raw mode.

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "media/ffmpeg/ffmpeg_api.h"
#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream stream(AText);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class CliConventionsTest : public CliTest {
 protected:
  std::string Copy(const std::string& AFixture, const std::string& AName) {
    const std::string path = folder_.File(AName);
    fs::copy_file(Fixture(AFixture), path, fs::copy_options::overwrite_existing);
    return path;
  }
  std::string Avi(const std::string& AFolder) const { return "-p 01-avi-player.pf -o " + Out(AFolder) + " "; }
};

TEST_F(CliConventionsTest, HelpAndVersionAnswerOnStandardOutput) {
  for (const char* args : {"--help", "-h", "-p 01-avi-player.pf --help -o x", "--raw -h"}) {
    SCOPED_TRACE(args);
    const TCommandResult run = Run(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("usage: vaskconverter-cli -p PROFILE -o OUTDIR", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("--files-from0"), std::string::npos);
    EXPECT_EQ(errors_, "");
  }
  const TCommandResult version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_search(version.output, std::regex("^vaskconverter-cli [0-9]+\\.[0-9]+\n"))) << version.output;
  EXPECT_TRUE(std::regex_search(version.output, std::regex("\nlibavcodec 59\\.[0-9]+\\.[0-9]+\n"))) << version.output;
  EXPECT_TRUE(std::regex_search(version.output, std::regex("\nlibavformat 59\\.[0-9]+\\.[0-9]+\n")));
}

// --version names every library a conversion loads, each with the version
// it reports of itself: the FFmpeg libraries of the series the loader takes
// (the major version of the headers), and the C library.
TEST_F(CliConventionsTest, VersionNamesEveryLoadedLibraryWithItsVersion) {
  const TCommandResult version = Run("--version");
  ASSERT_EQ(version.status, 0);
  const std::string micro = "\\.[0-9]+\\.[0-9]+\n";
  const struct {
    const char* name;
    std::string number;
  } libraries[] = {
      {"libavutil", std::to_string(LIBAVUTIL_VERSION_MAJOR) + micro},
      {"libavcodec", std::to_string(LIBAVCODEC_VERSION_MAJOR) + micro},
      {"libavformat", std::to_string(LIBAVFORMAT_VERSION_MAJOR) + micro},
      {"libavfilter", std::to_string(LIBAVFILTER_VERSION_MAJOR) + micro},
      {"libavdevice", std::to_string(LIBAVDEVICE_VERSION_MAJOR) + micro},
      {"libswscale", std::to_string(LIBSWSCALE_VERSION_MAJOR) + micro},
      {"libswresample", std::to_string(LIBSWRESAMPLE_VERSION_MAJOR) + micro},
      {"libc", "2\\.[0-9]+\n"},
  };
  for (const auto& library : libraries) {
    EXPECT_TRUE(std::regex_search(version.output, std::regex(std::string("\n") + library.name + " " + library.number)))
        << library.name << " in\n" << version.output;
  }
  EXPECT_TRUE(std::regex_search(version.output, std::regex("\nFFmpeg 5\\.1[^\n]*\n"))) << version.output;
}

// Standard output holds one result line a file, whatever happened to it;
// progress goes to standard error, and -q leaves it out.
TEST_F(CliConventionsTest, StandardOutputHoldsOnlyTheResultLines) {
  fs::create_directories(folder_.File("out"));
  std::ofstream(folder_.File("out/clip.avi")) << "mine";
  const std::string files = In("clip.mp4") + " " + In("clip.mkv") + " " + Quoted(folder_.File("missing.mp4"));
  const TCommandResult run = Run(Avi("out") + "-j 1 -n " + files);
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 3u) << run.output;
  // Files the plan decides end first, the others as their tasks end.
  EXPECT_EQ(lines[0].rfind("skipped: " + Fixture("clip.mp4") + ": ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("failed: " + folder_.File("missing.mp4") + ": ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("done: " + Fixture("clip.mkv") + " -> ", 0), 0u) << lines[2];
  EXPECT_NE(errors_.find("progress: clip.mkv"), std::string::npos) << errors_;

  fs::remove(folder_.File("out/clip.avi"));
  const TCommandResult quiet = Run(Avi("out") + "-q -y " + In("clip.mkv"));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(Lines(quiet.output).size(), 1u) << quiet.output;
  EXPECT_EQ(errors_, "") << "-q prints nothing but the results";
}

// --json: one object a file, which Python's json module reads.
TEST_F(CliConventionsTest, JsonGivesAnObjectPerFile) {
  const std::string broken = folder_.File("broken.mp4");
  std::ofstream(broken) << "not a video";
  const TCommandResult run = Run(Avi("out") + "--json -q " + In("clip.mp4") + " " + Quoted(broken));
  EXPECT_EQ(run.status, 1);
  const std::string results = folder_.File("results.json");
  std::ofstream(results) << run.output;
  const TCommandResult read = RunCommand(
      "python3 -c 'import json,sys\n"
      "for line in sys.stdin:\n"
      "  o = json.loads(line)\n"
      "  print(o[\"status\"], o[\"input\"].split(\"/\")[-1], (o[\"output\"] or \"-\").split(\"/\")[-1],"
      " o[\"bytes\"] > 0, type(o[\"seconds\"]).__name__, sorted(o[\"streams\"].items()), o[\"reason\"] is None)' < '" +
      results + "'");
  ASSERT_EQ(read.status, 0) << run.output;
  // The file the plan fails ends first.
  EXPECT_EQ(read.output,
            "failed broken.mp4 - False float [] False\n"
            "done clip.mp4 clip.avi True float [('audio', 'converted'), ('video', 'converted')] True\n")
      << run.output;
}

TEST_F(CliConventionsTest, ListsOfNames) {
  const std::string clip = Fixture("clip.mp4");
  fs::create_directories(folder_.File("folder"));
  std::ofstream(folder_.File("blank.txt")) << "\n   \n\t\n";
  const struct {
    const char* name;
    std::string args;
    const char* error;
  } refused[] = {
      {"a folder", "--files-from " + Out("folder"), "is a folder"},
      {"a missing list", "--files-from " + Out("none.txt"), "cannot read the list"},
      {"blank lines only", "--files-from " + Out("blank.txt"), "names no file"},
      {"no input at all", "", "no input files"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(Avi("out") + c.args).status, 2);
    EXPECT_NE(errors_.find(c.error), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("usage: "), std::string::npos) << errors_;
  }
  // Blank lines are skipped; NUL-separated names may hold line ends.
  const std::string odd = Copy("clip.mkv", "two\nlines.mkv");
  std::ofstream(folder_.File("list.txt")) << "\n  \n" << clip << "\n\n";
  std::ofstream(folder_.File("list0"), std::ios::binary) << odd << '\0' << '\0';
  const TCommandResult run =
      Run(Avi("out") + "-q --files-from " + Out("list.txt") + " --files-from0 " + Out("list0"));
  EXPECT_EQ(run.status, 0) << errors_;
  // Both run at once; each line comes as its file ends.
  ASSERT_EQ(Lines(run.output).size(), 2u) << run.output;
  EXPECT_NE(run.output.find("done: " + clip + " -> "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("two\\x0alines.mkv -> "), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(folder_.File("out/two\nlines.avi")));
}

// Control characters from names and from files never reach the terminal.
TEST_F(CliConventionsTest, ControlCharactersAreShownEscaped) {
  const std::string titled = folder_.File("titled.mp4");
  const TCommandResult made = RunCommand("ffmpeg -nostdin -v error -i " + In("clip.mp4") +
                                         " -c copy -metadata title=\"$(printf 'red \\033[31mtext')\" -y '" +
                                         titled + "'");
  ASSERT_EQ(made.status, 0);
  const TCommandResult info = Run("--info " + Quoted(titled));
  EXPECT_EQ(info.status, 0) << errors_;
  EXPECT_EQ(info.output.find('\x1b'), std::string::npos);
  EXPECT_NE(info.output.find("red \\x1b[31mtext"), std::string::npos) << info.output;

  const std::string named = Copy("clip.mp4", "a\x1b]0;owned\x07.mp4");
  const TCommandResult run = Run(Avi("out") + "-q " + Quoted(named));
  EXPECT_EQ(run.status, 0) << errors_;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_NE(run.output.find("a\\x1b]0;owned\\x07.mp4 -> "), std::string::npos) << run.output;
}

// A local file named like a URL is that file; the library's "pipe:" would
// read standard input instead.
TEST_F(CliConventionsTest, ALocalFileNamedLikeAUrlIsThatFile) {
  Copy("clip.mp4", "pipe:x.mp4");
  const TCommandResult run = RunCommand("cd '" + folder_.File("") + "' && '" + std::string(VASK_BIN_DIR) +
                                        "/vaskconverter-cli' -p 01-avi-player.pf -o out -q pipe:x.mp4 </dev/null");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("done: ./pipe:x.mp4 -> out/pipe:x.avi"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(folder_.File("out/pipe:x.avi")));
  const TCommandResult unknown = RunCommand("cd '" + folder_.File("") + "' && '" + std::string(VASK_BIN_DIR) +
                                            "/vaskconverter-cli' -p 01-avi-player.pf -o out -q nosuch:y.mp4 "
                                            "</dev/null");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.output.find("failed: ./nosuch:y.mp4: "), std::string::npos) << unknown.output;
}

TEST_F(CliConventionsTest, RawModeKnowsTheProgramsOwnFilters) {
  const std::string output = folder_.File("eq.mp4");
  const TCommandResult run =
      Run("--raw -i " + In("clip.mp4") + " --opt vcodec=mpeg4 --opt vf=nativeeq=10:20 -o " + Quoted(output));
  EXPECT_EQ(run.status, 0) << errors_;
  EXPECT_GT(fs::file_size(output), 1000u);
}

}  // namespace
}  // namespace engine::testing

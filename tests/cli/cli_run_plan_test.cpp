// vaskconverter-cli never destroys a file it was not asked to replace: an
// input listed after a file whose output has its name, a dry run, outputs
// that exist (-y, -n, neither), same-named inputs (also in two shards at
// once), a stop with tasks that never started, a full disk, a log file
// named like an input, and hundreds of files with few file handles.

#include <sys/mount.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

class CliRunPlanTest : public CliTest {
 protected:
  // A clip of ASeconds made by the ffmpeg program at ARelative; its path.
  std::string MakeClip(const std::string& ARelative, int ASeconds, const std::string& ASize = "640x480") {
    const fs::path path = folder_.File(ARelative);
    fs::create_directories(path.parent_path());
    const TCommandResult made =
        RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + ASize +
                   ":rate=25 -f lavfi -i "
                   "sine=frequency=440:sample_rate=44100 -t " +
                   std::to_string(ASeconds) + " -c:v mpeg4 -q:v 4 -c:a mp2 " + Quoted(path.string()));
    EXPECT_EQ(made.status, 0) << "ffmpeg could not make " << path;
    return path.string();
  }

  std::string Avi(const std::string& AOutFolder) const { return "-p 01-avi-player.pf -o " + Out(AOutFolder) + " "; }
};

// An output named like a later input, in either order: both convert, each
// to a name of its own, and no input changes.
TEST_F(CliRunPlanTest, AnInputIsNeverTheOutputOfAnotherFile) {
  const std::string in = Copy("clip.mp4", "in/movie.mp4");
  const std::string inOut = Copy("clip.mkv", "out/movie.avi");
  const std::vector<std::vector<std::string>> orders = {{in, inOut}, {inOut, in}};
  for (const std::vector<std::string>& order : orders) {
    SCOPED_TRACE(order[0]);
    const auto before = Snapshot(folder_.File("in"));
    const std::vector<char> inOutBytes = FileBytes(inOut);
    const TCommandResult run = Run(Avi("out") + Quoted(order[0]) + " " + Quoted(order[1]));
    EXPECT_EQ(run.status, 0) << errors_;
    EXPECT_EQ(Snapshot(folder_.File("in")), before);
    EXPECT_EQ(FileBytes(inOut), inOutBytes);
    EXPECT_EQ(Names(folder_.File("out")), (std::set<std::string>{"movie.avi", "movie (2).avi", "movie (3).avi"}));
    for (const char* name : {"out/movie (2).avi", "out/movie (3).avi"}) {
      EXPECT_TRUE(Probe(folder_.File(name)).opened) << name;
      fs::remove(folder_.File(name));
    }
  }
}

// A dry run opens nothing for writing: an output folder full of earlier
// outputs stays byte for byte as it was, whatever is asked of them.
TEST_F(CliRunPlanTest, DryRunLeavesEveryExistingOutputAsItWas) {
  const std::string a = Copy("clip.mp4", "in/a.mp4");
  const std::string b = Copy("clip.mkv", "in/b.mkv");
  Copy("clip.avi", "out/a.avi");
  Copy("odd-321x241.avi", "out/b.avi");
  const auto before = Snapshot(folder_.File("out"));
  for (const char* flag : {"", "-y ", "-n "}) {
    SCOPED_TRACE(flag);
    const TCommandResult run = Run(Avi("out") + "--dry-run " + flag + Quoted(a) + " " + Quoted(b));
    EXPECT_NE(run.status, 2) << errors_;
    EXPECT_EQ(Snapshot(folder_.File("out")), before);
  }
  EXPECT_NE(Run(Avi("out") + "--dry-run -y " + Quoted(a)).output.find("replace: " + folder_.File("out/a.avi")),
            std::string::npos);
}

// An output that exists is refused without a flag (naming it and the
// flags), skipped with -n, and replaced by a complete conversion with -y.
TEST_F(CliRunPlanTest, ExistingOutputsAreRefusedSkippedOrReplacedAsAsked) {
  const std::string input = Copy("clip.mp4", "in/clip.mp4");
  const std::string output = folder_.File("out/clip.avi");
  const struct {
    const char* flag;
    int status;
    std::string line;  // the file's result line begins so
    bool replaced;
  } cases[] = {
      {"", 1, "failed: " + input + ": " + output + " exists (-y replaces it, -n skips it)", false},
      {"-n ", 0, "skipped: " + input + ": " + output + " exists", false},
      {"-y ", 0, "done: " + input + " -> " + output + " (", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    Copy("clip.avi", "out/clip.avi");
    const std::vector<char> earlier = FileBytes(output);
    const TCommandResult run = Run(Avi("out") + c.flag + Quoted(input));
    EXPECT_EQ(run.status, c.status) << errors_;
    EXPECT_NE((run.output + errors_).find(c.line), std::string::npos) << run.output << errors_;
    EXPECT_EQ(FileBytes(output) != earlier, c.replaced);
    EXPECT_EQ(Names(folder_.File("out")), std::set<std::string>{"clip.avi"});
    if (c.replaced) {
      EXPECT_EQ(Probe(output).StreamList(), (std::vector<std::string>{"video:mpeg4", "audio:mp3"}));
    }
  }
}

// Files of the same name from different folders (or with different
// extensions) each get an output; two shards running at once name them as
// one run does.
TEST_F(CliRunPlanTest, SameNamedInputsGetOutputsOfTheirOwnAlsoInShardsAtOnce) {
  const std::vector<std::string> inputs = {Copy("clip.mp4", "a/clip.mp4"), Copy("clip.mkv", "b/clip.mp4"),
                                           Copy("clip.avi", "c/clip.avi")};
  std::string list;
  for (const std::string& input : inputs) list += " " + Quoted(input);
  const std::set<std::string> expected = {"clip.avi", "clip (2).avi", "clip (3).avi"};

  const TCommandResult one = Run(Avi("one") + list);
  EXPECT_EQ(one.status, 0) << errors_;
  EXPECT_EQ(Names(folder_.File("one")), expected);

  const std::string cli = std::string(VASK_BIN_DIR) + "/vaskconverter-cli " + Avi("two") + list;
  const TCommandResult shards = RunCommand(cli + " --shard 0/2 >" + Out("k0.txt") + " 2>&1 & " + cli +
                                           " --shard 1/2 >" + Out("k1.txt") + " 2>&1; a=$?; wait $!; echo $a $?");
  EXPECT_EQ(shards.output, "0 0\n");
  EXPECT_EQ(Names(folder_.File("two")), expected);
  // Each input went to the name the single run gave it.
  for (const std::string& input : inputs) {
    const size_t at = one.output.find("done: " + input + " -> ");
    ASSERT_NE(at, std::string::npos) << one.output;
    std::string line = one.output.substr(at, one.output.find(" (", one.output.find(" -> ", at)) - at);
    line.replace(line.find(folder_.File("one")), folder_.File("one").size(), folder_.File("two"));
    const std::vector<char> k0 = FileBytes(folder_.File("k0.txt")), k1 = FileBytes(folder_.File("k1.txt"));
    const std::string shardLines = std::string(k0.begin(), k0.end()) + std::string(k1.begin(), k1.end());
    EXPECT_NE(shardLines.find(line + " ("), std::string::npos) << line << "\n" << shardLines;
  }
}

// Ctrl-C while the first of several files converts one at a time: the
// complete earlier output of the stopped file stays (its cut copy takes a
// name of its own), and the files that never started are not touched.
TEST_F(CliRunPlanTest, AStopLeavesEarlierOutputsAndNeverStartedFilesAlone) {
  std::string list;
  for (const char* name : {"one", "two", "three"})
    list += " " + Quoted(MakeClip(std::string("in/") + name + ".avi", 60));
  ASSERT_EQ(Run(Avi("out") + "--set size=160x120" + list).status, 0) << errors_;
  const auto earlier = Snapshot(folder_.File("out"));
  ASSERT_EQ(earlier.size(), 3u);
  const TCommandResult run = RunCommand(
      "cd " + Quoted(folder_.Path().string()) + " || exit 1; " + std::string(VASK_BIN_DIR) + "/vaskconverter-cli " +
      Avi("out") + "-y -j 1" + list +
      " >stdout.txt 2>stderr.txt & pid=$!; "
      "for i in $(seq 600); do [ -n \"$(find out -name '.*.part.avi' -size +0)\" ] && break; sleep 0.1; done; "
      "sleep 1; kill -INT $pid; wait $pid; echo status=$?");
  EXPECT_EQ(run.output, "status=130\n");
  std::map<std::string, std::vector<char>> after = Snapshot(folder_.File("out"));
  ASSERT_EQ(after.count("one (stopped).avi"), 1u) << "the cut copy of the running file";
  const TProbe cut = Probe(folder_.File("out/one (stopped).avi"));
  EXPECT_TRUE(cut.opened);
  EXPECT_LT(cut.duration, 59);
  after.erase("one (stopped).avi");
  EXPECT_EQ(after, earlier);
}

// A disk that fills up: the file fails naming its output and the reason,
// and nothing is left under the output's name.
TEST_F(CliRunPlanTest, AFullDiskLeavesNoOutputAndNamesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string input = MakeClip("in/long.avi", 20);
  const fs::path small = folder_.File("small");
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  const TCommandResult run = Run("-p 01-avi-player.pf -o " + Quoted(small.string()) + " " + Quoted(input));
  const std::set<std::string> left = Names(small);
  ::umount(small.c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(left.empty()) << *left.begin();
  const std::string output = (small / "long.avi").string();
  EXPECT_NE(run.output.find("failed: " + input + ": "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(output), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
}

// A log file that is an input or an output of the run is refused before
// anything is opened.
TEST_F(CliRunPlanTest, ALogFileAmongTheRunsFilesIsRefused) {
  const std::string input = Copy("clip.mp4", "in/clip.mp4");
  const std::vector<char> bytes = FileBytes(input);
  for (const std::string& log : {input, folder_.File("out/clip.avi")}) {
    SCOPED_TRACE(log);
    EXPECT_EQ(Run(Avi("out") + "--log-file " + Quoted(log) + " " + Quoted(input)).status, 2);
    EXPECT_NE(errors_.find("is an input or an output of this run"), std::string::npos) << errors_;
  }
  EXPECT_EQ(FileBytes(input), bytes);
  EXPECT_FALSE(fs::exists(folder_.File("out/clip.avi")));
}

// Files are opened when their task starts: 300 files two at a time convert
// with 64 file handles.
TEST_F(CliRunPlanTest, HundredsOfFilesConvertWithFewFileHandles) {
  const std::string clip = MakeClip("tiny.avi", 1, "64x48");
  std::ofstream list(folder_.File("list.txt"));
  for (int i = 0; i < 300; ++i) {
    const std::string link = folder_.File("in/c" + std::to_string(i) + ".avi");
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(clip, link);
    list << link << "\n";
  }
  list.close();
  const TCommandResult run = RunCommand("ulimit -n 64 && " + std::string(VASK_BIN_DIR) + "/vaskconverter-cli " +
                                        Avi("out") + "-j 2 --files-from " + Out("list.txt") + " 2>" + Out("err.txt"));
  const std::vector<char> errors = FileBytes(folder_.File("err.txt"));
  EXPECT_EQ(run.status, 0) << std::string(errors.begin(), errors.end());
  EXPECT_EQ(Names(folder_.File("out")).size(), 300u);
}

// A long list goes a part at a time: the names are those of the whole list
// (the last file, named as the first, is "c0 (2)"), every file has one result
// line, and a stop reports the files that no part reached as stopped.
TEST_F(CliRunPlanTest, ALongListGoesAPartAtATimeWithTheWholeListsNames) {
  const std::string clip = MakeClip("tiny.avi", 1, "64x48");
  constexpr int kFiles = 150;
  std::ofstream list(folder_.File("list.txt"));
  for (int i = 0; i < kFiles; ++i) {
    const std::string link = folder_.File(i + 1 < kFiles ? "in/a/c" + std::to_string(i) + ".avi" : "in/b/c0.avi");
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(clip, link);
    list << link << "\n";
  }
  list.close();
  const std::string cli = std::string(VASK_BIN_DIR) + "/vaskconverter-cli " + Avi("out") + "-q -j 2 --files-from " +
                          Out("list.txt");
  const TCommandResult run = RunCommand(cli + " 2>/dev/null");
  EXPECT_EQ(run.status, 0);
  const auto count = [](const std::string& AText, const std::string& APrefix) {
    int lines = 0;
    for (size_t at = 0; (at = AText.find("\n" + APrefix, at)) != std::string::npos; ++at) ++lines;
    return lines + (AText.rfind(APrefix, 0) == 0 ? 1 : 0);
  };
  EXPECT_EQ(count(run.output, "done: "), kFiles);
  EXPECT_NE(run.output.find("in/b/c0.avi -> " + folder_.File("out/c0 (2).avi")), std::string::npos);
  EXPECT_EQ(Names(folder_.File("out")).size(), static_cast<size_t>(kFiles));

  // Stopped once the first files are out: the rest of the list is reported stopped.
  const TCommandResult stopped = RunCommand(
      cli.substr(0, cli.find(" -o ")) + " -o " + Out("out-stop") + " -q -j 2 --files-from " + Out("list.txt") +
      " >" + Out("stop.txt") + " 2>/dev/null & pid=$!; for i in $(seq 600); do [ $(grep -c '^done:' " +
      Out("stop.txt") + ") -ge 3 ] && break; sleep 0.05; done; kill -TERM $pid; wait $pid; echo status=$?");
  EXPECT_EQ(stopped.output, "status=" + std::to_string(128 + SIGTERM) + "\n");
  const std::vector<char> bytes = FileBytes(folder_.File("stop.txt"));
  const std::string lines(bytes.begin(), bytes.end());
  EXPECT_EQ(count(lines, "done: ") + count(lines, "stopped: ") + count(lines, "failed: "), kFiles) << lines;
  EXPECT_GT(count(lines, "stopped: "), 0) << lines;
}

}  // namespace
}  // namespace engine::testing

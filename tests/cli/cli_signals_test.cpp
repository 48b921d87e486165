// vaskconverter-cli and signals: SIGTERM and SIGHUP stop a run like Ctrl-C,
// with 128 + the signal as the status; a reader of standard output or error
// that has gone away does not end a run; a stopped raw run keeps its cut
// output only where no file is; a second interrupt while the first stop
// hangs ends the process at once, leaving no file under an output's name.

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_test_support.h"

extern char** environ;

namespace engine::testing {
namespace {

using namespace std::chrono_literals;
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

// A file descriptor, closed when the object goes.
class TDescriptor {
 public:
  explicit TDescriptor(int AFd) : fd_(AFd) {}
  ~TDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// A program started in the background with standard output and error sent
// to files; killed and reaped if it still runs when the object goes.
class TChild {
 public:
  TChild(const std::vector<std::string>& AArgs, const std::string& AStdout, const std::string& AStderr,
         const std::string& AStdin = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, AStdin.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, AStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, AStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TChild() {
    if (pid_ <= 0 || ended_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int ASignal) const { kill(pid_, ASignal); }

  // Whether the program ended within ATimeout; its status is then Status().
  bool EndsWithin(std::chrono::milliseconds ATimeout) {
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    while (!ended_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(20ms);
    }
    return ended_;
  }
  int Status() const { return status_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

// The hidden files that outputs are written under, in AFolder.
int HiddenParts(const fs::path& AFolder) {
  int count = 0;
  for (const std::string& name : Names(AFolder)) count += name[0] == '.' && name.find(".part") != std::string::npos;
  return count;
}

// Whether a hidden output file in AFolder holds data within ATimeout.
bool AHiddenPartHoldsData(const fs::path& AFolder, std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : Names(AFolder)) {
      std::error_code error;
      if (name[0] == '.' && name.find(".part") != std::string::npos && fs::file_size(AFolder / name, error) > 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Writes ASize bytes to the non-blocking AFd as its reader takes them;
// false when not all went within ATimeout or the reader is gone.
bool WriteAll(int AFd, const char* AData, size_t ASize, std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (ASize > 0 && std::chrono::steady_clock::now() < deadline) {
    const ssize_t written = ::write(AFd, AData, ASize);
    if (written > 0) {
      AData += written;
      ASize -= static_cast<size_t>(written);
    } else if (written < 0 && errno != EAGAIN) {
      return false;
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  return ASize == 0;
}

// Interrupts ACli, whose stop must hang, then again: the second ends it at once.
void InterruptTwice(TChild& ACli) {
  ACli.Signal(SIGINT);
  ASSERT_FALSE(ACli.EndsWithin(1500ms)) << "the first stop did not hang, status " << ACli.Status();
  ACli.Signal(SIGINT);
  ASSERT_TRUE(ACli.EndsWithin(5s)) << "a second interrupt did not end the process";
  EXPECT_EQ(ACli.Status(), 128 + SIGINT);
}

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
  // Profile mode writes its result lines to standard output, raw mode its
  // progress lines to standard error: each case sends the stream its mode
  // writes to into the broken pipe.
  struct TCase {
    const char* name;
    std::string args;
    std::string redirection;
    std::string output;
  };
  const TCase cases[] = {
      {"profile", "-p 11-phone-tablet-full-hd.pf -o out " + In("clip.mp4"), ">&4 2>pipe-profile.txt", "out/clip.mp4"},
      {"raw", "--raw -i " + In("clip.mp4") + " --opt vcodec=copy --opt acodec=copy -o copy.mkv",
       ">pipe-raw.txt 2>&4", "copy.mkv"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pipe = std::string("pipe-") + c.name;
    // The pipe's only reader closed before the program started: every write
    // to it is a broken pipe.
    const TCommandResult run = RunCommand(InFolder() + "mkfifo " + pipe + " && exec 3<>" + pipe + " 4>" + pipe +
                                          " 3<&- && " + Cli() + " " + c.args + " " + c.redirection +
                                          "; echo status=$?");
    EXPECT_EQ(run.output, "status=0\n") << Text(pipe + ".txt");
    const TProbe probe = Probe(folder_.File(c.output));
    EXPECT_TRUE(probe.opened) << c.output;
    EXPECT_NEAR(probe.duration, 2.0, 0.1) << c.output;
  }
}

// Raw mode: a stopped run's cut output takes the output's name only where
// no file is, else "name (stopped)"; -y replaces only with a complete one.
TEST_F(CliSignalsTest, ARawStopKeepsItsCutOutputOnlyWhereNoFileIs) {
  MakeClip("long.avi", 60);
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    bool existing;  // a file is at the output's name before the run
    const char* cutName;
  } cases[] = {{false, "out.avi"}, {true, "out (stopped).avi"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutName);
    const fs::path folder = folder_.File(c.existing ? "raw-existing" : "raw-new");
    fs::create_directories(folder);
    const std::string output = (folder / "out.avi").string();
    if (c.existing) fs::copy_file(Fixture("clip.avi"), output);
    const std::vector<char> earlier = c.existing ? FileBytes(output) : std::vector<char>();
    TChild cli({Cli(), "--raw", "-y", "-i", folder_.File("long.avi"), "--opt", "vcodec=mpeg4", "--opt", "acodec=mp2",
                "-o", output},
               "/dev/null", (folder / "stderr.txt").string());
    ASSERT_TRUE(cli.Started());
    ASSERT_TRUE(AHiddenPartHoldsData(folder, 60s)) << Text((folder / "stderr.txt").string());
    std::this_thread::sleep_for(1s);
    cli.Signal(SIGINT);
    ASSERT_TRUE(cli.EndsWithin(30s));
    EXPECT_EQ(cli.Status(), 128 + SIGINT) << Text((folder / "stderr.txt").string());
    const TProbe probe = Probe((folder / c.cutName).string());
    EXPECT_TRUE(probe.opened);
    EXPECT_GT(probe.duration, 0);
    EXPECT_LT(probe.duration, 59) << "was not stopped";
    if (c.existing) EXPECT_EQ(FileBytes(output), earlier);
    EXPECT_EQ(HiddenParts(folder), 0);
  }
}

// Raw mode: a second interrupt while the stop hangs ends at once and leaves
// no file under the output's name, only the hidden one it was written as.
// The input is standard input, fed from a pipe this test holds open: once
// it is read, the engine waits for more, and so does its stop.
TEST_F(CliSignalsTest, ASecondInterruptLeavesNoFileUnderTheOutputsName) {
  MakeClip("short.mkv", 4);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<char> clip = FileBytes(folder_.File("short.mkv"));
  const fs::path folder = folder_.File("raw");
  fs::create_directories(folder);
  const std::string feed = (folder / "feed").string();
  ASSERT_EQ(mkfifo(feed.c_str(), 0644), 0);
  const TDescriptor writer(open(feed.c_str(), O_RDWR | O_NONBLOCK));
  ASSERT_GE(writer.Get(), 0);
  const std::string output = (folder / "out.mkv").string();
  TChild cli({Cli(), "--raw", "-i", "pipe:0", "--opt", "vcodec=copy", "--opt", "acodec=copy", "-o", output},
             "/dev/null", (folder / "stderr.txt").string(), feed);
  ASSERT_TRUE(cli.Started());
  // All but the last few kilobytes: the engine reads them and then waits.
  ASSERT_TRUE(WriteAll(writer.Get(), clip.data(), clip.size() - 4096, 20s)) << Text((folder / "stderr.txt").string());
  ASSERT_TRUE(AHiddenPartHoldsData(folder, 20s)) << Text((folder / "stderr.txt").string());
  std::this_thread::sleep_for(500ms);

  InterruptTwice(cli);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(HiddenParts(folder), 1);

  // The next run beside it clears what the ended process left.
  const TCommandResult next = RunCommand(Cli() + " --raw -i " + In("clip.mp4") +
                                         " --opt vcodec=copy --opt acodec=copy -o " + Quoted(output) + " 2>&1");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(HiddenParts(folder), 0);
}

TEST_F(CliSignalsTest, ASecondInterruptEndsAStopThatHangsAtOnce) {
  // The output is a named pipe that this test holds open and never reads:
  // once it is full, every write of the run, the trailer's too, waits for ever.
  const std::string pipe = folder_.File("out.mkv");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const TDescriptor reader(open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(reader.Get(), 0);
  TChild cli({Cli(), "--raw", "-i", Fixture("clip.avi"), "--opt", "vcodec=copy", "--opt", "acodec=copy", "-o", pipe},
             "/dev/null", folder_.File("stderr.txt"));
  ASSERT_TRUE(cli.Started());
  int queued = 0;
  for (int i = 0; i < 600 && queued < 32 * 1024; ++i) {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(ioctl(reader.Get(), FIONREAD, &queued), 0);
  }
  ASSERT_GE(queued, 32 * 1024) << "the run never filled its output pipe: " << Text("stderr.txt");
  std::this_thread::sleep_for(500ms);

  InterruptTwice(cli);
}

}  // namespace
}  // namespace engine::testing

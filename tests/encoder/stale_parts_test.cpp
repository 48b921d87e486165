// Partial outputs left by killed runs: exactly the hidden names of
// TemporaryName are taken, and of those only the regular files whose writer
// is gone (its process id free, or held by another program that does not
// have the file open) are removed; a running run's files, another user's and
// everything else stay.

#include "encoder/stale_parts.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "encoder/output_names.h"
#include "tests/encoder/encoder_test_support.h"

extern char** environ;

namespace encoder::testing {
namespace {

// The hidden name of a final "AName" + AExtension written by process APid.
std::string PartName(const std::string& AName, pid_t APid, int ANumber, const std::string& AExtension) {
  return "." + AName + "." + std::to_string(APid) + "-" + std::to_string(ANumber) + ".part" + AExtension;
}

std::string SleepProgram() { return fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep"; }

// A process that runs until the object ends (then killed and reaped).
class TRunningProcess {
 public:
  struct TThisProgram {};
  // A copy of this process, waiting.
  explicit TRunningProcess(TThisProgram) : FPid(::fork()) {
    if (FPid == 0) {
      for (;;) ::pause();
    }
  }
  // AProgram sleeping; with AOpenFile, that file open as its descriptor 3.
  explicit TRunningProcess(const std::string& AProgram, const std::string& AOpenFile = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!AOpenFile.empty()) posix_spawn_file_actions_addopen(&actions, 3, AOpenFile.c_str(), O_RDONLY, 0);
    std::string program = AProgram, seconds = "120";
    char* const arguments[] = {program.data(), seconds.data(), nullptr};
    if (posix_spawn(&FPid, AProgram.c_str(), &actions, nullptr, arguments, environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TRunningProcess() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
  TRunningProcess(const TRunningProcess&) = delete;
  TRunningProcess& operator=(const TRunningProcess&) = delete;
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
};

class StalePartsTest : public EncoderTest {
 protected:
  std::string Make(const std::string& AName) {
    const std::string path = Out(AName);
    std::ofstream(path) << "part";
    return path;
  }
  // A copy of the sleep program under AName in its own folder.
  std::string SleepCopy(const std::string& AFolder, const std::string& AName) {
    fs::create_directories(dir_ / AFolder);
    const fs::path copy = dir_ / AFolder / AName;
    fs::copy_file(SleepProgram(), copy);
    fs::permissions(copy, fs::perms::owner_all);
    return copy.string();
  }
};

// The names TemporaryName gives, whatever the final name, are taken, with
// the writing process.
TEST_F(StalePartsTest, EveryHiddenNameOfTemporaryNameIsTaken) {
  for (const char* final : {"clip.mp4", "clip", ".hidden", "a.b.mkv", "x.", "name with spaces.webm", "f.d/x",
                            "clip.part", "-1.mp4"}) {
    const std::string hidden = fs::path(TemporaryName(Out(final))).filename().string();
    EXPECT_EQ(PartialFileOwner(hidden), ::getpid()) << final << " -> " << hidden;
  }
}

TEST_F(StalePartsTest, OnlyRegularFilesOfWritersThatAreGoneAreRemoved) {
  const pid_t gone = EndedProcessId();
  const TRunningProcess thisProgram(TRunningProcess::TThisProgram{});
  const TRunningProcess otherProgram(SleepProgram());
  const TRunningProcess namedCli(SleepCopy("cli", "vaskconverter-cli"));
  const std::string replaced = SleepCopy("window", "vaskconverter");
  const TRunningProcess replacedWindow(replaced);
  fs::remove(replaced);  // running, its file gone: "/.../vaskconverter (deleted)"
  Make("held-by-sleep.txt");
  const TRunningProcess holder(SleepProgram(), Out("held-by-sleep.txt"));
  fs::rename(Out("held-by-sleep.txt"), Out(PartName("held", holder.Pid(), 0, ".mp4")));
  ASSERT_GT(thisProgram.Pid(), 0);
  ASSERT_GT(otherProgram.Pid(), 0);
  ASSERT_GT(holder.Pid(), 0);
  fs::create_directories(dir_ / "sub");
  const std::string own = fs::path(TemporaryName(Out("own.mp4"))).filename().string();
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {PartName("clip", gone, 0, ".mp4"), true},
      {PartName("clip", gone, 7, ""), true},     // a final name without extension
      {PartName(".hidden", gone, 1, ""), true},  // a final name that is hidden itself
      {PartName("a.b", gone, 2, ".mkv"), true},
      {PartName("clip", otherProgram.Pid(), 3, ".mp4"), true},  // its id taken by another program
      {own, false},                                             // this process's run
      {PartName("clip", thisProgram.Pid(), 0, ".mp4"), false},  // this program, another run
      {PartName("clip", namedCli.Pid(), 0, ".mp4"), false},
      {PartName("clip", replacedWindow.Pid(), 0, ".mp4"), false},
      {PartName("held", holder.Pid(), 0, ".mp4"), false},  // another program writing it
      // Look-alikes.
      {"clip." + std::to_string(gone) + "-0.part.mp4", false},
      {".clip." + std::to_string(gone) + "-0.mp4", false},
      {".clip." + std::to_string(gone) + ".part.mp4", false},
      {".clip." + std::to_string(gone) + "-0.partial.mp4", false},
      {PartName("clip", gone, 0, ".mp4") + ".bak", false},
      {".clip.0" + std::to_string(gone) + "-0.part.mp4", false},
      {".clip." + std::to_string(gone) + "-00.part.mp4", false},
      {".clip.+" + std::to_string(gone) + "-0.part.mp4", false},
      {".clip." + std::to_string(gone) + "-x.part.mp4", false},
      {PartName("", gone, 0, ".mp4"), false},
      {PartName("a.b", gone, 0, ""), false},  // a final without extension holds no point
      {".clip.0-0.part.mp4", false},
      {"clip.mp4", false},
      {"notes.txt", false},
  };
  for (const auto& c : cases) {
    if (!fs::exists(Out(c.name))) Make(c.name);
  }
  // Not regular files, and a file in a sub-folder.
  Make("target.mp4");
  fs::create_symlink(Out("target.mp4"), Out(PartName("link", gone, 0, ".mp4")));
  fs::create_directories(Out(PartName("folder", gone, 0, ".mp4")));
  ASSERT_EQ(::mkfifo(Out(PartName("pipe", gone, 0, ".mp4")).c_str(), 0644), 0);
  Make("sub/" + PartName("deep", gone, 0, ".mp4"));

  int expected = 0;
  for (const auto& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(RemoveStalePartialFiles(dir_.string()), expected);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(Out(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(Out(PartName("link", gone, 0, ".mp4"))));
  EXPECT_TRUE(fs::exists(Out("target.mp4")));
  EXPECT_TRUE(fs::is_directory(Out(PartName("folder", gone, 0, ".mp4"))));
  EXPECT_TRUE(fs::is_fifo(Out(PartName("pipe", gone, 0, ".mp4"))));
  EXPECT_TRUE(fs::exists(Out("sub/" + PartName("deep", gone, 0, ".mp4"))));
}

// A process of another user runs as far as we can tell (it may not be
// signalled): its files stay. The check runs on a thread of its own with
// the identity of "nobody", in a folder where nobody may remove files.
TEST_F(StalePartsTest, AnotherUsersProcessKeepsItsFiles) {
  constexpr uid_t kNobody = 65534;
  const pid_t gone = EndedProcessId();
  fs::permissions(dir_, fs::perms::all);
  Make(PartName("theirs", 1, 0, ".mp4"));
  Make(PartName("clip", gone, 0, ".mp4"));
  int removed = -1;
  bool unprivileged = false;
  std::thread([&] {
    // Only this thread changes its identity (the system call, not the
    // library's function, which changes every thread's).
    if (::geteuid() == 0 && ::syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0) return;
    unprivileged = ::kill(1, 0) != 0 && errno == EPERM;
    if (unprivileged) removed = RemoveStalePartialFiles(dir_.string());
  }).join();
  if (!unprivileged) GTEST_SKIP() << "process 1 belongs to this user";
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(fs::exists(Out(PartName("theirs", 1, 0, ".mp4"))));
  EXPECT_FALSE(fs::exists(Out(PartName("clip", gone, 0, ".mp4"))));
}

TEST_F(StalePartsTest, AFolderThatCannotBeListedIsPassedOver) {
  Make("file.mp4");
  for (const std::string& folder : {Out("missing"), Out("file.mp4"), std::string()}) {
    EXPECT_EQ(RemoveStalePartialFiles(folder), 0) << folder;
  }
}

}  // namespace
}  // namespace encoder::testing

#pragma once

// Shared by the encoder tests: the media libraries loaded with a recording
// logger, fixtures, a temporary folder, waiting on the main thread (the test
// thread) while serving what workers hand over, reading a file's streams
// with ffprobe, and the id of a process that has ended.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "encoder/ff_encoder.h"
#include "platform/dispatch.h"
#include "tests/media/media_libraries.h"

namespace encoder::testing {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& AName) { return std::string(VASK_FIXTURES_DIR) + "/" + AName; }

// Serves the main-thread queue until APredicate holds or ASeconds pass; the
// predicate's last value.
inline bool WaitUntil(const std::function<bool()>& APredicate, double ASeconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(ASeconds);
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Starts AEncoder's tasks one at a time and waits for the run's end: the
// first task's end (a run that does not end within ASeconds fails the test).
inline TTerminateInfo RunToEnd(TCustomEncoder& AEncoder, double ASeconds = 120) {
  TTerminateInfo taskEnd;
  bool runEnded = false;
  AEncoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == 0) taskEnd = AInfo;
    runEnded = runEnded || AInfo.TaskIndex == -1;
  };
  AEncoder.Start(1);
  EXPECT_TRUE(WaitUntil([&] { return runEnded; }, ASeconds)) << "the run did not end";
  AEncoder.OnTerminate = nullptr;
  return taskEnd;
}

// ffprobe's "codec_type:codec_name" of every stream of APath, joined by
// spaces; empty when it cannot read the file.
inline std::string ProbeStreams(const std::string& APath) {
  std::string quoted = "'";  // one word for /bin/sh, whatever the name holds
  for (char c : APath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string command =
      "ffprobe -v error -show_entries stream=codec_type,codec_name -of default=nw=1 " + quoted + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text, name;
  char line[256];
  while (pipe && fgets(line, sizeof line, pipe.get())) {
    std::string entry(line);
    while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
    if (entry.rfind("codec_name=", 0) == 0) name = entry.substr(11);
    if (entry.rfind("codec_type=", 0) == 0) text += (text.empty() ? "" : " ") + entry.substr(11) + ":" + name;
  }
  return text;
}

// Whether ffprobe opens APath as a media file (a file with no stream at all
// included).
inline bool ProbeOpens(const std::string& APath) {
  const std::string command = "ffprobe -v quiet '" + APath + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The id of a process that has ended (started, ended and reaped here): no
// process holds it until the system's ids come round again.
inline pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class EncoderTest : public media::testing::MediaLibrariesTest {
 protected:
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    logger_ = std::make_unique<media::testing::RecordingLogger>();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's "Name/Case"
    dir_ = fs::temp_directory_path() / ("vask-encoder-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    logger_.reset();
  }
  std::string Out(const std::string& AName) const { return (dir_ / AName).string(); }

  std::unique_ptr<media::testing::RecordingLogger> logger_;
  fs::path dir_;
};

}  // namespace encoder::testing

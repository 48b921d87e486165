#include "app/program/log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/exceptions.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vask-log-file-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Every line is on disk as soon as Append returns, and the same open file
// takes the following lines: after the file is renamed, the lines still go
// to it rather than to a new file under the old name.
TEST_F(LogFileTest, LinesAreFlushedIntoTheFileKeptOpen) {
  const fs::path log = dir_ / "log.txt";
  std::ofstream(log) << "old run\n";
  app::LogFile file;
  file.Empty(log.string());
  EXPECT_EQ(ReadFile(log), "");
  file.Append(log.string(), "first");
  EXPECT_EQ(ReadFile(log), "first\n");
  fs::rename(log, dir_ / "moved.txt");
  file.Append(log.string(), "second");
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(ReadFile(dir_ / "moved.txt"), "first\nsecond\n");
}

// Lines before the file was emptied append to what is there; another file
// name moves the writer to that file.
TEST_F(LogFileTest, AppendOpensTheNamedFileWhenItIsNotTheOpenOne) {
  const fs::path first = dir_ / "a.txt";
  const fs::path second = dir_ / "b.txt";
  std::ofstream(first) << "kept\n";
  app::LogFile file;
  file.Append(first.string(), "one");
  file.Append(second.string(), "two");
  file.Append(second.string(), "three");
  EXPECT_EQ(ReadFile(first), "kept\none\n");
  EXPECT_EQ(ReadFile(second), "two\nthree\n");
}

TEST_F(LogFileTest, UnusableFilesRaiseWithTheirName) {
  app::LogFile file;
  const std::string missing = (dir_ / "no-such-folder" / "log.txt").string();
  try {
    file.Empty(missing);
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + missing + "\": No such file or directory.");
  }
  try {
    file.Append(missing, "line");
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\": No such file or directory.");
  }
}

}  // namespace

/*
 * Checks ReadWholeFile and GetFileSize against files written into a folder that SetUp creates for
 * each test and TearDown removes.
 */
#include "media/io/file_utils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/media/media_libraries.h"

namespace media {
namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public testing::MediaLibrariesTest {
 protected:
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    // The process id keeps test processes that run at the same time from sharing one folder.
    folder_ = fs::temp_directory_path() / ("vask-file-utils-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // remove_all with an error_code reports failure there instead of throwing, so a failed cleanup
    // cannot fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Write(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    // Binary mode writes the bytes as they are, including the zero byte and 0xFF of the binary
    // case. The temporary stream closes at the end of the statement, before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  fs::path folder_;
};

TEST_F(FileUtilsTest, ReadWholeFileEndsTheTextWithAZeroAndCountsIt) {
  const struct {
    const char* name;
    std::string content;
  } kCases[] = {
      {"stats.log", "frame=1 q=2\nframe=2 q=3\n"},
      {"empty.log", ""},
      {"binary.bin", std::string("a\0b\xFF", 4)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AvMemPtr<char> buffer;
    // Starting at 99 shows that a successful read sets the size rather than leaving it.
    size_t size = 99;
    ASSERT_EQ(ReadWholeFile(Write(c.name, c.content), buffer, size), 0);
    ASSERT_NE(buffer, nullptr);
    // The size counts the added terminating zero: the 24-byte log text gives 25, the empty file
    // gives 1.
    ASSERT_EQ(size, c.content.size() + 1);
    EXPECT_EQ(std::string(buffer.get(), c.content.size()), c.content);
    EXPECT_EQ(buffer.get()[c.content.size()], '\0');
  }
}

TEST_F(FileUtilsTest, ReadWholeFileFailsWithoutABufferWhenTheFileCannotBeRead) {
  // A missing path and a folder must both count as files that cannot be read.
  for (const std::string& name : {(folder_ / "missing.log").string(), folder_.string()}) {
    SCOPED_TRACE(name);
    // The buffer starts with a live allocation and a size of 4, so the test sees a failed read
    // release it and zero the size.
    AvMemPtr<char> buffer(static_cast<char*>(ff::avutil.av_malloc(4)));
    size_t size = 4;
    EXPECT_EQ(ReadWholeFile(name, buffer, size), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST_F(FileUtilsTest, FileSizeOfFilesAndOfWhatIsNoFile) {
  EXPECT_EQ(GetFileSize(Write("five.txt", "12345")), 5);
  EXPECT_EQ(GetFileSize(Write("none.txt", "")), 0);
  EXPECT_EQ(GetFileSize((folder_ / "missing.txt").string()), -1);
  // A folder reports -1 like a missing path, while an empty file reports 0.
  EXPECT_EQ(GetFileSize(folder_.string()), -1);
}

}  // namespace
}  // namespace media

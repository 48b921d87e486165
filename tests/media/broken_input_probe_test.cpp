// The probe over the broken-media corpus: every input is refused with its
// name and the reason, or opens and can be described and decoded, within a
// time bound and without a byte of it changing. The refusal of what is not a
// regular file is checked on its own as well.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "media/decode/ff_decoder.h"
#include "media/io/input_file_check.h"
#include "tests/media/broken_corpus.h"
#include "tests/media/media_libraries.h"
#include "tests/platform/watchdog.h"

namespace media {
namespace {

using platform::testing::TWatchdog;
using testing::BrokenInputPath;
using testing::BrokenInputTestName;
using testing::FileBytes;
using testing::kBrokenDir;
using testing::kBrokenInputs;
using testing::TBrokenInput;
using testing::TFileAccessAsNobody;
using testing::TProbe;
using testing::TSource;

namespace fs = std::filesystem;

// A scratch folder of the test's own, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's "Name/Case"
    path_ = fs::temp_directory_path() / ("vask-broken-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

class BrokenInputProbeTest : public testing::MediaLibrariesTest, public ::testing::WithParamInterface<TBrokenInput> {
 protected:
  testing::RecordingLogger log_;
  ScratchFolder scratch_;
};

// Everything the window asks of an opened file: the counters, the report,
// every stream's record and a first picture. A file may open without any
// stream (its conversion then fails naming it).
void DescribeAndDecode(TFFDecoder& AProbe) {
  EXPECT_GE(AProbe.StreamCount(), 0);
  EXPECT_GE(AProbe.FileSize(), 0);
  EXPECT_FALSE(AProbe.GetFileInfoText().empty());
  (void)AProbe.GetFileStreamInfo();
  for (int i = 0; i < AProbe.StreamCount(); ++i) {
    if (AProbe.IsVideoStream(i)) (void)AProbe.GetVideoStreamInfo(i);
    if (AProbe.IsAudioStream(i)) (void)AProbe.GetAudioStreamInfo(i);
  }
  if (AProbe.VideoStreamCount() > 0 && AProbe.Decode()) EXPECT_TRUE(AProbe.CopyToBitmap()) << AProbe.LastErrMsg();
}

TEST_P(BrokenInputProbeTest, IsRefusedByNameOrDescribed) {
  const TBrokenInput& input = GetParam();
  TWatchdog watchdog(60, std::string("probing ") + input.File);
  const fs::path path = BrokenInputPath(input, scratch_.Path());
  const bool regular = fs::is_regular_file(path);
  const std::string before = regular ? FileBytes(path) : std::string();

  TFFDecoder probe;
  bool opened = false;
  {
    TFileAccessAsNobody unprivileged;
    if (input.Source == TSource::kUnreadable) ASSERT_TRUE(TFileAccessAsNobody::Unprivileged());
    opened = probe.LoadFile(path.string());
  }
  if (input.Probe == TProbe::kOpens) {
    ASSERT_TRUE(opened) << probe.LastErrMsg();
    DescribeAndDecode(probe);
  } else {
    ASSERT_NE(input.Reason, nullptr);
    ASSERT_FALSE(opened) << path << " opened with " << probe.StreamCount() << " stream(s)";
    EXPECT_NE(probe.LastErrMsg().find(path.string()), std::string::npos) << probe.LastErrMsg();
    EXPECT_NE(probe.LastErrMsg().find(input.Reason), std::string::npos) << probe.LastErrMsg();
  }
  probe.CloseFile();
  if (regular) EXPECT_EQ(FileBytes(path), before) << "the probe changed " << path;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenInputProbeTest, ::testing::ValuesIn(kBrokenInputs), BrokenInputTestName);

// Every file of the corpus folder is in the table, so none is left out.
TEST(BrokenCorpus, TheTableListsEveryCommittedFile) {
  std::set<std::string> listed;
  for (const TBrokenInput& input : kBrokenInputs) {
    if (input.Source == TSource::kCommitted) listed.insert(input.File);
  }
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(kBrokenDir)) {
    if (entry.path().filename() != "make-broken.sh") present.insert(entry.path().filename().string());
  }
  EXPECT_EQ(present, listed);
}

// The check itself, on what is no regular file and on names that are no
// file at all: URLs, host streams and missing files pass to the library.
TEST(InputFileCheck, RefusesWhatIsNoRegularReadableFileAndPassesTheRest) {
  ScratchFolder scratch;
  const fs::path clip = fs::path(VASK_FIXTURES_DIR) / "clip.mp4";
  const fs::path pipe = scratch.Path() / "pipe.mp4";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::create_directories(scratch.Path() / "video.avi");
  const fs::path link = scratch.Path() / "link-to-pipe.mp4";
  fs::create_symlink(pipe, link);

  const struct {
    std::string Name;
    std::string Refusal;  // empty: passes
  } kCases[] = {
      {clip.string(), ""},
      {"file:" + clip.string(), ""},
      {pipe.string(), pipe.string() + ": not a regular file (a named pipe)"},
      {"file:" + pipe.string(), "file:" + pipe.string() + ": not a regular file (a named pipe)"},
      {link.string(), link.string() + ": not a regular file (a named pipe)"},
      {(scratch.Path() / "video.avi").string(),
       (scratch.Path() / "video.avi").string() + ": not a regular file (a folder)"},
      {"/dev/null", "/dev/null: not a regular file (a device)"},
      {(scratch.Path() / "missing.avi").string(), ""},
      {"http://localhost:1/clip.mp4", ""},
      {"stream:140000000:x", ""},
      {"testsrc2=size=320x240", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(InputFileCheck(c.Name), c.Refusal) << c.Name;
}

// A file without read permission, and one inside a folder that may not be
// searched, are refused with the system's reason even for root, whose file
// accesses are checked as "nobody" here.
TEST(InputFileCheck, RefusesAFileThatCannotBeRead) {
  ScratchFolder scratch;
  const fs::path file = scratch.Path() / "locked.mp4";
  fs::copy_file(fs::path(VASK_FIXTURES_DIR) / "clip.mp4", file);
  fs::permissions(file, fs::perms::none);
  fs::permissions(scratch.Path(), fs::perms::all);
  const fs::path closed = scratch.Path() / "closed";
  fs::create_directories(closed);
  fs::copy_file(fs::path(VASK_FIXTURES_DIR) / "clip.mp4", closed / "inside.mp4");
  fs::permissions(closed, fs::perms::owner_all);

  TFileAccessAsNobody unprivileged;
  ASSERT_TRUE(TFileAccessAsNobody::Unprivileged());
  EXPECT_EQ(InputFileCheck(file.string()), file.string() + ": Permission denied");
  EXPECT_EQ(InputFileCheck((closed / "inside.mp4").string()), (closed / "inside.mp4").string() + ": Permission denied");
}

}  // namespace
}  // namespace media

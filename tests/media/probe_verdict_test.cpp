// The reason in words for a file that cannot be converted: each fixture
// gives the verdict its bytes call for, whatever its name says, and the
// texts that the window and the command-line host show.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "media/decode/ff_decoder.h"
#include "media/probe/probe_verdict.h"
#include "tests/media/broken_corpus.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using testing::TFileAccessAsNobody;

class ProbeVerdictTest : public testing::MediaLibrariesTest {
 protected:
  // The verdict as a host makes it: of the loaded file, or of the failure.
  static TProbeVerdict VerdictOf(const std::string& APath) {
    TFFDecoder probe;
    TProbeVerdict verdict = probe.LoadFile(APath) ? LoadedVerdict(probe) : FailedLoadVerdict(probe, APath);
    probe.CloseFile();
    return verdict;
  }
};

TEST_F(ProbeVerdictTest, FixturesGetTheReasonTheirBytesCallFor) {
  const struct {
    const char* File;  // under tests/fixtures
    TUnconvertible Kind;
  } kCases[] = {
      // No demuxer recognises them beyond their name.
      {"text.mkv", TUnconvertible::NotVideo},
      {"random.avi", TUnconvertible::NotVideo},
      {"empty.mp4", TUnconvertible::NotVideo},
      {"broken/script.mp4", TUnconvertible::NotVideo},
      {"broken/page.flv", TUnconvertible::NotVideo},
      {"broken/zeros.mpg", TUnconvertible::NotVideo},
      {"broken/archive.wmv", TUnconvertible::NotVideo},
      // Containers that open without any stream, or whose streams cannot be found.
      {"broken/cut-head.mov", TUnconvertible::NotVideo},
      {"broken/zero-frames.mp4", TUnconvertible::NotVideo},
      {"broken/no-streams.ts", TUnconvertible::NotVideo},
      // Recognised containers that end before what the first picture needs.
      {"truncated.mp4", TUnconvertible::CutShort},
      {"broken/cut-head.mp4", TUnconvertible::CutShort},
      {"broken/cut-head.avi", TUnconvertible::CutShort},
      {"broken/cut-head.mkv", TUnconvertible::CutShort},
      {"broken/cut-half.mp4", TUnconvertible::CutShort},
      {"broken/no-index.mp4", TUnconvertible::CutShort},
      {"broken/zero-frames.mkv", TUnconvertible::CutShort},
      // Clean clips, a file of sound alone, a picture alone, a cut file that still plays.
      {"clip.mp4", TUnconvertible::None},
      {"clip.avi", TUnconvertible::None},
      {"clip.mkv", TUnconvertible::None},
      {"clip.mpg", TUnconvertible::None},
      {"audio-only.mp3", TUnconvertible::None},
      {"video-only.mp4", TUnconvertible::None},
      {"broken/cut-tail.avi", TUnconvertible::None},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(VerdictOf(fs::path(VASK_FIXTURES_DIR) / c.File).Kind, c.Kind);
  }
}

// A file that cannot be read is judged by its error, without being read; a
// folder or a named pipe is no file to judge (the probe's text names it).
TEST_F(ProbeVerdictTest, WhatCannotBeReadIsJudgedByItsError) {
  const fs::path scratch = fs::temp_directory_path() / ("vask-verdict-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "folder.avi");
  const fs::path unreadable = testing::BrokenInputPath({"unreadable.avi", testing::TSource::kUnreadable,
                                                        testing::TProbe::kRefused, testing::TConversion::kRefused, ""},
                                                       scratch);
  const fs::path pipe = testing::BrokenInputPath(
      {"pipe.mp4", testing::TSource::kNamedPipe, testing::TProbe::kRefused, testing::TConversion::kRefused, ""},
      scratch);
  {
    TFileAccessAsNobody unprivileged;
    ASSERT_TRUE(TFileAccessAsNobody::Unprivileged() || ::geteuid() != 0);
    EXPECT_EQ(VerdictOf(unreadable), (TProbeVerdict{TUnconvertible::Unreadable, EACCES}));
  }
  EXPECT_EQ(VerdictOf(scratch / "missing.mp4"), (TProbeVerdict{TUnconvertible::Unreadable, ENOENT}));
  EXPECT_EQ(VerdictOf(scratch / "folder.avi"), TProbeVerdict{});
  EXPECT_EQ(VerdictOf(pipe), TProbeVerdict{});
  fs::remove_all(scratch);
}

TEST(ProbeVerdictText, NamesTheReasonInLowerCase) {
  const struct {
    TProbeVerdict Verdict;
    const char* Text;
  } kCases[] = {
      {{TUnconvertible::None}, ""},
      {{TUnconvertible::NotVideo}, "not a video file"},
      {{TUnconvertible::CutShort}, "cut short before its first picture"},
      {{TUnconvertible::Unreadable, EACCES}, "cannot be read: permission denied"},
      {{TUnconvertible::Unreadable, ENOENT}, "cannot be read: no such file or directory"},
      {{TUnconvertible::Unreadable, EISDIR}, "cannot be read: is a directory"},
  };
  for (const auto& c : kCases) EXPECT_EQ(VerdictText(c.Verdict), c.Text);
}

}  // namespace
}  // namespace media

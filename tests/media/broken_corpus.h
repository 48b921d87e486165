#pragma once

// The broken-media corpus (tests/fixtures/broken/, made by make-broken.sh)
// as one table: every file with what the probe and a conversion must make of
// it. The probe tests (media) and the conversion tests (encoder) both walk
// it. Three inputs cannot be committed and are made while a test runs: a
// named pipe, a folder named like a video and a file without read
// permission.

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace media::testing {

namespace fs = std::filesystem;

inline const fs::path kBrokenDir = fs::path(VASK_FIXTURES_DIR) / "broken";

// How an input comes to be: committed, or made at run time.
enum class TSource { kCommitted, kNamedPipe, kFolder, kUnreadable };

// What opening the input must give: a refusal naming the file, or an open
// file whose streams can be described.
enum class TProbe { kRefused, kOpens };

// What a conversion through the encoder component must give: the input
// refused when the task is made, the run failing with a named reason, or a
// finished output that ffprobe reads.
enum class TConversion { kRefused, kFails, kConverts };

struct TBrokenInput {
  const char* File;
  TSource Source;
  TProbe Probe;
  TConversion Conversion;
  // A part of the failure text (probe and conversion refusals, run
  // failures); null where the input opens and converts.
  const char* Reason;
};

inline void PrintTo(const TBrokenInput& AInput, std::ostream* AOut) { *AOut << AInput.File; }

// A test's name for a row: its file name with "_" for every other character.
inline std::string BrokenInputTestName(const ::testing::TestParamInfo<TBrokenInput>& AInfo) {
  std::string name = AInfo.param.File;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
  return name;
}

// The table, in make-broken.sh's order. The reasons are the media
// libraries' own texts, prefixed with the file's name by the probe and the
// engine.
inline constexpr const char* kInvalidData = "Invalid data found when processing input";
inline constexpr const char* kNoCodecParameters = "could not find codec parameters";
inline constexpr const char* kEndedEarly = "I/O error";  // the file ends inside its header
inline constexpr const char* kNoStream = "has no audio or video stream";
inline constexpr const char* kNoSoundParameters = "has no known sample rate or channel count";
inline constexpr const char* kNoPictureSize = "has no known picture size";

inline const TBrokenInput kBrokenInputs[] = {
    // Truncated after 64 bytes: the header itself is cut.
    {"cut-head.3gp", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-head.avi", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-head.flv", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-head.mkv", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kEndedEarly},
    {"cut-head.mov", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoStream},
    {"cut-head.mp3", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-head.mp4", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-head.mpg", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoSoundParameters},
    {"cut-head.rm", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-head.ts", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-head.vob", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoPictureSize},
    {"cut-head.wav", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-head.wmv", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    // Truncated in the middle.
    {"cut-half.3gp", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-half.avi", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.flv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.mkv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.mov", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.mp3", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.mp4", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-half.mpg", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.rm", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.ts", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoSoundParameters},
    {"cut-half.vob", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.wav", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-half.wmv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    // Truncated just before the end.
    {"cut-tail.3gp", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"cut-tail.avi", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.flv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.mkv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.mov", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.mp3", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.mp4", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoSoundParameters},
    {"cut-tail.mpg", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.rm", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.ts", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.vob", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.wav", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"cut-tail.wmv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    // Intact headers over random payloads.
    {"random-payload.avi", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"random-payload.mov", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoPictureSize},
    {"random-payload.wav", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"random-payload.mkv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    // Odd shapes.
    {"no-index.mp4", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"huge-16384x16384.avi", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoPictureSize},
    {"frame-rate-25-per-1427612498.avi", TSource::kCommitted, TProbe::kOpens, TConversion::kFails,
     "has a frame rate of 25/1427612498, one picture every 57104500 s"},
    {"zero-frames.avi", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"zero-frames.mkv", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, "End of file"},
    {"zero-frames.mp4", TSource::kCommitted, TProbe::kOpens, TConversion::kFails, kNoStream},
    {"zero-samples.wav", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"streams-100.mkv", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"jumping-timestamps.ts", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    // Noise over parts of an intact file: converted, with the damage counted.
    {"noise-spots.ts", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    {"no-streams.ts", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kNoCodecParameters},
    {"no-tracks.mkv", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kEndedEarly},
    {"rate-2147483647.wav", TSource::kCommitted, TProbe::kOpens, TConversion::kFails,
     "has an impossible sample rate of 2147483647 Hz"},
    {"rate-0.au", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    // Not media at all, named like media.
    {"script.mp4", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"page.flv", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"archive.wmv", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"zeros.mpg", TSource::kCommitted, TProbe::kRefused, TConversion::kRefused, kInvalidData},
    {"picture.avi", TSource::kCommitted, TProbe::kOpens, TConversion::kConverts, nullptr},
    // Made at run time.
    {"named-pipe.mp4", TSource::kNamedPipe, TProbe::kRefused, TConversion::kRefused,
     "not a regular file (a named pipe)"},
    {"folder.avi", TSource::kFolder, TProbe::kRefused, TConversion::kRefused, "not a regular file (a folder)"},
    {"unreadable.avi", TSource::kUnreadable, TProbe::kRefused, TConversion::kRefused, "Permission denied"},
};

// The whole content of a file; empty when it cannot be read.
inline std::string FileBytes(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// While it lives, the calling thread's file accesses are checked as those
// of the unprivileged user "nobody" (65534), so that a file without read
// permission cannot be read even when the tests run as root: a file-system
// identity other than 0 drops root's right to bypass permission bits. Only
// the calling thread and the threads it starts meanwhile are affected.
class TFileAccessAsNobody {
 public:
  static constexpr uid_t kNobody = 65534;
  TFileAccessAsNobody() : active_(::geteuid() == 0) {
    if (active_) ::setfsuid(kNobody);
  }
  ~TFileAccessAsNobody() {
    if (active_) ::setfsuid(0);
  }
  TFileAccessAsNobody(const TFileAccessAsNobody&) = delete;
  TFileAccessAsNobody& operator=(const TFileAccessAsNobody&) = delete;

  // Whether the thread's accesses are checked without privilege now.
  static bool Unprivileged() { return ::setfsuid(static_cast<uid_t>(-1)) != 0; }

 private:
  bool active_;
};

// The path of AInput: the committed file, or one made under AScratch (a
// folder that the caller owns and removes). A made unreadable file is a
// copy of a clip without any permission bits; it is only unreadable while a
// TFileAccessAsNobody lives (or when the tests do not run as root). Fails
// the calling test when the input cannot be made.
inline fs::path BrokenInputPath(const TBrokenInput& AInput, const fs::path& AScratch) {
  const fs::path path = AInput.Source == TSource::kCommitted ? kBrokenDir / AInput.File : AScratch / AInput.File;
  switch (AInput.Source) {
    case TSource::kCommitted:
      break;
    case TSource::kNamedPipe:
      EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case TSource::kFolder:
      fs::create_directories(path);
      break;
    case TSource::kUnreadable:
      fs::copy_file(fs::path(VASK_FIXTURES_DIR) / "clip.avi", path, fs::copy_options::overwrite_existing);
      fs::permissions(path, fs::perms::none);
      // Everyone may pass through the scratch folder to reach the file.
      fs::permissions(AScratch, fs::perms::all);
      break;
  }
  return path;
}

}  // namespace media::testing

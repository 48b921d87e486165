// Stream copy through whole runs: every packet passes unchanged into a
// container that takes its codec, with time stamps moved into the output's
// time base, starting at a key frame.

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/run_test_support.h"

namespace engine::testing {
namespace {

class StreamCopyTest : public RunTest {};

struct TCopyCase {
  const char* input;
  const char* output;
  bool subtitles;  // the input has a subtitle stream to copy as well
};

TEST_F(StreamCopyTest, CopiesEveryStreamOfEachFixtureIntoAContainerThatTakesIt) {
  const TCopyCase cases[] = {
      {"clip.mp4", "copy.mkv", false},
      {"clip.avi", "copy.avi", false},
      {"clip.vob", "copy.ts", false},
      {"clip.mkv", "copy-subtitles.mkv", true},
  };
  for (const TCopyCase& c : cases) {
    SCOPED_TRACE(c.input);
    RenewEngine();
    std::vector<TTaskStep> steps = {In(Fixture(c.input)), Opt("vcodec", "copy"), Opt("acodec", "copy")};
    if (c.subtitles) steps.push_back(Opt("scodec", "copy"));
    steps.push_back(Out(File(c.output)));
    Convert(steps);
    if (HasFatalFailure()) return;

    const TProbe input = Probe(Fixture(c.input));
    const TProbe output = Probe(File(c.output));
    ASSERT_TRUE(output.opened);
    EXPECT_EQ(output.StreamList(), input.StreamList());
    EXPECT_NEAR(output.duration, input.duration, 0.2);
    // Nothing is lost on the way: the first packet of each stream is a key frame.
    for (const auto& [index, count] : input.packets) EXPECT_EQ(output.packets.at(index), count) << "stream " << index;
  }
}

TEST_F(StreamCopyTest, CountsTheCopiedBytesAsVideoAndAudio) {
  Convert({In(Fixture("clip.avi")), Opt("vcodec", "copy"), Opt("acodec", "copy"), Out(File("counted.avi"))});
  if (HasFatalFailure()) return;
  // "video,1234" per packet of the input.
  const std::string sizes = RunCommand("ffprobe -v error -show_entries packet=codec_type,size -of csv=p=0 '" +
                                       Fixture("clip.avi") + "'").output;
  std::map<std::string, int64_t> bytes;
  size_t start = 0;
  while (start < sizes.size()) {
    const size_t end = std::min(sizes.find('\n', start), sizes.size());
    const std::string line = sizes.substr(start, end - start);
    start = end + 1;
    const size_t comma = line.find(',');
    if (comma != std::string::npos) bytes[line.substr(0, comma)] += std::stoll(line.substr(comma + 1));
  }
  EXPECT_EQ(engine_->VideoSize(), bytes["video"]);
  EXPECT_EQ(engine_->AudioSize(), bytes["audio"]);
}

// clip.avi has key frames at 0, 0.52, 1.0, 1.48 and 1.96 s, and no frame at
// 0.04 s. Cutting 0.6 s off the start of the output leaves non-key frames
// first: 14 frames lie before 0.6 s, 24 before the key frame at 1.0 s.
TEST_F(StreamCopyTest, StartsAtTheFirstKeyFrameUnlessInitialNonKeyFramesAreAsked) {
  struct TCase {
    const char* copyinkf;
    int skippedVideo;  // input video packets before the first one written
  };
  const TCase cases[] = {{"0", 24}, {"1", 14}};
  const TProbe input = Probe(Fixture("clip.avi"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.copyinkf);
    RenewEngine();
    const std::string output = File(std::string("keys-") + c.copyinkf + ".avi");
    Convert({In(Fixture("clip.avi")), Opt("vcodec", "copy"), Opt("an", "1"), Opt("copyinkf", c.copyinkf),
             Opt("ss", "0.6"), Out(output)});
    if (HasFatalFailure()) return;
    const TProbe probe = Probe(output);
    ASSERT_EQ(probe.StreamList(), std::vector<std::string>{"video:mpeg4"});
    EXPECT_EQ(probe.packets.at(0), input.packets.at(0) - c.skippedVideo);
    const std::string flags = RunCommand("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 '" +
                                         output + "' | head -1").output;
    EXPECT_EQ(flags.rfind('K', 0) == 0, std::string(c.copyinkf) == "0") << flags;
  }
}

}  // namespace
}  // namespace engine::testing

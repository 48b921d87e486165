// Whole conversions of the fixtures into the device targets, checked with
// ffprobe: container streams, codecs and a duration close to the input's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/run_test_support.h"

namespace engine::testing {
namespace {

struct TTarget {
  const char* name;
  const char* extension;
  std::vector<std::pair<const char*, const char*>> options;
  const char* video;
  const char* audio;
};

const std::vector<TTarget>& Targets() {
  static const std::vector<TTarget> targets = {
      {"mp4", "mp4", {{"vcodec", "libx264"}, {"acodec", "aac"}, {"ar", "44100"}, {"ac", "2"}, {"s", "320x240"}},
       "video:h264", "audio:aac"},
      {"3gp", "3gp", {{"vcodec", "h263"}, {"acodec", "aac"}, {"ar", "22050"}, {"ac", "1"}, {"s", "176x144"}},
       "video:h263", "audio:aac"},
      {"avi", "avi", {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"ar", "44100"}, {"ac", "2"}},
       "video:mpeg4", "audio:mp3"},
      {"mpeg", "mpg", {{"vcodec", "mpeg2video"}, {"acodec", "mp2"}, {"ar", "48000"}, {"ac", "2"}, {"f", "vob"}},
       "video:mpeg2video", "audio:mp2"},
      {"wmv", "wmv", {{"vcodec", "wmv2"}, {"acodec", "wmav2"}, {"ar", "44100"}, {"ac", "2"}, {"s", "320x240"}},
       "video:wmv2", "audio:wmav2"},
      {"webm", "webm", {{"vcodec", "libvpx"}, {"acodec", "libvorbis"}, {"ar", "44100"}, {"ac", "2"}},
       "video:vp8", "audio:vorbis"},
  };
  return targets;
}

// Inputs with both kinds of stream; among them the RealMedia clip (8 kHz
// audio with coarse time stamps), the WMA clip (channels without a layout),
// the 5.1 clip and the odd-sized one.
const char* const kInputs[] = {"clip.avi", "clip.wmv", "clip.vob", "clip.rm", "clip.mkv",
                               "surround-5.1.mp4", "odd-321x241.avi"};

class TranscodeTargetsTest : public RunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TranscodeTargetsTest, EveryTargetOpensWithItsCodecsAndTheInputsDuration) {
  const std::string input = GetParam();
  const TProbe source = Probe(Fixture(input));
  ASSERT_TRUE(source.opened);
  for (const TTarget& target : Targets()) {
    SCOPED_TRACE(input + " -> " + target.name);
    RenewEngine();
    std::vector<TTaskStep> steps = {In(Fixture(input))};
    for (const auto& [name, value] : target.options) steps.push_back(Opt(name, value));
    steps.push_back(Opt("sn", ""));  // the devices take no subtitle track
    const std::string output = File(std::string("out.") + target.extension);
    steps.push_back(Out(output));
    Convert(steps);
    if (HasFatalFailure()) return;
    const TProbe probe = Probe(output);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.StreamList(), (std::vector<std::string>{target.video, target.audio}));
    EXPECT_NEAR(probe.duration, source.duration, 0.2);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TranscodeTargetsTest, ::testing::ValuesIn(kInputs),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace engine::testing

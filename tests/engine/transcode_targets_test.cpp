// Whole conversions of every readable fixture into each device target,
// checked with ffprobe: the streams and codecs, the picture size, the frame
// rate, the sample rate and channels, and the time each stream covers
// against the input's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/device_targets.h"
#include "tests/engine/stream_probe.h"

namespace engine::testing {
namespace {

// Among them the RealMedia clip (8 kHz audio with coarse time stamps), the
// WMA clip (channels without a layout), the 5.1 clip, 8-bit audio, the
// odd-sized picture and inputs with one kind of stream only.
const char* const kInputs[] = {"clip.avi",         "clip.mpg",        "clip.wmv",       "clip.vob",
                               "clip.3gp",         "clip.mp4",        "clip.rm",        "clip.mov",
                               "clip.mkv",         "clip.flv",        "audio-only.mp3", "video-only.mp4",
                               "pal-720x576.mpg",  "odd-321x241.avi", "surround-5.1.mp4", "pcm-u8.avi",
                               "flash-click.mp4"};

constexpr double kDurationTolerance = 0.2;  // seconds, each stream
constexpr double kInputFrameRate = 25;      // of every fixture

void ExpectVideo(const TStreamProbe* AOutput, const TStreamProbe& AInput, const TDeviceTarget& ATarget) {
  ASSERT_NE(AOutput, nullptr) << "no video stream";
  EXPECT_EQ(AOutput->kind, ATarget.video);
  // Without a size of its own a target keeps the input's, rounded to even
  // where the encoder needs it.
  const int width = ATarget.width ? ATarget.width : AInput.width;
  const int height = ATarget.height ? ATarget.height : AInput.height;
  EXPECT_NEAR(AOutput->width, width, ATarget.width ? 0 : 1);
  EXPECT_NEAR(AOutput->height, height, ATarget.height ? 0 : 1);
  EXPECT_NEAR(AOutput->FrameRate(), kInputFrameRate, 1.0);
  EXPECT_NEAR(AOutput->Duration(), AInput.Duration(), kDurationTolerance) << "video";
}

void ExpectAudio(const TStreamProbe* AOutput, const TStreamProbe& AInput, const TDeviceTarget& ATarget) {
  ASSERT_NE(AOutput, nullptr) << "no audio stream";
  EXPECT_EQ(AOutput->kind, ATarget.audio);
  EXPECT_EQ(AOutput->sample_rate, ATarget.sample_rate);
  EXPECT_EQ(AOutput->channels, ATarget.channels);
  EXPECT_NEAR(AOutput->Duration(), AInput.Duration(), kDurationTolerance) << "audio";
}

class TranscodeTargetsTest : public RunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TranscodeTargetsTest, EveryTargetGetsItsFormatAndTheInputsDuration) {
  const std::string input = GetParam();
  const std::map<int, TStreamProbe> source = ProbeStreams(Fixture(input));
  ASSERT_FALSE(source.empty());
  const TStreamProbe* sourceVideo = StreamOfKind(source, "video");
  const TStreamProbe* sourceAudio = StreamOfKind(source, "audio");
  for (const TDeviceTarget& target : DeviceTargets()) {
    SCOPED_TRACE(input + " -> " + target.name);
    RenewEngine();
    const std::string output = File(std::string(target.name) + "." + target.extension);
    Convert(TargetSteps(Fixture(input), target, output));
    if (HasFatalFailure()) return;
    const std::map<int, TStreamProbe> written = ProbeStreams(output);
    ASSERT_FALSE(written.empty()) << "ffprobe cannot open " << output;
    EXPECT_EQ(written.size(), (sourceVideo ? 1u : 0u) + (sourceAudio ? 1u : 0u));
    if (sourceVideo) ExpectVideo(StreamOfKind(written, "video"), *sourceVideo, target);
    if (sourceAudio) ExpectAudio(StreamOfKind(written, "audio"), *sourceAudio, target);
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

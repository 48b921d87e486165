// The input's size that a profile of size "auto" gives its outputs is the
// size the picture is displayed at: a stream tagged to be shown a quarter
// turn round gives its width and height swapped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "encoder/profile_output_records.h"
#include "media/ff_decoder.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder::testing {
namespace {

using ProfileOutputRecordsTest = EncoderTest;

TEST_F(ProfileOutputRecordsTest, SourceFrameSizeIsTheDisplayedSize) {
  const std::string plain = Out("plain.mp4");
  const std::string make = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x180:rate=25 -t 0.2 -c:v libx264 "
                           "-pix_fmt yuv420p -y '" + plain + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  // The ffmpeg program of this release writes its rotate tag as a turn
  // counter-clockwise: the probe reports the clockwise turn that shows it.
  const struct {
    int tag;
    int rotation;
    const char* size;
  } cases[] = {{0, 0, "320x180"}, {90, 270, "180x320"}, {180, 180, "320x180"}, {270, 90, "180x320"}};
  TFFDecoder probe;
  for (const auto& c : cases) {
    const std::string tagged = Out("tagged" + std::to_string(c.tag) + ".mp4");
    const std::string copy = "ffmpeg -nostdin -v error -i '" + plain + "' -c copy -metadata:s:v:0 rotate=" +
                             std::to_string(c.tag) + " -y '" + tagged + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0) << copy;
    ASSERT_TRUE(probe.LoadFile(tagged)) << tagged;
    EXPECT_EQ(probe.GetFirstVideoStreamInfo().Rotation, c.rotation) << c.tag;
    probe.CloseFile();
    EXPECT_EQ(SourceFrameSize(probe, tagged, "auto"), c.size) << c.tag;
    EXPECT_EQ(SourceFrameSize(probe, tagged, "-1"), c.size) << c.tag;
    EXPECT_EQ(SourceFrameSize(probe, tagged, "640x480"), "640x480") << "a size of its own stays";
  }
}

}  // namespace
}  // namespace encoder::testing

// The hooks an output record asks for reach the component's events on the
// task's thread, with the task's index, and a video hook that asks to stop
// is not called again.

#include <gtest/gtest.h>

#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;

TEST_F(EncoderTest, HooksOfTheRecordReachTheEvents) {
  TCustomEncoder encoder;
  int videoOut = 0, frameIn = 0, audio = 0, wrongTask = 0, videoIn = 0;
  int bitmapWidth = 0, frameWidth = 0, audioChannels = 0;
  encoder.OnVideoOutputHook = [&](TCustomEncoder*, PHookInfo AInfo) {
    ++videoOut;
    wrongTask += AInfo->TaskIndex != 1;
    bitmapWidth = AInfo->Bitmap->Width();
    AInfo->StopHook = true;  // once is enough
  };
  encoder.OnVideoInputHook = [&](TCustomEncoder*, PHookInfo) { ++videoIn; };
  encoder.OnFrameInputHook = [&](TCustomEncoder*, PFrameHookInfo AInfo) {
    ++frameIn;
    wrongTask += AInfo->TaskIndex != 1;
    frameWidth = AInfo->Width;
  };
  encoder.OnAudioHook = [&](TCustomEncoder*, int32_t ATask, int64_t, uint8_t*, int32_t, int32_t, int32_t AChannels,
                            AVSampleFormat) {
    ++audio;
    wrongTask += ATask != 1;
    audioChannels = AChannels;
  };
  ASSERT_EQ(encoder.AddTask(Fixture("clip.avi")), 0);
  ASSERT_TRUE(encoder.SetOutputFile(0, Out("plain.mkv"), "vcodec=mpeg4"));
  ASSERT_EQ(encoder.AddTask(Fixture("clip.mp4")), 1);
  TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.VideoOutputHook = true;
  options.FrameInputHook = true;
  options.AudioHook = true;
  ASSERT_TRUE(encoder.SetOutputFile(1, Out("hooked.mkv"), &options)) << encoder.LastErrMsg();
  encoder.Start(0);
  ASSERT_TRUE(encoder.Terminated());
  EXPECT_TRUE(encoder.Task(1).Finished()) << encoder.Task(1).FatalMessage();
  EXPECT_EQ(videoOut, 1);
  EXPECT_EQ(bitmapWidth, 320);
  EXPECT_EQ(frameIn, 50);  // every decoded picture of the 2 s clip
  EXPECT_EQ(frameWidth, 320);
  EXPECT_GT(audio, 0);
  EXPECT_EQ(audioChannels, 2);
  EXPECT_EQ(videoIn, 0);  // not asked for
  EXPECT_EQ(wrongTask, 0);
}

}  // namespace
}  // namespace encoder

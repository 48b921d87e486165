// Preview events delivered on the main thread, whose handler changes the
// preview settings while the task that raised the event holds the
// process-wide post-hook lock.

#include <gtest/gtest.h>

#include <thread>

#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/platform/watchdog.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;
using testing::WaitUntil;
using platform::testing::TWatchdog;

TEST_F(EncoderTest, APreviewHandlerMayTurnThePreviewOff) {
  TWatchdog watchdog(60);
  TCustomEncoder encoder;
  encoder.SetPreviewBitmap(true);
  int previews = 0;
  int size = 0;
  encoder.OnPreviewBitmap = [&](TCustomEncoder* ASender, const TPreviewInfo& AInfo) {
    ++previews;
    size = AInfo.Bitmap ? AInfo.Bitmap->Width() : 0;
    ASender->SetPreviewBitmap(false);
  };
  bool ended = false;
  encoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) { ended = ended || AInfo.TaskIndex == -1; };
  const int index = encoder.AddTask(Fixture("clip.mp4"));
  ASSERT_EQ(index, 0) << encoder.LastErrMsg();
  ASSERT_TRUE(encoder.SetOutputFile(index, Out("preview.mkv"), "vcodec=mpeg4<CRLF>an="));
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return ended; }));
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(size, 320);
  EXPECT_FALSE(encoder.Task(0).PostHooks().Has(engine::phBitmap));
  EXPECT_TRUE(encoder.Task(0).Finished());
}

// Turning the preview on between runs reaches the tasks already listed.
TEST_F(EncoderTest, PreviewSettingsReachEveryTask) {
  TCustomEncoder encoder;
  ASSERT_EQ(encoder.AddTask(Fixture("clip.mp4")), 0);
  ASSERT_EQ(encoder.AddTask(Fixture("clip.avi")), 1);
  encoder.SetPreviewBitmap(true);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(encoder.Task(i).PostHooks().Has(engine::phBitmap));
  encoder.SetPreviewBitmap(false);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(encoder.Task(i).PostHooks().Empty());
}

}  // namespace
}  // namespace encoder

// The hooks over whole conversions: what the input and output video hooks
// paint reaches the written file, the frame hooks and the preview event see
// every picture, and a frame-hook module paints every picture of a run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/device_targets.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {
namespace {

constexpr int kFrames = 50;  // of the 2 s sync clip at 25 fps

// Fills the columns [AFrom, ATo) of every line of a bitmap with one grey level.
void PaintColumns(platform::Bitmap& ABitmap, int AFrom, int ATo, uint8_t AGrey) {
  const int bytes = ABitmap.BitsPerPixel() / 8;
  for (int y = 0; y < ABitmap.Height(); ++y) {
    std::fill(ABitmap.ScanLine(y) + AFrom * bytes, ABitmap.ScanLine(y) + ATo * bytes, AGrey);
  }
}

class HooksRunTest : public RunTest {};

TEST_F(HooksRunTest, VideoHooksPaintTheWrittenPicturesAndFrameHooksSeeEachOne) {
  std::vector<int32_t> inputFrames;
  std::vector<int32_t> outputFrames;
  int inputVideoCalls = 0;
  int outputVideoCalls = 0;
  int previews = 0;
  // The input hook whitens the whole decoded picture, the output hook
  // blackens the right half of the encoded one.
  Engine().SetOnInputVideoHook([&](TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t, int64_t, bool&, bool&) {
    ++inputVideoCalls;
    PaintColumns(ABitmap, 0, ABitmap.Width(), 255);
  });
  Engine().SetOnOutputVideoHook([&](TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t, int64_t, bool&, bool&) {
    ++outputVideoCalls;
    PaintColumns(ABitmap, ABitmap.Width() / 2, ABitmap.Width(), 0);
  });
  Engine().SetOnInputFrameHook([&](TCustomFFmpeg*, const media::TPicture&, int32_t, int32_t AFrameNumber, int32_t,
                                   int32_t, int64_t) { inputFrames.push_back(AFrameNumber); });
  Engine().SetOnOutputFrameHook([&](TCustomFFmpeg*, const media::TPicture&, int32_t, int32_t AFrameNumber, int32_t,
                                    int32_t, int64_t) { outputFrames.push_back(AFrameNumber); });
  Engine().SetOnPreviewBitmap([&](TCustomFFmpeg*, const platform::Bitmap&, int32_t, int64_t) { ++previews; });
  Engine().SetPreviewInterval(0);
  Engine().SetPostHooks({phBitmap});
  const std::string output = File("hooked.mp4");
  Convert(TargetSteps(Fixture("flash-click.mp4"), DeviceTarget("mp4"), output));
  if (HasFatalFailure()) return;

  EXPECT_EQ(inputVideoCalls, kFrames);
  EXPECT_EQ(outputVideoCalls, kFrames);
  EXPECT_EQ(previews, kFrames);
  ASSERT_EQ(inputFrames.size(), static_cast<size_t>(kFrames));
  ASSERT_EQ(outputFrames.size(), static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(inputFrames[i], i + 1);
    EXPECT_EQ(outputFrames[i], i + 1);
  }
  const std::vector<media::FramePtr> pictures = DecodeVideo(output);
  ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames));
  for (const media::FramePtr& picture : pictures) {
    const int width = picture->width;
    EXPECT_GT(MeanLuma(*picture, 0, width / 2 - 8), 220);  // away from the edge, which the codec blurs
    EXPECT_LT(MeanLuma(*picture, width / 2 + 8, width), 30);
  }
}

TEST_F(HooksRunTest, FrameHookModuleMarksEveryPictureOfTheRun) {
  const std::string output = File("marked.mkv");
  Convert({In(Fixture("flash-click.mp4")), Opt("vhook", std::string(VASK_HOOK_DIR) + "/vask_hook_full.so"),
           Opt("vcodec", "ffv1"), Opt("an", ""), Out(output)});
  if (HasFatalFailure()) return;
  const std::vector<media::FramePtr> pictures = DecodeVideo(output);
  ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames));
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(Luma(*pictures[i], 0, 0), 0xFF) << "picture " << i;  // marked by the module
    if (i != 13 && i != 31 && i != 44) {
      EXPECT_LT(Luma(*pictures[i], 1, 0), 40) << "picture " << i;  // black, as decoded
    }
  }
}

}  // namespace
}  // namespace engine::testing

// The system's own picture filters in whole conversions: a filter text that
// names them converts like one chain, the pictures differ from those of the
// same text without them exactly as the filters' arithmetic says, pictures a
// library filter holds back pass the native stages at the end, and a text
// they cannot stand in fails the task.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/filters/native_filter_registry.h"
#include "tests/engine/run_test_support.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {
namespace {

class NativeFiltersRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    media::NativeFilters().Register(media::NativeEqFilter());
    media::NativeFilters().Register(media::NativeHueFilter());
  }

  // The clip converted losslessly through the filter text AText.
  std::vector<media::FramePtr> Filtered(const std::string& AName, const std::string& AText) {
    RenewEngine();
    const std::string output = File(AName);
    Convert({In(Fixture("clip.mp4")), Opt("vf", AText), Opt("vcodec", "ffv1"), Opt("an", ""), Out(output)});
    return DecodeVideo(output);
  }
};

uint8_t DoubleContrast(uint8_t AY) { return static_cast<uint8_t>(std::clamp(AY * 2 - 129, 0, 255)); }

TEST_F(NativeFiltersRunTest, EqualiserInAChainChangesEveryLumaSampleAndNothingElse) {
  const std::vector<media::FramePtr> plain = Filtered("plain.mkv", "scale=160:120,hflip");
  const std::vector<media::FramePtr> filtered = Filtered("eq.mkv", "scale=160:120,nativeeq=0:100,hflip");
  if (HasFatalFailure()) return;
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(filtered.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    const AVFrame& a = *plain[i];
    const AVFrame& b = *filtered[i];
    ASSERT_EQ(b.width, 160);
    ASSERT_EQ(b.height, 120);
    ASSERT_EQ(b.format, a.format);
    int changed = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        const uint8_t before = a.data[0][y * a.linesize[0] + x];
        ASSERT_EQ(b.data[0][y * b.linesize[0] + x], DoubleContrast(before)) << "picture " << i << " at " << x << "," << y;
        changed += DoubleContrast(before) != before;
      }
    }
    EXPECT_GT(changed, 0);
    for (int plane = 1; plane < 3; ++plane) {
      for (int y = 0; y < 60; ++y) {
        ASSERT_TRUE(std::equal(a.data[plane] + y * a.linesize[plane], a.data[plane] + y * a.linesize[plane] + 80,
                               b.data[plane] + y * b.linesize[plane]))
            << "picture " << i << " plane " << plane << " row " << y;
      }
    }
  }
}

// "reverse" gives every picture only at the end of its input: the end
// reaches the stages behind it, which pass the pictures on.
TEST_F(NativeFiltersRunTest, PicturesHeldBackBeforeANativeFilterAreEncodedAtTheEnd) {
  const std::vector<media::FramePtr> pictures = Filtered("reversed.mkv", "reverse,nativehue=0:-100,hflip");
  if (HasFatalFailure()) return;
  ASSERT_EQ(pictures.size(), 50u);
  for (const media::FramePtr& picture : pictures) {
    EXPECT_EQ(picture->data[1][0], 128);
    EXPECT_EQ(picture->data[2][picture->linesize[2] + 3], 128);
  }
}

}  // namespace
}  // namespace engine::testing

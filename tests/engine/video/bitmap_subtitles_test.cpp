// Bitmap subtitles burned in: which subtitle shows when (DVD's own end,
// PGS's open end closed by the next or by an empty subtitle, a packet's
// duration, a stop), and how one is drawn (placed and scaled onto the
// picture, its palette in the picture's matrix and range, blended by alpha).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "engine/video/bitmap_blend.h"
#include "engine/video/bitmap_subtitles.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/media/media_libraries.h"

namespace engine::testing {
namespace {

using media::ff::avutil;

// kOpen stands for a subtitle with no end of its own: the cases below expect it to stay shown
// until a later subtitle, an empty subtitle or its packet's duration ends it.
constexpr uint32_t kOpen = UINT32_MAX;

// A subtitle of ARects rectangles of AW x AH pixels at AX, AY, all of
// palette colour 1 = AArgb; ATag in its pts tells it apart.
media::SubtitlePtr Subtitle(int64_t ATag, uint32_t AStart, uint32_t AEnd, unsigned ARects = 1, uint32_t AArgb = 0,
                            int AX = 0, int AY = 0, int AW = 1, int AH = 1) {
  media::SubtitlePtr subtitle = media::MakeSubtitle();
  subtitle->pts = ATag;
  subtitle->start_display_time = AStart;
  subtitle->end_display_time = AEnd;
  // With no rectangles this is the empty subtitle that the timing cases use to end an open
  // subtitle.
  if (ARects == 0) return subtitle;
  subtitle->rects = static_cast<AVSubtitleRect**>(avutil.av_mallocz(sizeof(AVSubtitleRect*) * ARects));
  subtitle->num_rects = ARects;
  for (unsigned i = 0; i < ARects; ++i) {
    subtitle->rects[i] = static_cast<AVSubtitleRect*>(avutil.av_mallocz(sizeof(AVSubtitleRect)));
    AVSubtitleRect& rect = *subtitle->rects[i];
    rect = {};
    rect.type = SUBTITLE_BITMAP;
    rect.x = AX;
    rect.y = AY;
    rect.w = AW;
    rect.h = AH;
    rect.nb_colors = 4;
    // The stride equals the width, so the rows are packed; the drawability test later narrows it
    // below the width.
    rect.linesize[0] = AW;
    rect.data[0] = static_cast<uint8_t*>(avutil.av_malloc(static_cast<size_t>(AW * AH)));
    // Every pixel takes palette index 1, so the whole rectangle is drawn in AArgb.
    std::memset(rect.data[0], 1, static_cast<size_t>(AW * AH));
    rect.data[1] = static_cast<uint8_t*>(avutil.av_mallocz(AVPALETTE_SIZE));
    // The palette in data[1] is read as 32-bit ARGB words, and only entry 1 is set.
    reinterpret_cast<uint32_t*>(rect.data[1])[1] = AArgb;
  }
  return subtitle;
}

// One subtitle handed to the list: its tag, its packet's time, and its start and end as offsets
// from that time, all in milliseconds.
struct TAdd {
  int64_t tag;
  int64_t packetMs;
  uint32_t startMs;
  uint32_t endMs;      // kOpen: none
  int64_t durationMs;  // of the packet; 0: none
  // Zero rectangles makes the empty subtitle.
  unsigned rects = 1;
};

struct TAsk {
  int64_t atMs;
  int64_t tag;  // -1: none shown
};

struct TTimingCase {
  const char* name;
  std::vector<TAdd> adds;
  int64_t stopMs;  // -1: not stopped
  std::vector<TAsk> asks;
};

void PrintTo(const TTimingCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class BitmapTimingTest : public media::testing::MediaLibrariesTest,
                         public ::testing::WithParamInterface<TTimingCase> {};

TEST_P(BitmapTimingTest, TheSubtitleShownAtEachTime) {
  const TTimingCase& c = GetParam();
  TBitmapSubtitles subtitles;
  const auto add = [&](const TAdd& AAdd) {
    media::SubtitlePtr subtitle = Subtitle(AAdd.tag, AAdd.startMs, AAdd.endMs, AAdd.rects);
    // Milliseconds are multiplied by 1000 into the microseconds that ShownTimes, Stop and At take
    // here; for example, DelayedStart's packet at 500 ms with a start of 100 is shown from 600 ms.
    const TShownTimes times = ShownTimes(*subtitle, AAdd.packetMs * 1000, AAdd.durationMs * 1000);
    subtitles.Add(std::move(subtitle), times, 0, 0);
  };
  for (const TAdd& a : c.adds) add(a);
  if (c.stopMs >= 0) {
    subtitles.Stop(c.stopMs * 1000);
    // Tag 99 is added 10 ms after the stop with an end of 500, and no ask expects it, so a
    // subtitle added after Stop must never be shown.
    add({99, c.stopMs + 10, 0, 500, 0});  // taken no more
  }
  for (const TAsk& ask : c.asks) {
    const TShownSubtitle* shown = subtitles.At(ask.atMs * 1000);
    // The tag rides in pts, so the shown subtitle is identified by it, and -1 stands for a null
    // result from At.
    EXPECT_EQ(shown ? shown->subtitle->pts : -1, ask.tag) << "at " << ask.atMs << " ms";
  }
}

// Traced cases: in OwnEnd, packet 500 plus end 500 is shown over [500, 1000). In
// OwnEndCutByTheNext, the first would last to 2500, but the second at 800 ends at 1100 and nothing
// shows at 2000, so the cut subtitle never comes back. In OpenEndTakenFromThePacket, 500 plus a
// 300 ms duration hides it at 800. In Stopped, the stop at 700 hides the first and the second at
// 800 is never shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapTimingTest,
    ::testing::Values(
        TTimingCase{"OwnEnd", {{1, 500, 0, 500, 0}}, -1, {{499, -1}, {500, 1}, {999, 1}, {1000, -1}}},
        TTimingCase{"DelayedStart", {{1, 500, 100, 400, 0}}, -1, {{599, -1}, {600, 1}, {899, 1}, {900, -1}}},
        TTimingCase{"OpenEndClosedByAnEmptySubtitle",
                    {{1, 500, 0, kOpen, 0}, {2, 1200, 0, kOpen, 0, 0}},
                    -1,
                    {{1199, 1}, {1200, -1}, {60000, -1}}},
        TTimingCase{"OpenEndClosedByTheNext",
                    {{1, 500, 0, kOpen, 0}, {2, 800, 0, kOpen, 0}},
                    -1,
                    {{700, 1}, {800, 2}, {60000, 2}}},
        TTimingCase{"OwnEndCutByTheNext",
                    {{1, 500, 0, 2000, 0}, {2, 800, 0, 300, 0}},
                    -1,
                    {{799, 1}, {800, 2}, {1099, 2}, {1100, -1}, {2000, -1}}},
        TTimingCase{"OpenEndTakenFromThePacket", {{1, 500, 0, kOpen, 300}}, -1, {{799, 1}, {800, -1}}},
        TTimingCase{"Stopped", {{1, 500, 0, 1000, 0}, {2, 800, 0, 500, 0}}, 700,
                    {{600, 1}, {699, 1}, {700, -1}, {900, -1}, {1000, -1}}}),
    [](const ::testing::TestParamInfo<TTimingCase>& AInfo) { return std::string(AInfo.param.name); });

// A drawable rectangle gives no reason, and each undrawable one below gives some text: a zero
// width, a stride of 2 under a width of 4, and no colours.
TEST_F(BitmapTimingTest, RectanglesThatCannotBeDrawnAreNamed) {
  media::SubtitlePtr subtitle = Subtitle(1, 0, 500, 1, 0xFFFFFFFF, 0, 0, 4, 4);
  EXPECT_EQ(UndrawableReason(*subtitle), "");
  subtitle->rects[0]->w = 0;
  EXPECT_NE(UndrawableReason(*subtitle), "");
  subtitle->rects[0]->w = 4;
  subtitle->rects[0]->linesize[0] = 2;
  EXPECT_NE(UndrawableReason(*subtitle), "");
  subtitle->rects[0]->linesize[0] = 4;
  subtitle->rects[0]->nb_colors = 0;
  EXPECT_NE(UndrawableReason(*subtitle), "");
}

// A grey picture of AWidth x AHeight (AFormat, planar 8 bits).
media::FramePtr Picture(int AWidth, int AHeight, AVPixelFormat AFormat, AVColorSpace ASpace, AVColorRange ARange) {
  media::FramePtr picture = media::MakeFrame();
  picture->width = AWidth;
  picture->height = AHeight;
  picture->format = AFormat;
  picture->colorspace = ASpace;
  picture->color_range = ARange;
  EXPECT_GE(avutil.av_frame_get_buffer(picture.get(), 0), 0);
  for (int p = 0; p < 3; ++p) {
    // A 4:2:0 chroma plane has half the luma rows rounded up (288 gives 144), while 4:4:4 keeps
    // the full height.
    const int rows = p == 0 ? AHeight : (AFormat == AV_PIX_FMT_YUV420P ? (AHeight + 1) / 2 : AHeight);
    // Whole strides are filled, padding included, with 128: mid-grey luma and neutral chroma.
    std::memset(picture->data[p], 128, static_cast<size_t>(picture->linesize[p]) * rows);
  }
  return picture;
}

struct TColourCase {
  const char* name;
  int height;
  AVColorSpace space;
  AVColorRange range;
  uint32_t argb;
  // These are the expected samples at the picture's top-left corner, which the rectangle covers.
  int y, u, v;  // expected where it is drawn
};

void PrintTo(const TColourCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class BitmapColourTest : public media::testing::MediaLibrariesTest,
                         public ::testing::WithParamInterface<TColourCase> {};

TEST_P(BitmapColourTest, ThePaletteTakesThePicturesMatrixAndRange) {
  const TColourCase& c = GetParam();
  // With 4:4:4 and a canvas the size of the picture there is no scaling or subsampling, so sample
  // 0 of every plane lies under the 8x8 rectangle.
  media::FramePtr picture = Picture(64, c.height, AV_PIX_FMT_YUV444P, c.space, c.range);
  BlendSubtitle(*picture, *Subtitle(1, 0, 500, 1, c.argb, 0, 0, 8, 8), 64, c.height);
  EXPECT_NEAR(picture->data[0][0], c.y, 1);
  EXPECT_NEAR(picture->data[1][0], c.u, 1);
  EXPECT_NEAR(picture->data[2][0], c.v, 1);
  // Column 8 is the first one past the 8-pixel-wide rectangle.
  EXPECT_EQ(picture->data[0][8], 128) << "beside the rectangle";
}

// White is 235 in limited range and 255 in full range. With no matrix tagged, the 48-row picture
// gets BT.601 red (81, 90, 240) and the 720-row one gets BT.709 red (63, 102, 240), the same as
// when BT.709 is tagged. Alpha 0x80 blends 128 + (235 - 128) * 128 / 255 ≈ 182, and alpha 0 leaves
// the grey.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapColourTest,
    ::testing::Values(TColourCase{"WhiteLimited", 48, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 0xFFFFFFFF, 235, 128, 128},
                      TColourCase{"WhiteFull", 48, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, 0xFFFFFFFF, 255, 128, 128},
                      TColourCase{"RedBt601", 48, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 0xFFFF0000, 81, 90, 240},
                      TColourCase{"RedBt709ByHeight", 720, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 0xFFFF0000, 63, 102,
                                  240},
                      TColourCase{"RedBt709Tagged", 48, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0xFFFF0000, 63, 102, 240},
                      TColourCase{"HalfAlphaWhite", 48, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 0x80FFFFFF, 182, 128,
                                  128},
                      TColourCase{"Transparent", 48, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 0x00FFFFFF, 128, 128,
                                  128}),
    [](const ::testing::TestParamInfo<TColourCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(BitmapColourTest, TheCanvasIsScaledOntoThePictureAndCutAtItsEdges) {
  // A 720x576 canvas on a 360x288 picture (4:2:0): the rectangle at
  // 100,200 of 200x100 covers 50,100 to 150,150; one running off the
  // bottom right corner is cut there.
  media::FramePtr picture = Picture(360, 288, AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG);
  // The scale is 360 / 720 = 0.5, so x 100 + 200 maps to columns 50..149 and y 200 + 100 maps to
  // rows 100..149.
  BlendSubtitle(*picture, *Subtitle(1, 0, 500, 1, 0xFFFFFFFF, 100, 200, 200, 100), 720, 576);
  // On the canvas this reaches 800, 660, which is 350..399 by 280..329 on the picture, so only
  // columns 350..359 and rows 280..287 remain.
  BlendSubtitle(*picture, *Subtitle(2, 0, 500, 1, 0xFFFFFFFF, 700, 560, 100, 100), 720, 576);
  const auto luma = [&](int x, int y) { return picture->data[0][y * picture->linesize[0] + x]; };
  EXPECT_EQ(luma(50, 100), 235);
  EXPECT_EQ(luma(149, 149), 235);
  EXPECT_EQ(luma(49, 100), 128);
  EXPECT_EQ(luma(150, 120), 128);
  EXPECT_EQ(luma(100, 99), 128);
  EXPECT_EQ(luma(100, 150), 128);
  EXPECT_EQ(luma(359, 287), 235);
  // The point 349, 279 lies just left of and above the cut corner, which starts at 350, 280.
  EXPECT_EQ(luma(349, 279), 128);
  // Chroma sample 40, 60 covers luma 80..81 by 120..121, inside the first rectangle; white carries
  // neutral chroma.
  EXPECT_EQ(picture->data[1][60 * picture->linesize[1] + 40], 128) << "white leaves the chroma grey";
}

}  // namespace
}  // namespace engine::testing

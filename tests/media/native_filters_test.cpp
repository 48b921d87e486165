// The system's own picture filters on small synthetic pictures: the exact
// arithmetic of "nativehue" and "nativeeq", their arguments, bound values
// and log lines, the geometry and direction of "rotate", and the registry.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/filters/adjust_filter.h"
#include "media/filters/bound_values.h"
#include "media/filters/native_filter_registry.h"
#include "tests/media/media_libraries.h"

namespace media::testing {
namespace {

using TShade = std::function<uint8_t(int AX, int AY)>;

// Samples that cover the whole range, different in every plane.
uint8_t LumaShade(int AX, int AY) { return static_cast<uint8_t>((AX * 7 + AY * 13) % 256); }
// Different multipliers keep the planes different from one another.
uint8_t UShade(int AX, int AY) { return static_cast<uint8_t>((AX * 11 + AY * 3) % 256); }
uint8_t VShade(int AX, int AY) { return static_cast<uint8_t>((AX * 5 + AY * 17 + 40) % 256); }

// Chroma size rounded up by negating around an arithmetic shift: for 33 and shift 1, -33 >> 1 is
// -17, giving 17.
int ChromaSize(int ASize, int AShift) { return -((-ASize) >> AShift); }

// Fills only the visible samples of the three planes; rows are reached through linesize, since
// buffers may be padded. EXPECT is used because an ASSERT cannot return from a function that
// returns a value.
FramePtr MakePicture(int AWidth, int AHeight, AVPixelFormat AFormat, const std::array<TShade, 3>& AShades) {
  FramePtr picture = MakeFrame();
  picture->width = AWidth;
  picture->height = AHeight;
  picture->format = AFormat;
  EXPECT_GE(ff::avutil.av_frame_get_buffer(picture.get(), 0), 0);
  int hshift = 0, vshift = 0;
  // Gives the chroma shifts for the format, such as 1 and 1 for YUV420P.
  ff::avutil.av_pix_fmt_get_chroma_sub_sample(AFormat, &hshift, &vshift);
  for (int plane = 0; plane < 3; ++plane) {
    const int width = plane ? ChromaSize(AWidth, hshift) : AWidth;
    const int height = plane ? ChromaSize(AHeight, vshift) : AHeight;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) picture->data[plane][y * picture->linesize[plane] + x] = AShades[plane](x, y);
    }
  }
  return picture;
}

FramePtr ShadedPicture(int AWidth, int AHeight, AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
  return MakePicture(AWidth, AHeight, AFormat, {LumaShade, UShade, VShade});
}

uint8_t Sample(const AVFrame& APicture, int APlane, int AX, int AY) {
  // Rows are addressed through linesize, not width, because of row padding.
  return APicture.data[APlane][AY * APicture.linesize[APlane] + AX];
}

// Clamps computed expectations to the 8-bit range 0 to 255.
uint8_t Clip(int AValue) { return static_cast<uint8_t>(std::clamp(AValue, 0, 255)); }

// A filter made from ARecord, started with AArgs and configured for
// pictures of this size and format.
std::unique_ptr<TNativeFilter> StartedFilter(const TNativeFilterRecord& ARecord, const std::string& AArgs, int AWidth,
                                             int AHeight, AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
  // Init and Configure must both return 0; the output geometry is ignored here.
  std::unique_ptr<TNativeFilter> filter = ARecord.create();
  EXPECT_EQ(filter->Init(AArgs), 0) << AArgs;
  TPictureGeometry output;
  // The {1, 1} is the input's sample aspect ratio.
  EXPECT_EQ(filter->Configure({AWidth, AHeight, AFormat, {1, 1}}, output), 0);
  return filter;
}

class NativeFilterTest : public MediaLibrariesTest {
 protected:
  // Libraries are loaded first. Leftover fragments are cleared, and the level is lowered to
  // llDebug so the filters' debug summary lines reach the recorder.
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    ClearLibraryLogState();
    log_.Logger().SetLogLevel(llDebug);
  }

  // The filters' lines logged since the last call, without their prefix
  // ("[nativehue @ 0x...]"), and the logger's notices of repeats.
  std::vector<std::string> Lines() {
    // For example "[nativehue @ 0x1234]hue:0, saturation:0" becomes "hue:0, saturation:0"; all
    // lines other than prefixed ones and repeat notices are dropped.
    std::vector<std::string> texts;
    for (const auto& line : log_.Take()) {
      const size_t prefix = line.text.find(" @ 0x");
      const size_t end = line.text.find(']');
      if (line.text.starts_with("[") && prefix != std::string::npos && end != std::string::npos) {
        texts.push_back(line.text.substr(end + 1));
      } else if (line.text.starts_with("    Last message repeated")) {
        texts.push_back(line.text);
      }
    }
    return texts;
  }

  RecordingLogger log_;
};

// --- nativehue and nativeeq: the arithmetic ---

// What a sample of each plane becomes, from the samples at its place.
struct TExpected {
  // Luma depends only on Y, while each chroma result gets both chroma samples because a hue turn
  // mixes U and V.
  std::function<uint8_t(uint8_t AY)> luma;
  std::function<uint8_t(uint8_t AU, uint8_t AV)> u, v;
};

struct TAdjustCase {
  const char* name;
  const TNativeFilterRecord& (*record)();
  const char* args;
  int width, height;
  AVPixelFormat format;
  TExpected expected;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TAdjustCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

uint8_t Same(uint8_t AValue) { return AValue; }
uint8_t SameU(uint8_t AU, uint8_t) { return AU; }
uint8_t SameV(uint8_t, uint8_t AV) { return AV; }
// 128 is neutral chroma, which is what saturation -100 produces.
uint8_t Grey(uint8_t, uint8_t) { return 128; }
// A quarter turn: (u, v) becomes (-v, u).
uint8_t QuarterU(uint8_t, uint8_t AV) { return Clip(128 - (AV - 128)); }
// For u 200, v 100: QuarterU gives 128 - (100 - 128) = 156, and QuarterV gives 128 + (200 - 128) =
// 200.
uint8_t QuarterV(uint8_t AU, uint8_t) { return Clip(128 + (AU - 128)); }
// Contrast 100, brightness 0: Cf 131072, Bf -129.
uint8_t DoubleContrast(uint8_t AY) { return Clip(AY * 2 - 129); }
// Brightness 40, contrast -50: Cf 32768, Bf 357 - 128 - 64.
uint8_t DimAndBright(uint8_t AY) { return Clip(AY / 2 + 165); }

class AdjustFilterTest : public NativeFilterTest, public ::testing::WithParamInterface<TAdjustCase> {};

TEST_P(AdjustFilterTest, ChangesEverySampleAsItsArithmeticSays) {
  const TAdjustCase& c = GetParam();
  const std::unique_ptr<TNativeFilter> filter = StartedFilter(c.record(), c.args, c.width, c.height, c.format);
  FramePtr source = ShadedPicture(c.width, c.height, c.format);
  FramePtr picture = MakeFrame();
  // The frame only references the source's buffers, and the check below expects the filter to
  // write elsewhere than that shared buffer.
  ff::avutil.av_frame_ref(picture.get(), source.get());
  ASSERT_EQ(filter->Filter(*picture), 0);
  // The source's own buffer was shared, so it stays as it was.
  EXPECT_EQ(Sample(*source, 0, 3, 1), LumaShade(3, 1));
  int hshift = 0, vshift = 0;
  ff::avutil.av_pix_fmt_get_chroma_sub_sample(c.format, &hshift, &vshift);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      // ASSERT stops at the first wrong sample instead of reporting thousands.
      ASSERT_EQ(Sample(*picture, 0, x, y), c.expected.luma(LumaShade(x, y))) << x << "," << y;
    }
  }
  // Rounded-up chroma sizes check the last row and column of odd pictures such as 33×17.
  for (int y = 0; y < ChromaSize(c.height, vshift); ++y) {
    for (int x = 0; x < ChromaSize(c.width, hshift); ++x) {
      const uint8_t u = UShade(x, y), v = VShade(x, y);
      ASSERT_EQ(Sample(*picture, 1, x, y), c.expected.u(u, v)) << x << "," << y;
      ASSERT_EQ(Sample(*picture, 2, x, y), c.expected.v(u, v)) << x << "," << y;
    }
  }
}

// Hue "50" alone leaves saturation at its default, and the 444, 410 and 422 formats and the odd
// sizes vary the chroma layout. Case names become test names, so they keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustFilterTest,
    ::testing::Values(
        TAdjustCase{"hue_0_saturation_0_unchanged", &NativeHueFilter, "0:0", 32, 16, AV_PIX_FMT_YUV420P,
                    {Same, SameU, SameV}},
        TAdjustCase{"saturation_minus_100_grey", &NativeHueFilter, "0:-100", 32, 16, AV_PIX_FMT_YUV420P,
                    {Same, Grey, Grey}},
        TAdjustCase{"grey_to_the_last_row_of_an_odd_picture", &NativeHueFilter, "0:-100", 33, 17,
                    AV_PIX_FMT_YUV420P, {Same, Grey, Grey}},
        TAdjustCase{"hue_50_quarter_turn", &NativeHueFilter, "50", 32, 16, AV_PIX_FMT_YUV420P,
                    {Same, QuarterU, QuarterV}},
        TAdjustCase{"hue_50_on_yuv444p", &NativeHueFilter, "50:0", 24, 8, AV_PIX_FMT_YUV444P,
                    {Same, QuarterU, QuarterV}},
        TAdjustCase{"hue_50_on_yuv410p", &NativeHueFilter, "50:0", 24, 8, AV_PIX_FMT_YUV410P,
                    {Same, QuarterU, QuarterV}},
        TAdjustCase{"brightness_0_contrast_0_unchanged", &NativeEqFilter, "0:0", 32, 16, AV_PIX_FMT_YUV420P,
                    {Same, SameU, SameV}},
        TAdjustCase{"contrast_100", &NativeEqFilter, "0:100", 32, 16, AV_PIX_FMT_YUV420P,
                    {DoubleContrast, SameU, SameV}},
        TAdjustCase{"brightness_40_contrast_minus_50", &NativeEqFilter, "40:-50", 33, 17, AV_PIX_FMT_YUVJ422P,
                    {DimAndBright, SameU, SameV}}),
    [](const ::testing::TestParamInfo<TAdjustCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(NativeFilterTest, ContrastMapsTheNamedSamples) {
  // Contrast 100: 128 becomes 128 × 2 - 129 = 127, 200 becomes 271 and clips to 255, and 50
  // becomes -29 and clips to 0.
  const std::unique_ptr<TNativeFilter> filter = StartedFilter(NativeEqFilter(), "0:100", 3, 2);
  const uint8_t samples[] = {128, 200, 50};
  FramePtr picture = MakePicture(3, 2, AV_PIX_FMT_YUV420P,
                                 {[&](int AX, int) { return samples[AX]; }, UShade, VShade});
  ASSERT_EQ(filter->Filter(*picture), 0);
  EXPECT_EQ(Sample(*picture, 0, 0, 0), 127);
  EXPECT_EQ(Sample(*picture, 0, 1, 0), 255);
  EXPECT_EQ(Sample(*picture, 0, 2, 0), 0);
}

TEST_F(NativeFilterTest, TakesPlanarYuvOnly) {
  for (const TNativeFilterRecord* record : {&NativeHueFilter(), &NativeEqFilter(), &RotateFilter()}) {
    std::unique_ptr<TNativeFilter> filter = record->create();
    ASSERT_EQ(filter->Init(""), 0);
    TPictureGeometry output;
    // Packed RGB24 and semi-planar NV12 are refused with a negative result, while YUVJ440P, which
    // halves only vertically, is accepted.
    EXPECT_LT(filter->Configure({16, 16, AV_PIX_FMT_RGB24, {1, 1}}, output), 0) << record->name;
    EXPECT_LT(filter->Configure({16, 16, AV_PIX_FMT_NV12, {1, 1}}, output), 0) << record->name;
    EXPECT_EQ(filter->Configure({16, 16, AV_PIX_FMT_YUVJ440P, {1, 1}}, output), 0) << record->name;
  }
}

// --- arguments, bound values and log lines ---

TEST_F(NativeFilterTest, StartLogsClampedValuesAndTheDebugLine) {
  // Spaces around fields are allowed, empty fields stay 0, and an out-of-range value is forced
  // into -100 to 100 with a warning before the summary line.
  const struct {
    const TNativeFilterRecord& (*record)();
    const char* args;
    std::vector<std::string> lines;
  } kCases[] = {
      {&NativeHueFilter, " 20 : 30 ", {"hue:20, saturation:30"}},
      {&NativeHueFilter, "", {"hue:0, saturation:0"}},
      {&NativeHueFilter, ":-7:0:0", {"hue:0, saturation:-7"}},
      {&NativeHueFilter, "150:-300",
       {"Invalid hue value 150, force to 100", "Invalid saturation value -300, force to -100",
        "hue:100, saturation:-100"}},
      {&NativeEqFilter, "-101:101",
       {"Invalid brightness value -101, force to -100", "Invalid contrast value 101, force to 100",
        "brightness:-100, contrast:100"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    std::unique_ptr<TNativeFilter> filter = c.record().create();
    EXPECT_EQ(filter->Init(c.args), 0);
    // Lines drains the recorder, so each case compares only its own lines.
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(NativeFilterTest, ABadFieldOrAnUnknownHandleFailsTheStart) {
  const int64_t known = RegisterBoundValue();
  // Registered and then removed, so its number was once a valid handle but is not one now.
  const int64_t forgotten = RegisterBoundValue();
  ASSERT_TRUE(UnregisterBoundValue(forgotten));
  // Fields must be decimal integers, so "1.5" and "0x10" fail; from the third field on, each must
  // be a registered handle, which -3 is not.
  const struct {
    std::string args;
    std::string reason;
  } kCases[] = {
      {"abc", "'abc' is not a valid integer value"},
      {"1:2x", "'2x' is not a valid integer value"},
      {"1.5", "'1.5' is not a valid integer value"},
      {"0:0:" + std::to_string(forgotten), "'" + std::to_string(forgotten) + "' is not a registered value handle"},
      {"0:0:" + std::to_string(known) + ":-3", "'-3' is not a registered value handle"},
      {"0:0:0x10", "'0x10' is not a valid integer value"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    for (const TNativeFilterRecord* record : {&NativeHueFilter(), &NativeEqFilter()}) {
      std::unique_ptr<TNativeFilter> filter = record->create();
      EXPECT_LT(filter->Init(c.args), 0);
      EXPECT_EQ(Lines(), std::vector<std::string>{"failed to parsing parameters: " + c.reason});
    }
  }
  // Rotate parses its single field the same way and logs the same kind of line.
  std::unique_ptr<TNativeFilter> rotate = RotateFilter().create();
  EXPECT_LT(rotate->Init("ninety"), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{"failed to parsing parameters: 'ninety' is not a valid integer value"});
  UnregisterBoundValue(known);
}

TEST_F(NativeFilterTest, AnOutOfRangeBoundValueIsForcedOnEverySlice) {
  // Registered with an out-of-range 150, which the start forces to 100 and writes back.
  const int64_t hue = RegisterBoundValue(150);
  const std::unique_ptr<TNativeFilter> filter =
      StartedFilter(NativeHueFilter(), "0:0:" + std::to_string(hue), 16, 8);
  int32_t value = 0;
  ASSERT_TRUE(GetBoundValue(hue, value));
  EXPECT_EQ(value, 100);  // written back
  FramePtr picture = ShadedPicture(16, 8);
  // Each of the three calls forces and logs 150 again; the summary line appears again only once
  // the applied value changes to 20, as the expected lines show.
  for (int i = 0; i < 3; ++i) {
    SetBoundValue(hue, 150);
    ASSERT_EQ(filter->Filter(*picture), 0);
  }
  SetBoundValue(hue, 20);
  ASSERT_EQ(filter->Filter(*picture), 0);
  // Identical lines in a row are collapsed by the logger.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Invalid hue value 150, force to 100", "hue:100, saturation:0",
                                               "Invalid hue value 150, force to 100",
                                               "    Last message repeated 2 times", "hue:20, saturation:0"}));
  UnregisterBoundValue(hue);
}

TEST_F(NativeFilterTest, ABoundValueChangedBetweenPicturesAppliesToTheNext) {
  const int64_t saturation = RegisterBoundValue(0);
  const int64_t contrast = RegisterBoundValue(0);
  // The first field's value goes to the filter's own slot; the handle rules.
  const std::unique_ptr<TNativeFilter> hue =
      StartedFilter(NativeHueFilter(), "0:60:0:" + std::to_string(saturation), 16, 8);
  const std::unique_ptr<TNativeFilter> eq =
      StartedFilter(NativeEqFilter(), "0:0:0:" + std::to_string(contrast), 16, 8);
  FramePtr first = ShadedPicture(16, 8);
  ASSERT_EQ(hue->Filter(*first), 0);
  ASSERT_EQ(eq->Filter(*first), 0);
  EXPECT_EQ(Sample(*first, 0, 5, 3), LumaShade(5, 3));
  EXPECT_EQ(Sample(*first, 1, 5, 3), UShade(5, 3));

  // New values set between pictures: the second picture gets contrast 100 and saturation -100,
  // which turns its chroma grey.
  SetBoundValue(saturation, -100);
  SetBoundValue(contrast, 100);
  FramePtr second = ShadedPicture(16, 8);
  ASSERT_EQ(hue->Filter(*second), 0);
  ASSERT_EQ(eq->Filter(*second), 0);
  EXPECT_EQ(Sample(*second, 0, 5, 3), DoubleContrast(LumaShade(5, 3)));
  EXPECT_EQ(Sample(*second, 1, 5, 3), 128);
  EXPECT_EQ(Sample(*second, 2, 5, 3), 128);
  // Unregistering leaves the running filter its value.
  UnregisterBoundValue(saturation);
  UnregisterBoundValue(contrast);
  FramePtr third = ShadedPicture(16, 8);
  ASSERT_EQ(hue->Filter(*third), 0);
  // After the handle is unregistered, the filter still applies saturation -100.
  EXPECT_EQ(Sample(*third, 1, 5, 3), 128);
}

TEST_F(NativeFilterTest, SlicesOfOnePictureReadTheValueEachTime) {
  const int64_t saturation = RegisterBoundValue(-100);
  auto filter = StartedFilter(NativeHueFilter(), "0:0:0:" + std::to_string(saturation), 16, 8);
  // A reference dynamic_cast throws std::bad_cast if the filter is not a TAdjustFilter.
  auto& adjust = dynamic_cast<TAdjustFilter&>(*filter);
  FramePtr picture = ShadedPicture(16, 8);
  adjust.Slice(*picture, 0, 4);  // chroma rows 0 and 1
  SetBoundValue(saturation, 0);
  adjust.Slice(*picture, 4, 4);  // chroma rows 2 and 3
  // Row 1 was done while saturation was -100, so it is grey; row 2 came after the change to 0, so
  // it is unchanged.
  EXPECT_EQ(Sample(*picture, 1, 3, 1), 128);
  EXPECT_EQ(Sample(*picture, 1, 3, 2), UShade(3, 2));
  UnregisterBoundValue(saturation);
}

// --- rotate ---

struct TRotateSize {
  // The turn angle as text, in degrees.
  const char* args;
  int width, height;  // of the input
  int outWidth, outHeight;
};

TEST_F(NativeFilterTest, RotateGivesTheTurnedPicturesSize) {
  // A turn by other than a right angle gives a square of floor((w + h) × √0.5): for 320×240 that
  // is floor(395.98) = 395; the empty text turns like " 45 ".
  const int box = static_cast<int>(std::floor((320 + 240) * std::sqrt(0.5)));
  const TRotateSize kCases[] = {
      {"90", 320, 240, 240, 320}, {"0", 320, 240, 320, 240},   {"180", 320, 240, 320, 240},
      {"-90", 320, 240, 240, 320}, {"", 320, 240, box, box},    {" 45 ", 320, 240, box, box},
      {"270", 33, 17, 17, 33},
  };
  // The lookup claims the library has no filter of that name, so this registry accepts "rotate".
  TNativeFilterRegistry registry([](const char*) { return TLibraryFilterName::kAbsent; });
  ASSERT_TRUE(registry.Register(RotateFilter()));
  const TNativeFilterRecord* record = registry.Find("rotate");
  ASSERT_NE(record, nullptr);
  for (const TRotateSize& c : kCases) {
    SCOPED_TRACE(c.args);
    std::unique_ptr<TNativeFilter> filter = record->create();
    ASSERT_EQ(filter->Init(c.args), 0);
    TPictureGeometry output;
    ASSERT_EQ(filter->Configure({c.width, c.height, AV_PIX_FMT_YUV420P, {4, 3}}, output), 0);
    EXPECT_EQ(output.width, c.outWidth);
    EXPECT_EQ(output.height, c.outHeight);
    FramePtr picture = ShadedPicture(c.width, c.height);
    picture->sample_aspect_ratio = {4, 3};
    picture->pts = 1234;
    ASSERT_EQ(filter->Filter(*picture), 0);
    EXPECT_EQ(picture->width, c.outWidth);
    EXPECT_EQ(picture->height, c.outHeight);
    EXPECT_EQ(picture->pts, 1234);
    // A 4:3 sample aspect ratio is expected to come out as 3:4 in every case, and pts is kept.
    EXPECT_EQ(av_cmp_q(picture->sample_aspect_ratio, AVRational{3, 4}), 0);
  }
}

// A quarter turn clockwise: the input's top row becomes the right column.
TEST_F(NativeFilterTest, RotateTurnsClockwise) {
  const int width = 32, height = 24;
  const int x0 = 5, y0 = 3;
  // YUV444P keeps chroma at full size, so the marked sample's chroma sits at the same place as its
  // luma.
  FramePtr picture = MakePicture(width, height, AV_PIX_FMT_YUV444P,
                                 {[&](int AX, int AY) { return uint8_t(AX == x0 && AY == y0 ? 235 : 60); },
                                  [&](int AX, int AY) { return uint8_t(AX == x0 && AY == y0 ? 200 : 100); },
                                  [](int, int) { return uint8_t{90}; }});
  const std::unique_ptr<TNativeFilter> filter = StartedFilter(RotateFilter(), "90", width, height,
                                                              AV_PIX_FMT_YUV444P);
  ASSERT_EQ(filter->Filter(*picture), 0);
  ASSERT_EQ(picture->width, height);
  ASSERT_EQ(picture->height, width);
  int found = 0;
  for (int row = 0; row < picture->height; ++row) {
    for (int column = 0; column < picture->width; ++column) {
      if (Sample(*picture, 0, column, row) != 235) continue;
      ++found;
      EXPECT_EQ(row, x0);
      // With width 32, height 24 and the mark at (5, 3), it is expected at row 5, column 24 - 3 =
      // 21.
      EXPECT_EQ(column, height - y0);
      EXPECT_EQ(Sample(*picture, 1, column, row), 200);
    }
  }
  EXPECT_EQ(found, 1);
}

// Where the turned picture does not reach, the canvas is black.
TEST_F(NativeFilterTest, RotateFillsTheCornersBlack) {
  // The empty argument gives the non-right-angle square: 64×48 becomes floor(112 × √0.5) = 79 on
  // each side.
  const std::unique_ptr<TNativeFilter> filter = StartedFilter(RotateFilter(), "", 64, 48);
  const TShade flat = [](int, int) { return uint8_t{200}; };
  FramePtr picture = MakePicture(64, 48, AV_PIX_FMT_YUV420P, {flat, flat, flat});
  ASSERT_EQ(filter->Filter(*picture), 0);
  // The output is square, so its width is the last index on both axes.
  const int last = picture->width - 1;
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}}) {
    // Black is Y 16 with U and V at 128.
    EXPECT_EQ(Sample(*picture, 0, x, y), 16);
    EXPECT_EQ(Sample(*picture, 1, x / 2, y / 2), 128);
    EXPECT_EQ(Sample(*picture, 2, x / 2, y / 2), 128);
  }
  // The middle shows the picture.
  EXPECT_EQ(Sample(*picture, 0, picture->width / 2, picture->height / 2), 200);
  // Chroma is half size in YUV420P, so its middle is at a quarter of the luma size.
  EXPECT_EQ(Sample(*picture, 1, picture->width / 4, picture->height / 4), 200);
}

// --- the registry ---

TEST_F(NativeFilterTest, RegistryKeepsTheLibrarysOwnNames) {
  // The process's registry asks the loaded library, which has a "rotate".
  EXPECT_FALSE(NativeFilters().Register(RotateFilter()));
  // A refused filter cannot be found either.
  EXPECT_EQ(NativeFilters().Find("rotate"), nullptr);
  // The results are not checked because an earlier test in the same process may already have
  // registered these filters.
  NativeFilters().Register(NativeHueFilter());
  NativeFilters().Register(NativeEqFilter());
  EXPECT_EQ(NativeFilters().Find("nativehue"), &NativeHueFilter());
  EXPECT_EQ(NativeFilters().Find("nativeeq"), &NativeEqFilter());
  EXPECT_FALSE(NativeFilters().Register(NativeHueFilter()));  // once only

  // Only a library that lacks the name lets the native filter register; a present name and an
  // unloaded library both refuse it.
  const struct {
    TLibraryFilterName library;
    bool registered;
  } kCases[] = {{TLibraryFilterName::kAbsent, true},
                {TLibraryFilterName::kPresent, false},
                {TLibraryFilterName::kNotLoaded, false}};
  for (const auto& c : kCases) {
    // The lookup captures c by reference, and each registry lives only for its own case.
    TNativeFilterRegistry registry([&](const char*) { return c.library; });
    EXPECT_EQ(registry.Register(RotateFilter()), c.registered);
    EXPECT_EQ(registry.Find("rotate") != nullptr, c.registered);
  }
  EXPECT_STREQ(NativeHueFilter().description, "Software video equalizer(hue and saturation)");
  EXPECT_STREQ(NativeEqFilter().description, "Software video equalizer(brightness and contrast)");
}

}  // namespace
}  // namespace media::testing

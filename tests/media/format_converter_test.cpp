/*
 * Tests TFormatConverter, which turns a picture in a library pixel format into a platform bitmap
 * through an RGB picture, and turns bitmap changes back into a picture. Helpers build a YUV420P
 * frame split into two colours, read and paint bitmap pixels in blue-green-red byte order, and
 * compare colours within kTolerance. The tests cover the mapping between bits per pixel, bitmap
 * ordinals and library formats, and the refusal of invalid values. They also run a full round trip
 * through PictureToRGB, painting, BitmapToRGB and RGBToPicture. Further tests reuse a matching
 * picture without conversion and check failures without a converted picture or with unusable
 * sizes.
 */
#include "media/decode/format_converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

using testing::MediaLibrariesTest;

struct Rgb {
  int r, g, b;
};
struct Yuv {
  int y, u, v;
};

// Studio-range BT.601 values of a few colours, as the scaler uses them by default.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Yuv kRedYuv{81, 90, 240};
constexpr Yuv kGreenYuv{145, 54, 34};
constexpr Yuv kBlueYuv{41, 240, 110};

// Allowed difference per channel, which covers rounding in the YUV to RGB conversions and back.
constexpr int kTolerance = 6;

// Pictures handed to the scaler carry this many bytes beyond their last line,
// as decoded frames do: it reads a little past the last pixel.
constexpr int kScalerPadding = 64;

// A YUV420P frame with its left half of one colour and its right half of another.
FramePtr MakeTwoColourFrame(int width, int height, Yuv left, Yuv right) {
  FramePtr frame = MakeFrame();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  // On allocation failure the helper returns null, and every caller checks for that with
  // ASSERT_NE.
  if (ff::avutil.av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  for (int y = 0; y < height; ++y) {
    // Luma has one sample per pixel, and pixels with x below width / 2 take the left colour. For a
    // width of 64 that is columns 0 to 31.
    for (int x = 0; x < width; ++x) frame->data[0][y * frame->linesize[0] + x] = (x < width / 2 ? left : right).y;
  }
  // The YUV420P chroma planes have half the width and height, rounded up, with one sample per 2x2
  // block. The split at width / 4 chroma samples matches the luma split at width / 2: for a width
  // of 64, chroma columns 0 to 15 are left.
  for (int y = 0; y < (height + 1) / 2; ++y) {
    for (int x = 0; x < (width + 1) / 2; ++x) {
      const Yuv& c = x < width / 4 ? left : right;
      frame->data[1][y * frame->linesize[1] + x] = c.u;
      frame->data[2][y * frame->linesize[2] + x] = c.v;
    }
  }
  return frame;
}

// The colour of a pixel of a 24- or 32-bit bitmap (bytes blue, green, red).
Rgb PixelOf(const platform::Bitmap& bitmap, int x, int y) {
  // Bytes per pixel come from BitsPerPixel: 3 for 24 bits and 4 for 32. The fourth byte of a
  // 32-bit pixel is never read.
  const uint8_t* p = bitmap.ScanLine(y) + x * (bitmap.BitsPerPixel() / 8);
  return {p[2], p[1], p[0]};
}

void Paint(platform::Bitmap& bitmap, int x0, int y0, int size, Rgb colour) {
  for (int y = y0; y < y0 + size; ++y) {
    for (int x = x0; x < x0 + size; ++x) {
      // Only the three colour bytes are written, so a 32-bit pixel keeps whatever its fourth byte
      // held.
      uint8_t* p = bitmap.ScanLine(y) + x * (bitmap.BitsPerPixel() / 8);
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
    }
  }
}

void ExpectNear(Rgb actual, Rgb expected) {
  EXPECT_NEAR(actual.r, expected.r, kTolerance);
  EXPECT_NEAR(actual.g, expected.g, kTolerance);
  EXPECT_NEAR(actual.b, expected.b, kTolerance);
}

void ExpectYuvNear(const AVFrame& frame, int x, int y, Yuv expected) {
  EXPECT_NEAR(frame.data[0][y * frame.linesize[0] + x], expected.y, kTolerance);
  // Chroma is read at half coordinates, so pixel (5,5) uses chroma sample (2,2).
  EXPECT_NEAR(frame.data[1][(y / 2) * frame.linesize[1] + x / 2], expected.u, kTolerance);
  EXPECT_NEAR(frame.data[2][(y / 2) * frame.linesize[2] + x / 2], expected.v, kTolerance);
}

// Returns the message of a thrown platform::Exception, or a marker text when nothing is thrown, so
// tests can compare messages with EXPECT_EQ. Exceptions of other types propagate out of the
// helper.
std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::Exception& e) {
    return e.Message();
  }
  return "<no exception>";
}

TEST(FormatConverterTest, FormatsByBitsPerPixelAndByBitmapOrdinal) {
  const struct {
    int bits;
    int ordinal;
    AVPixelFormat pixFmt;
  } kFormats[] = {{8, 3, AV_PIX_FMT_BGR8},
                  {15, 4, AV_PIX_FMT_RGB555LE},
                  {16, 5, AV_PIX_FMT_RGB565LE},
                  {24, 6, AV_PIX_FMT_BGR24},
                  {32, 7, AV_PIX_FMT_BGRA}};
  TFormatConverter converter;
  // A new converter starts at 24 bits, ordinal 6 and BGR24.
  EXPECT_EQ(converter.BitsPixel(), 24);
  EXPECT_EQ(converter.BMPPixFmt(), 6);
  EXPECT_EQ(converter.AVPixFmt(), AV_PIX_FMT_BGR24);
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.bits);
    // Setting the bits updates the ordinal, the library format and the bitmap depth together.
    // Going back to 24 before setting the ordinal shows that the ordinal alone restores the bits.
    converter.SetBitsPixel(f.bits);
    EXPECT_EQ(converter.BMPPixFmt(), f.ordinal);
    EXPECT_EQ(converter.AVPixFmt(), f.pixFmt);
    EXPECT_EQ(converter.Bitmap().BitsPerPixel(), f.bits);
    converter.SetBitsPixel(24);
    converter.SetBMPPixFmt(f.ordinal);
    EXPECT_EQ(converter.BitsPixel(), f.bits);
    EXPECT_EQ(converter.AVPixFmt(), f.pixFmt);
  }
}

TEST(FormatConverterTest, InvalidFormatsAreRefusedAndChangeNothing) {
  TFormatConverter converter;
  converter.SetBitsPixel(32);
  // The values are zero, depths between the valid ones, a depth above 32 and a negative one. Each
  // must throw with the value in its message.
  for (int bits : {0, 1, 12, 48, -24}) {
    EXPECT_EQ(ExceptionText([&] { converter.SetBitsPixel(bits); }), "Invalid BitsPixel " + std::to_string(bits));
  }
  for (int ordinal : {0, 2, 8, -6}) {
    EXPECT_EQ(ExceptionText([&] { converter.SetBMPPixFmt(ordinal); }),
              "Invalid PixelFormat " + std::to_string(ordinal));
  }
  // After every refusal, the earlier 32-bit setting is unchanged.
  EXPECT_EQ(converter.BitsPixel(), 32);
  EXPECT_EQ(converter.AVPixFmt(), AV_PIX_FMT_BGRA);
}

// Tests that convert pictures use MediaLibrariesTest fixtures, while the format-mapping tests
// above run as plain tests.
class FormatConverterLoadedTest : public MediaLibrariesTest {};

// The parameter is the bitmap depth in bits, either 24 or 32.
class FormatConverterRoundTripTest : public MediaLibrariesTest, public ::testing::WithParamInterface<int> {};

// A YUV picture becomes a bitmap of the right colours; what is painted on the
// bitmap comes back into a YUV picture.
TEST_P(FormatConverterRoundTripTest, PictureToBitmapAndBack) {
  const int width = 64, height = 32;
  FramePtr source = MakeTwoColourFrame(width, height, kRedYuv, kBlueYuv);
  ASSERT_NE(source, nullptr);
  TFormatConverter converter;
  converter.SetBitsPixel(GetParam());

  // The size arguments come height first, then width.
  ASSERT_TRUE(converter.PictureToRGB(PictureOf(*source), AV_PIX_FMT_YUV420P, true, height, width))
      << converter.LastErrMsg();
  // A YUV source differs from a 24- or 32-bit bitmap format, so the converter had to convert.
  EXPECT_TRUE(converter.Converted());
  const platform::Bitmap& bitmap = converter.Bitmap();
  ASSERT_EQ(bitmap.Width(), width);
  ASSERT_EQ(bitmap.Height(), height);
  // Points 4 pixels in from opposite corners lie well inside the red left half and the blue right
  // half, away from the border at x = 32.
  ExpectNear(PixelOf(bitmap, 4, 4), kRed);
  ExpectNear(PixelOf(bitmap, width - 4, height - 4), kBlue);

  // The DIB describes the RGB picture's own memory: bmBits is its data pointer and bmWidthBytes
  // its line size.
  const TDIB& dib = converter.GetDIB();
  EXPECT_EQ(dib.bmType, 0);
  EXPECT_EQ(dib.bmWidth, width);
  EXPECT_EQ(dib.bmHeight, height);
  EXPECT_EQ(dib.bmPlanes, 1);
  EXPECT_EQ(dib.bmBitsPixel, GetParam());
  EXPECT_EQ(dib.bmBits, converter.GetRGBPicture().data[0]);
  EXPECT_EQ(dib.bmWidthBytes, converter.GetRGBPicture().linesize[0]);

  // Paints a 16x16 green square in the top left corner, over part of the red half.
  Paint(converter.Bitmap(), 0, 0, 16, kGreen);
  ASSERT_TRUE(converter.BitmapToRGB());
  // Zero luma with neutral chroma fills the destination, so the expected colours can only come
  // from the conversion back.
  FramePtr back = MakeTwoColourFrame(width, height, Yuv{0, 128, 128}, Yuv{0, 128, 128});
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(converter.RGBToPicture(PictureOf(*back), AV_PIX_FMT_YUV420P, height, width)) << converter.LastErrMsg();
  // Pixel (4,4) lies in the green square and (20,24) lies below it, still red. The bottom right
  // corner stays blue.
  ExpectYuvNear(*back, 4, 4, kGreenYuv);
  ExpectYuvNear(*back, 20, 24, kRedYuv);
  ExpectYuvNear(*back, width - 4, height - 4, kBlueYuv);
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, FormatConverterRoundTripTest, ::testing::Values(24, 32));

// 15- and 16-bit bitmaps hold red in the high bits and blue in the low bits.
TEST_F(FormatConverterLoadedTest, SixteenBitBitmapsKeepRedHigh) {
  const struct {
    int bits;
    uint16_t red, blue;
  } kCases[] = {{15, 0x7C00, 0x001F}, {16, 0xF800, 0x001F}};
  FramePtr source = MakeTwoColourFrame(32, 16, kRedYuv, kBlueYuv);
  ASSERT_NE(source, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    TFormatConverter converter;
    converter.SetBitsPixel(c.bits);
    ASSERT_TRUE(converter.PictureToRGB(PictureOf(*source), AV_PIX_FMT_YUV420P, true, 16, 32));
    uint16_t left = 0, right = 0;
    // At two bytes per pixel, x = 2 is byte 4, in the red half, and x = 29 is byte 58, in the blue
    // half of 32. memcpy avoids an unaligned 16-bit read.
    std::memcpy(&left, converter.Bitmap().ScanLine(4) + 2 * 2, 2);
    std::memcpy(&right, converter.Bitmap().ScanLine(4) + 2 * 29, 2);
    EXPECT_EQ(left & c.red, c.red);
    EXPECT_EQ(left & c.blue, 0);
    EXPECT_EQ(right & c.blue, c.blue);
    EXPECT_EQ(right & c.red, 0);
  }
}

// A picture already in the bitmap's format, of even size and with the
// bitmap's line length, is used as it is: the bitmap round trip writes into it.
TEST_F(FormatConverterLoadedTest, UsesAMatchingPictureItself) {
  // Four pixels of 3 bytes make 12, so the pitch equals the BGR24 line length without padding.
  const int width = 4, height = 2, pitch = 12;
  std::vector<uint8_t> pixels(pitch * height);
  // Values 1 to 24 make every byte distinct, so the memcmp below shows the bitmap holds exactly
  // the picture's bytes.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
  TPicture picture;
  picture.data[0] = pixels.data();
  picture.linesize[0] = pitch;

  TFormatConverter converter;
  ASSERT_TRUE(converter.PictureToRGB(picture, AV_PIX_FMT_BGR24, true, height, width));
  // The format, even size and line length all match, so there is no conversion and the converter
  // refers to the caller's pixels.
  EXPECT_FALSE(converter.Converted());
  ASSERT_NE(converter.RGBPictureRef(), nullptr);
  EXPECT_EQ(converter.RGBPictureRef()->data[0], pixels.data());
  EXPECT_EQ(converter.GetDIB().bmBits, pixels.data());
  EXPECT_EQ(std::memcmp(converter.Bitmap().Bits(), pixels.data(), pixels.size()), 0);

  converter.Bitmap().ScanLine(1)[0] = 0xEE;
  ASSERT_TRUE(converter.BitmapToRGB());
  EXPECT_EQ(pixels[pitch], 0xEE);
}

// Odd sizes, another format or another line length always convert.
TEST_F(FormatConverterLoadedTest, ConvertsOddSizesOtherFormatsAndOtherLineLengths) {
  const struct {
    const char* what;
    int width, height, pitch;
    AVPixelFormat format;
  } kCases[] = {
      {"odd width", 3, 2, 12, AV_PIX_FMT_BGR24},   // 3 x 3 bytes make 12 with the bitmap's padding
      {"odd height", 4, 3, 12, AV_PIX_FMT_BGR24},
      {"other line length", 4, 2, 16, AV_PIX_FMT_BGR24},
      {"other format", 4, 2, 12, AV_PIX_FMT_RGB24},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The extra kScalerPadding bytes let the scaler read past the last line. Every byte is 0x40,
    // so the last pixel reads back as 0x40 in each channel whatever the channel order, including
    // for RGB24.
    std::vector<uint8_t> pixels(c.pitch * c.height + kScalerPadding, 0x40);
    TPicture picture;
    picture.data[0] = pixels.data();
    picture.linesize[0] = c.pitch;
    TFormatConverter converter;
    ASSERT_TRUE(converter.PictureToRGB(picture, c.format, true, c.height, c.width)) << converter.LastErrMsg();
    EXPECT_TRUE(converter.Converted());
    // A conversion gives the bitmap its own RGB picture instead of the caller's pixels.
    EXPECT_NE(converter.GetDIB().bmBits, pixels.data());
    EXPECT_EQ(converter.GetDIB().bmBits, converter.GetRGBPicture().data[0]);
    ExpectNear(PixelOf(converter.Bitmap(), c.width - 1, c.height - 1), Rgb{0x40, 0x40, 0x40});
  }
}

TEST_F(FormatConverterLoadedTest, NeedsAPictureBeforeTheCopiesAndFailsOnUnusableSizes) {
  TFormatConverter converter;
  // Without an earlier PictureToRGB there is no RGB picture, so all three copies fail.
  EXPECT_FALSE(converter.RGBToBitmap());
  EXPECT_FALSE(converter.BitmapToRGB());
  TPicture none;
  EXPECT_FALSE(converter.RGBToPicture(none, AV_PIX_FMT_YUV420P, 16, 16));

  FramePtr source = MakeTwoColourFrame(16, 16, kRedYuv, kBlueYuv);
  ASSERT_NE(source, nullptr);
  // A height of 0 makes the conversion context fail. The error names the toRGB direction, and no
  // RGB picture is kept.
  EXPECT_FALSE(converter.PictureToRGB(PictureOf(*source), AV_PIX_FMT_YUV420P, true, 0, 16));
  EXPECT_EQ(converter.LastErrMsg(), "Cannot initialize the toRGB conversion context");
  EXPECT_EQ(converter.RGBPictureRef(), nullptr);

  ASSERT_TRUE(converter.PictureToRGB(PictureOf(*source), AV_PIX_FMT_YUV420P, true, 16, 16));
  // AV_PIX_FMT_NONE as the target format makes the fromRGB context fail, although an RGB picture
  // exists.
  EXPECT_FALSE(converter.RGBToPicture(PictureOf(*source), AV_PIX_FMT_NONE, 16, 16));
  EXPECT_EQ(converter.LastErrMsg(), "Cannot initialize the fromRGB conversion context");

  // The same format keeps the RGB picture, another one forgets it.
  converter.SetBitsPixel(24);
  // Setting the depth the converter already has, 24, counts as the same format.
  EXPECT_TRUE(converter.RGBToBitmap());
  converter.SetBitsPixel(32);
  EXPECT_FALSE(converter.RGBToBitmap());
}

}  // namespace
}  // namespace media

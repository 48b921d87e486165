/*
 * Tests Bitmap's memory layout: each row is padded to a whole number of 4-byte words, rows lie
 * top-down in one block, and SizeInBytes is one padded row times the height. Bad depths, sizes and
 * row numbers raise Exception, and the tests check that the depth and size stay as they were.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace platform {
namespace {

// bytesPerLine is width times depth in bits, rounded up to 32 bits: at 24 bits, 321 pixels take
// 963 bytes, padded to 964.
struct LineCase {
  int bitsPerPixel;
  int width;
  int bytesPerLine;
};

class BitmapLines : public testing::TestWithParam<LineCase> {};

TEST_P(BitmapLines, RowsArePaddedTo32Bits) {
  const LineCase& c = GetParam();
  Bitmap bitmap;
  bitmap.SetPixelFormat(c.bitsPerPixel);
  bitmap.SetSize(c.width, 3);
  EXPECT_EQ(bitmap.BitsPerPixel(), c.bitsPerPixel);
  EXPECT_EQ(bitmap.BytesPerLine(), c.bytesPerLine);
  EXPECT_EQ(bitmap.SizeInBytes(), static_cast<size_t>(c.bytesPerLine) * 3);
  // A zero width gives rows of zero bytes, so there is no byte to address.
  if (c.width > 0) {
    // Rows follow each other top-down, one line apart, inside the pixels.
    EXPECT_EQ(bitmap.ScanLine(0), bitmap.Bits());
    EXPECT_EQ(bitmap.ScanLine(2) - bitmap.ScanLine(0), 2 * c.bytesPerLine);
    // Writing the last padding byte of the last row shows that the block covers the padding too.
    bitmap.ScanLine(2)[c.bytesPerLine - 1] = 0xAB;  // last byte: must be addressable
    EXPECT_EQ(bitmap.Bits()[bitmap.SizeInBytes() - 1], 0xAB);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllDepths, BitmapLines,
    testing::Values(LineCase{8, 1, 4}, LineCase{8, 5, 8}, LineCase{8, 8, 8},
                    LineCase{15, 3, 8}, LineCase{15, 2, 4}, LineCase{16, 3, 8},
                    LineCase{16, 320, 640}, LineCase{24, 1, 4}, LineCase{24, 4, 12},
                    LineCase{24, 321, 964}, LineCase{24, 320, 960}, LineCase{32, 3, 12},
                    LineCase{32, 321, 1284}, LineCase{24, 0, 0}));

TEST(BitmapTest, StartsEmptyAt24Bits) {
  Bitmap bitmap;
  EXPECT_EQ(bitmap.BitsPerPixel(), 24);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.Bits(), nullptr);
  EXPECT_EQ(bitmap.SizeInBytes(), 0u);
}

TEST(BitmapTest, RefusesOtherDepthsAndKeepsItsFormat) {
  Bitmap bitmap;
  bitmap.SetPixelFormat(16);
  // Only the depths 8, 15, 16, 24 and 32 appear among the accepted cases; each refused depth
  // leaves 16 in place.
  for (int bits : {0, 1, 4, 12, 48, -8}) {
    EXPECT_THROW(bitmap.SetPixelFormat(bits), Exception) << bits;
  }
  EXPECT_EQ(bitmap.BitsPerPixel(), 16);
}

TEST(BitmapTest, ScanLineOutsideTheBitmapRaises) {
  Bitmap bitmap;
  bitmap.SetSize(4, 2);
  const Bitmap& constant = bitmap;
  EXPECT_THROW(bitmap.ScanLine(2), Exception);
  EXPECT_THROW(bitmap.ScanLine(-1), Exception);
  EXPECT_THROW(constant.ScanLine(2), Exception);
  EXPECT_EQ(constant.ScanLine(1), bitmap.ScanLine(1));
}

TEST(BitmapTest, FormatOrSizeChangesReallocateZeroFilledSameSizeKeeps) {
  Bitmap bitmap;
  bitmap.SetSize(2, 2);
  bitmap.ScanLine(1)[0] = 7;
  bitmap.SetSize(2, 2);
  EXPECT_EQ(bitmap.ScanLine(1)[0], 7);
  // At 2x2 the size stays 16 bytes (24-bit rows of 6 bytes padded to 8, 32-bit rows of 8), yet the
  // byte written earlier is zero again, so a depth change refills the pixels even when the size is
  // the same.
  bitmap.SetPixelFormat(32);
  EXPECT_EQ(bitmap.SizeInBytes(), 16u);
  EXPECT_EQ(bitmap.ScanLine(1)[0], 0);
  bitmap.SetSize(5, 1);
  EXPECT_EQ(bitmap.SizeInBytes(), 20u);
  EXPECT_FALSE(bitmap.Empty());
}

TEST(BitmapTest, RefusesNegativeAndUnaddressableSizes) {
  Bitmap bitmap;
  bitmap.SetSize(3, 3);
  EXPECT_THROW(bitmap.SetSize(-1, 5), Exception);
  EXPECT_THROW(bitmap.SetSize(5, -1), Exception);
  // At 24 bits this asks for 300000 bytes per row times 100000 rows.
  EXPECT_THROW(bitmap.SetSize(100000, 100000), Exception);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 3);
}

}  // namespace
}  // namespace platform

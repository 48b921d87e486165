/*
 * Keeps a bitmap's format, size and pixel buffer in step. Each setter checks its value and returns
 * when nothing changes. Otherwise Reallocate builds a zero-filled buffer of BytesPerLine times the
 * height, and ScanLine finds rows by that same row size.
 */
#include "platform/bitmap.h"

#include <limits>
#include <string>

#include "platform/exceptions.h"

namespace platform {

namespace {

// Bytes per row for a width and storage depth, padded to 32 bits.
size_t RowBytes(size_t width, int storedBits) {
  // Rounds up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words, so
  // 12 bytes.
  return (width * static_cast<size_t>(storedBits) + 31) / 32 * 4;
}

// 15-bit pixels take 16 bits of storage.
int StoredBits(int bitsPerPixel) { return bitsPerPixel == 15 ? 16 : bitsPerPixel; }

}  // namespace

void Bitmap::SetPixelFormat(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: case 15: case 16: case 24: case 32: break;
    default:
      throw Exception("Invalid bitmap pixel format: " + std::to_string(bitsPerPixel) +
                      " bits per pixel");
  }
  if (bitsPerPixel == bitsPerPixel_) return;
  bitsPerPixel_ = bitsPerPixel;
  Reallocate();
}

void Bitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0) {
    throw Exception("Invalid bitmap size " + std::to_string(width) + "x" + std::to_string(height));
  }
  // The largest row (32 bits a pixel) times the rows must fit in memory sizes
  // and each row offset in an int-indexed scan line.
  const size_t limit = static_cast<size_t>(std::numeric_limits<int>::max());
  // Divides instead of multiplying so the check cannot overflow. It assumes 32 bits a pixel, so
  // every allowed format fits.
  if (height > 0 && RowBytes(static_cast<size_t>(width), 32) > limit / static_cast<size_t>(height)) {
    throw Exception("Bitmap size " + std::to_string(width) + "x" + std::to_string(height) +
                    " is too large");
  }
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Reallocate();
}

int Bitmap::BytesPerLine() const noexcept {
  return static_cast<int>(RowBytes(static_cast<size_t>(width_), StoredBits(bitsPerPixel_)));
}

void Bitmap::Reallocate() {
  // Value-initialised, so every byte is zero; the old pixels are dropped, not converted.
  std::vector<uint8_t> pixels(static_cast<size_t>(BytesPerLine()) * static_cast<size_t>(height_));
  pixels_.swap(pixels);
}

size_t Bitmap::RowOffset(int row) const {
  // The row is checked before any offset is formed.
  if (row < 0 || row >= height_) throw Exception("Scan line index out of range");
  return static_cast<size_t>(row) * static_cast<size_t>(BytesPerLine());
}

uint8_t* Bitmap::ScanLine(int row) { return pixels_.data() + RowOffset(row); }

const uint8_t* Bitmap::ScanLine(int row) const { return pixels_.data() + RowOffset(row); }

uint8_t* Bitmap::Bits() noexcept { return pixels_.empty() ? nullptr : pixels_.data(); }

const uint8_t* Bitmap::Bits() const noexcept { return pixels_.empty() ? nullptr : pixels_.data(); }

}  // namespace platform

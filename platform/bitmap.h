#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A device-independent bitmap in memory: rows top-down, each row padded to a
// multiple of 32 bits. Pixel formats by bits per pixel: 8, 15 (stored in 16
// bits, 5-5-5), 16 (5-6-5), 24 and 32. A new bitmap is 24-bit and empty.
// Changing the pixel format or the size reallocates the pixels, zero-filled;
// setting the current format or size again keeps them.
class Bitmap {
 public:
  // Other values than 8, 15, 16, 24 and 32 raise Exception.
  void SetPixelFormat(int bitsPerPixel);
  int BitsPerPixel() const noexcept { return bitsPerPixel_; }

  // Negative sizes, or one too large to address, raise Exception.
  void SetSize(int width, int height);
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }

  int BytesPerLine() const noexcept;
  // The first byte of a row, 0 being the top row; a row outside the bitmap
  // raises Exception "Scan line index out of range".
  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  // All rows, top row first; nullptr when the bitmap is empty.
  uint8_t* Bits() noexcept;
  const uint8_t* Bits() const noexcept;
  size_t SizeInBytes() const noexcept { return pixels_.size(); }
  bool Empty() const noexcept { return width_ == 0 || height_ == 0; }

 private:
  void Reallocate();
  size_t RowOffset(int row) const;

  int bitsPerPixel_ = 24;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace platform

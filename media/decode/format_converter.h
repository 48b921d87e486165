#pragma once

#include <cstdint>
#include <string>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "platform/bitmap.h"

namespace media {

// A picture as the media libraries describe one: up to four planes, each with
// its first byte and the distance in bytes from one line to the next. It does
// not own the pixels.
struct TPicture {
  uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
  int linesize[4] = {0, 0, 0, 0};
};

// The description of a picture's planes in a frame (its first four planes).
TPicture PictureOf(const AVFrame& frame);

// A description of the bitmap's pixels, as a bitmap header gives it.
struct TDIB {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;  // bytes from one line to the next
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 0;
  uint8_t* bmBits = nullptr;  // the top line
};

// Turns decoded pictures into bitmaps and back, for the hooks that look at or
// paint on video frames and for the preview.
//
// PictureToRGB makes the "RGB picture" of a picture: a copy in the bitmap's
// pixel format, or the caller's picture itself when it already has that
// format, an even size and the bitmap's line length. RGBToBitmap and
// BitmapToRGB copy between the RGB picture and the bitmap, RGBToPicture
// converts the RGB picture back; all three need a successful PictureToRGB
// before them (they return false otherwise).
//
// Bitmap pixel formats by bits per pixel, with the bitmap format ordinal and
// the pixel format of the media libraries: 8 (3, BGR8), 15 (4, RGB555LE),
// 16 (5, RGB565LE), 24 (6, BGR24, the default) and 32 (7, BGRA); 15 and 16
// keep red in the high bits and blue in the low bits, as 24 and 32 do in
// their byte order.
//
// A converter belongs to one thread at a time; the libraries must be loaded
// while it converts and when it is destroyed after a conversion.
class TFormatConverter {
 public:
  TFormatConverter();
  ~TFormatConverter() = default;
  TFormatConverter(const TFormatConverter&) = delete;
  TFormatConverter& operator=(const TFormatConverter&) = delete;

  int BitsPixel() const { return FBitsPixel; }
  // 8, 15, 16, 24 or 32; another value raises platform::Exception "Invalid
  // BitsPixel %d". A new format forgets the RGB picture.
  void SetBitsPixel(int AValue);

  int BMPPixFmt() const { return FBMPPixFmt; }
  // Bitmap format ordinal 3 to 7; another value raises platform::Exception
  // "Invalid PixelFormat %d".
  void SetBMPPixFmt(int AValue);

  AVPixelFormat AVPixFmt() const { return FAVPixFmt; }

  // Sizes the bitmap to AWidth x AHeight and makes the RGB picture of
  // APicture (of format APixFmt); with ACopy also copies it into the bitmap.
  // False with LastErrMsg() set when the scaler cannot be made.
  bool PictureToRGB(const TPicture& APicture, AVPixelFormat APixFmt, bool ACopy, int AHeight, int AWidth);
  // RGB picture to bitmap, first line of the picture to the top line.
  bool RGBToBitmap();
  // Bitmap to RGB picture; when no conversion was needed this writes into
  // the caller's picture.
  bool BitmapToRGB();
  // Converts the RGB picture into ADest (of format APixFmt, AWidth x
  // AHeight). False with LastErrMsg() set when the scaler cannot be made.
  bool RGBToPicture(const TPicture& ADest, AVPixelFormat APixFmt, int AHeight, int AWidth);

  // The bitmap description of the last PictureToRGB.
  const TDIB& GetDIB() const { return FDIB; }
  // The converter's own RGB picture (the conversion buffer).
  const TPicture& GetRGBPicture() const { return FRGBPicture; }
  // The picture that holds the RGB pixels of the last PictureToRGB: the
  // converter's own picture after a conversion, else the caller's; null when
  // there is none.
  const TPicture* RGBPictureRef() const { return FHasRGBPictureRef ? &FRGBPictureRef : nullptr; }
  // Whether the last PictureToRGB converted into the converter's own picture.
  bool Converted() const { return FHasRGBPictureRef && FConverted; }

  platform::Bitmap& Bitmap() { return FBitmap; }
  const platform::Bitmap& Bitmap() const { return FBitmap; }
  const std::string& LastErrMsg() const { return FLastErrMsg; }

 private:
  void SelectFormat(int ABitsPixel);
  bool NeedsConversion(const TPicture& APicture, AVPixelFormat APixFmt, int AHeight, int AWidth) const;
  bool ConvertToOwnPicture(const TPicture& APicture, AVPixelFormat APixFmt, int AHeight, int AWidth);
  bool ReserveBuffer(int ASize);
  void ForgetRGBPicture();

  int FBitsPixel = 24;
  AVPixelFormat FAVPixFmt = AV_PIX_FMT_BGR24;
  int FBMPPixFmt = 6;
  platform::Bitmap FBitmap;
  TDIB FDIB;
  AvMemPtr<uint8_t> FRGBBuffer;
  int FRGBBufSize = 0;
  TPicture FRGBPicture;
  TPicture FRGBPictureRef;
  bool FHasRGBPictureRef = false;
  bool FConverted = false;  // the reference is FRGBPicture
  int FRGBWidth = 0;  // size of the RGB picture
  int FRGBHeight = 0;
  SwsContextPtr FToRGBContext;
  SwsContextPtr FFromRGBContext;
  std::string FLastErrMsg;
};

}  // namespace media

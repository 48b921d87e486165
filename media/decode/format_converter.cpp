/*
 * Converts decoded pictures into the bitmap's pixel format and copies them between picture and
 * bitmap. A fixed table ties each supported bit depth to a bitmap ordinal and a media-library
 * pixel format; the setters look formats up there, and choosing a new one forgets the current RGB
 * picture. PictureToRGB either points the RGB picture at the caller's planes or scales into a
 * buffer the converter owns and reuses, recording its size and a bitmap description. RGBToBitmap,
 * BitmapToRGB and RGBToPicture then work from that record. Scaler contexts for each direction are
 * cached between calls.
 */
#include "media/decode/format_converter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/format.h"

namespace media {
namespace {

// One row of the format table; bitsPixel and ordinal are each unique within it, so either value
// finds exactly one row.
struct BitmapFormat {
  int bitsPixel;
  int ordinal;  // the bitmap format ordinal
  AVPixelFormat pixFmt;
};

constexpr std::array kBitmapFormats{
    BitmapFormat{8, 3, AV_PIX_FMT_BGR8},        BitmapFormat{15, 4, AV_PIX_FMT_RGB555LE},
    BitmapFormat{16, 5, AV_PIX_FMT_RGB565LE},   BitmapFormat{24, 6, AV_PIX_FMT_BGR24},
    BitmapFormat{32, 7, AV_PIX_FMT_BGRA},
};

// Returns the first row with that bit depth, or null, which SetBitsPixel turns into an exception.
const BitmapFormat* FormatByBits(int bitsPixel) {
  for (const BitmapFormat& f : kBitmapFormats) {
    if (f.bitsPixel == bitsPixel) return &f;
  }
  return nullptr;
}

const BitmapFormat* FormatByOrdinal(int ordinal) {
  for (const BitmapFormat& f : kBitmapFormats) {
    if (f.ordinal == ordinal) return &f;
  }
  return nullptr;
}

// The scaler reads a few bytes beyond the last pixel of a line; the buffer
// that it later reads from carries this much more.
constexpr int kScalerPadding = 64;

// kToRGBError is also what PictureToRGB reports for a non-positive size.
constexpr const char* kToRGBError = "Cannot initialize the toRGB conversion context";
constexpr const char* kFromRGBError = "Cannot initialize the fromRGB conversion context";
constexpr const char* kNoRGBPictureError = "There is no RGB picture to convert";

// A context from the cache when it fits, else a new one (the old one is freed).
// Formats the scaler cannot take are refused before it sees them: it stops the
// process on some of them (AV_PIX_FMT_NONE) instead of failing.
bool GetCachedScaler(SwsContextPtr& cache, int srcW, int srcH, AVPixelFormat srcFmt, int dstW, int dstH,
                     AVPixelFormat dstFmt) {
  if (!ff::swscale.sws_isSupportedInput(srcFmt) || !ff::swscale.sws_isSupportedOutput(dstFmt)) return false;
  // release() hands the old context to the library, which reuses it when the parameters match or
  // frees it and returns a new one; on failure the cache ends up empty, so the next call starts
  // fresh.
  cache.reset(ff::swscale.sws_getCachedContext(cache.release(), srcW, srcH, srcFmt, dstW, dstH, dstFmt, SWS_BICUBIC,
                                               nullptr, nullptr, nullptr));
  return cache != nullptr;
}

// Copies `rows` lines of `bytes` bytes.
void CopyLines(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int bytes, int rows) {
  for (int y = 0; y < rows; ++y) {
    // The offsets are formed in ptrdiff_t so a negative pitch walks backwards and a large y*pitch
    // does not overflow int.
    std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstPitch, src + static_cast<ptrdiff_t>(y) * srcPitch, bytes);
  }
}

}  // namespace

TPicture PictureOf(const AVFrame& frame) {
  TPicture picture;
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = frame.data[i];
    picture.linesize[i] = frame.linesize[i];
  }
  return picture;
}

// Gives the bitmap the default 24-bit format before any setter runs.
TFormatConverter::TFormatConverter() { FBitmap.SetPixelFormat(FBitsPixel); }

// Precondition: ABitsPixel is in the table; SetBitsPixel checks it before calling.
void TFormatConverter::SelectFormat(int ABitsPixel) {
  const BitmapFormat* format = FormatByBits(ABitsPixel);
  FBitsPixel = format->bitsPixel;
  FBMPPixFmt = format->ordinal;
  FAVPixFmt = format->pixFmt;
  FBitmap.SetPixelFormat(FBitsPixel);
  ForgetRGBPicture();
}

void TFormatConverter::SetBitsPixel(int AValue) {
  // Setting the current depth again keeps the RGB picture; only a real change calls SelectFormat
  // and forgets it.
  if (AValue == FBitsPixel) return;
  if (!FormatByBits(AValue)) throw platform::Exception(platform::Format("Invalid BitsPixel %d", AValue));
  SelectFormat(AValue);
}

void TFormatConverter::SetBMPPixFmt(int AValue) {
  const BitmapFormat* format = FormatByOrdinal(AValue);
  if (!format) throw platform::Exception(platform::Format("Invalid PixelFormat %d", AValue));
  // Goes through SetBitsPixel, so ordinal 7 becomes 32 bits, and choosing the current ordinal
  // again changes nothing.
  SetBitsPixel(format->bitsPixel);
}

void TFormatConverter::ForgetRGBPicture() {
  FRGBPictureRef = TPicture();
  FHasRGBPictureRef = false;
  FConverted = false;
  FDIB = TDIB();
}

bool TFormatConverter::NeedsConversion(const TPicture& APicture, AVPixelFormat APixFmt, int AHeight,
                                       int AWidth) const {
  // Any of these forces a copy: another pixel format, an odd width or height, or a first-plane
  // line length other than the bitmap's. For example, an even-sized BGR24 picture at the default
  // depth whose linesize[0] equals BytesPerLine() is used in place.
  return APixFmt != FAVPixFmt || (AWidth % 2) != 0 || (AHeight % 2) != 0 ||
         APicture.linesize[0] != FBitmap.BytesPerLine();
}

bool TFormatConverter::ReserveBuffer(int ASize) {
  // The buffer only grows. The old one is freed before allocating, and a failed allocation leaves
  // the size at 0 so the next call retries.
  if (FRGBBuffer && FRGBBufSize >= ASize) return true;
  FRGBBuffer.reset();
  FRGBBufSize = 0;
  FRGBBuffer.reset(static_cast<uint8_t*>(ff::avutil.av_malloc(ASize)));
  if (!FRGBBuffer) return false;
  FRGBBufSize = ASize;
  return true;
}

bool TFormatConverter::ConvertToOwnPicture(const TPicture& APicture, AVPixelFormat APixFmt, int AHeight,
                                           int AWidth) {
  // Alignment 1 packs lines with no gap: BGR24 at 641x3 gives linesize 1923 and size 5769, and
  // kScalerPadding bytes are reserved beyond that.
  const int size = ff::avutil.av_image_get_buffer_size(FAVPixFmt, AWidth, AHeight, 1);
  if (size <= 0 || !ReserveBuffer(size + kScalerPadding)) return false;
  ff::avutil.av_image_fill_arrays(FRGBPicture.data, FRGBPicture.linesize, FRGBBuffer.get(), FAVPixFmt, AWidth,
                                  AHeight, 1);
  // The scaler keeps the size and changes only the pixel format.
  if (!GetCachedScaler(FToRGBContext, AWidth, AHeight, APixFmt, AWidth, AHeight, FAVPixFmt)) return false;
  ff::swscale.sws_scale(FToRGBContext.get(), APicture.data, APicture.linesize, 0, AHeight, FRGBPicture.data,
                        FRGBPicture.linesize);
  return true;
}

bool TFormatConverter::PictureToRGB(const TPicture& APicture, AVPixelFormat APixFmt, bool ACopy, int AHeight,
                                    int AWidth) {
  // Forgotten first so that a failure below leaves no RGB picture and the copy methods return
  // false.
  ForgetRGBPicture();
  if (AWidth <= 0 || AHeight <= 0) {
    FLastErrMsg = kToRGBError;
    return false;
  }
  // The bitmap is resized before converting, so it keeps the new size even when the conversion
  // fails.
  FBitmap.SetSize(AWidth, AHeight);
  if (NeedsConversion(APicture, APixFmt, AHeight, AWidth)) {
    if (!ConvertToOwnPicture(APicture, APixFmt, AHeight, AWidth)) {
      FLastErrMsg = kToRGBError;
      return false;
    }
    FRGBPictureRef = FRGBPicture;
    FConverted = true;
  } else {
    // No copy is made: the RGB picture aliases the caller's planes, which must stay valid for as
    // long as it is used.
    FRGBPictureRef = APicture;
  }
  FHasRGBPictureRef = true;
  // RGBToPicture scales from this recorded size.
  FRGBWidth = AWidth;
  FRGBHeight = AHeight;

  FDIB.bmWidth = AWidth;
  FDIB.bmHeight = AHeight;
  FDIB.bmWidthBytes = FRGBPictureRef.linesize[0];
  FDIB.bmBitsPixel = static_cast<uint16_t>(FBitsPixel);
  FDIB.bmBits = FRGBPictureRef.data[0];
  if (ACopy) RGBToBitmap();
  return true;
}

bool TFormatConverter::RGBToBitmap() {
  if (!FHasRGBPictureRef) return false;
  // Copies only the shorter of the two line lengths, using abs for a picture stored with a
  // negative linesize; for example, 1923 against 1924 copies 1923 bytes of each of the bitmap's
  // lines.
  const int bytes = std::min(std::abs(FRGBPictureRef.linesize[0]), FBitmap.BytesPerLine());
  CopyLines(FBitmap.Bits(), FBitmap.BytesPerLine(), FRGBPictureRef.data[0], FRGBPictureRef.linesize[0], bytes,
            FBitmap.Height());
  return true;
}

bool TFormatConverter::BitmapToRGB() {
  if (!FHasRGBPictureRef) return false;
  // Same clamping as RGBToBitmap, with source and destination swapped.
  const int bytes = std::min(std::abs(FRGBPictureRef.linesize[0]), FBitmap.BytesPerLine());
  CopyLines(FRGBPictureRef.data[0], FRGBPictureRef.linesize[0], FBitmap.Bits(), FBitmap.BytesPerLine(), bytes,
            FBitmap.Height());
  return true;
}

bool TFormatConverter::RGBToPicture(const TPicture& ADest, AVPixelFormat APixFmt, int AHeight, int AWidth) {
  if (!FHasRGBPictureRef) {
    FLastErrMsg = kNoRGBPictureError;
    return false;
  }
  // The source format is FAVPixFmt either way, since an unconverted picture already had it. The
  // destination size may differ from the recorded one, so this step can also scale.
  if (!GetCachedScaler(FFromRGBContext, FRGBWidth, FRGBHeight, FAVPixFmt, AWidth, AHeight, APixFmt)) {
    FLastErrMsg = kFromRGBError;
    return false;
  }
  ff::swscale.sws_scale(FFromRGBContext.get(), FRGBPictureRef.data, FRGBPictureRef.linesize, 0, FRGBHeight,
                        ADest.data, ADest.linesize);
  return true;
}

}  // namespace media

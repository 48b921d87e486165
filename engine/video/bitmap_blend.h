#pragma once

// Drawing a bitmap subtitle (rectangles of palette pixels, AV_PIX_FMT_PAL8)
// onto a picture of planar 8-bit YUV.

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

// Draws the bitmap rectangles of ASubtitle, placed in a canvas of
// ACanvasWidth x ACanvasHeight, onto APicture (writable, one of
// media::NativeFilterFormats), the canvas stretched over the whole picture.
// Each pixel is blended by the alpha of its palette colour; the palette
// (ARGB) becomes YUV by the picture's matrix and range: without a matrix,
// BT.709 for pictures 720 lines high or more, BT.601 below; limited range
// unless the picture is full range. Parts outside the picture are cut off.
void BlendSubtitle(AVFrame& APicture, const AVSubtitle& ASubtitle, int ACanvasWidth, int ACanvasHeight);

}  // namespace engine

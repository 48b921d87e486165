/*
 * Blends palette-based subtitle rectangles onto the first three planes of a YUV picture.
 * BlendSubtitle picks the colour matrix and range from the picture and scales the canvas onto it.
 * For each bitmap rectangle, PlanePalettes converts the ARGB palette into per-plane values and
 * alphas. BlendPlane then mixes every plane pixel whose centre falls inside the rectangle with the
 * palette entry sampled there. Chroma planes use the descriptor's subsampling shifts, so each of
 * their pixels covers more canvas pixels.
 */
#include "engine/video/bitmap_blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

using media::ff::avutil;

// A palette in one plane's values, with the alpha of each colour.
struct TPlanePalette {
  std::array<uint8_t, 256> value{};
  std::array<uint8_t, 256> alpha{};  // 0 beyond the palette's colours
};

// Luma weights of red (kr) and blue (kb); green's weight is 1 - kr - kb.
struct TMatrix {
  double kr;
  double kb;
};

TMatrix MatrixOf(const AVFrame& APicture) {
  switch (APicture.colorspace) {
    case AVCOL_SPC_BT709:
      return {0.2126, 0.0722};
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return {0.299, 0.114};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return {0.2627, 0.0593};
    default:
      // An unspecified colourspace falls back by height: a 1080-line picture gets BT.709 weights,
      // a 576-line one BT.601.
      return APicture.height >= 720 ? TMatrix{0.2126, 0.0722} : TMatrix{0.299, 0.114};
  }
}

// Full range when the range is tagged JPEG or the format is one of the YUVJ formats.
bool FullRange(const AVFrame& APicture) {
  const auto format = static_cast<AVPixelFormat>(APicture.format);
  return APicture.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
         format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
}

// Rounds to the nearest integer before clamping, so 254.6 becomes 255 and -3.2 becomes 0.
uint8_t Clamped(double AValue) { return static_cast<uint8_t>(std::clamp(std::lround(AValue), 0L, 255L)); }

// The three planes' palettes of ARect's colours.
std::array<TPlanePalette, 3> PlanePalettes(const AVSubtitleRect& ARect, TMatrix AMatrix, bool AFull) {
  std::array<TPlanePalette, 3> planes{};
  // data[1] is read as the palette, one 32-bit ARGB word per colour.
  const auto* colours = reinterpret_cast<const uint32_t*>(ARect.data[1]);
  const double lumaScale = AFull ? 255 : 219;
  const double lumaBase = AFull ? 0 : 16;
  const double chromaScale = AFull ? 255 : 224;
  // At most 256 entries, as a pixel byte can index no more; unfilled entries keep alpha 0 and are
  // skipped when blending.
  for (int i = 0; i < std::min(ARect.nb_colors, 256); ++i) {
    const uint32_t argb = colours[i];
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double y = AMatrix.kr * r + (1 - AMatrix.kr - AMatrix.kb) * g + AMatrix.kb * b;
    // Cb and Cr span -0.5 to 0.5 before scaling: pure blue under BT.601 gives y = 0.114 and cb =
    // 0.886 / 1.772 = 0.5, so limited range stores 128 + 112 = 240.
    const double cb = (b - y) / (2 * (1 - AMatrix.kb));
    const double cr = (r - y) / (2 * (1 - AMatrix.kr));
    const auto alpha = static_cast<uint8_t>(argb >> 24);
    const size_t index = static_cast<size_t>(i);
    planes[0].value[index] = Clamped(lumaBase + lumaScale * y);
    planes[1].value[index] = Clamped(128 + chromaScale * cb);
    planes[2].value[index] = Clamped(128 + chromaScale * cr);
    // Every plane gets the same alpha, since the same colour index is looked up in each.
    for (TPlanePalette& plane : planes) plane.alpha[index] = alpha;
  }
  return planes;
}

// One plane of the picture and how it maps onto the canvas.
struct TPlane {
  uint8_t* data;
  int linesize;
  int width;
  int height;
  double canvasX;  // canvas pixels per plane pixel
  double canvasY;
};

// Maps each plane pixel's centre back to canvas coordinates and samples the nearest rectangle
// pixel; rows and columns are clamped into the rectangle so rounding at its edges never reads
// outside it.
void BlendPlane(const TPlane& APlane, const AVSubtitleRect& ARect, const TPlanePalette& APalette) {
  // The plane pixels whose centres fall inside the rectangle.
  const auto first = [](int AStart, double AScale) { return static_cast<int>(std::ceil(AStart / AScale - 0.5)); };
  // Example: with canvasX 2 and a rectangle starting at canvas x 5, ceil(2.5 - 0.5) = 2, and pixel
  // 2's centre 2.5 maps to canvas x 5.
  const int x0 = std::max(0, first(ARect.x, APlane.canvasX));
  const int x1 = std::min(APlane.width, first(ARect.x + ARect.w, APlane.canvasX));
  const int y0 = std::max(0, first(ARect.y, APlane.canvasY));
  const int y1 = std::min(APlane.height, first(ARect.y + ARect.h, APlane.canvasY));
  for (int y = y0; y < y1; ++y) {
    const int row = std::clamp(static_cast<int>((y + 0.5) * APlane.canvasY) - ARect.y, 0, ARect.h - 1);
    const uint8_t* source = ARect.data[0] + static_cast<ptrdiff_t>(row) * ARect.linesize[0];
    uint8_t* target = APlane.data + static_cast<ptrdiff_t>(y) * APlane.linesize;
    for (int x = x0; x < x1; ++x) {
      const int column = std::clamp(static_cast<int>((x + 0.5) * APlane.canvasX) - ARect.x, 0, ARect.w - 1);
      const uint8_t colour = source[column];
      const unsigned alpha = APalette.alpha[colour];
      // Fully transparent pixels leave the picture untouched.
      if (alpha == 0) continue;
      // Integer blend with rounding: alpha 128 of value 255 over target 0 gives (0 + 32640 + 127)
      // / 255 = 128.
      target[x] = static_cast<uint8_t>((target[x] * (255 - alpha) + APalette.value[colour] * alpha + 127) / 255);
    }
  }
}

}  // namespace

void BlendSubtitle(AVFrame& APicture, const AVSubtitle& ASubtitle, int ACanvasWidth, int ACanvasHeight) {
  const AVPixFmtDescriptor* descriptor = avutil.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(APicture.format));
  // Draws nothing without a descriptor or with an empty canvas or picture, which also keeps the
  // scale divisions below from dividing by zero.
  if (!descriptor || ACanvasWidth <= 0 || ACanvasHeight <= 0 || APicture.width <= 0 || APicture.height <= 0) return;
  const TMatrix matrix = MatrixOf(APicture);
  const bool full = FullRange(APicture);
  const double canvasX = static_cast<double>(ACanvasWidth) / APicture.width;
  const double canvasY = static_cast<double>(ACanvasHeight) / APicture.height;
  // Only SUBTITLE_BITMAP rectangles are drawn; others are skipped.
  for (unsigned i = 0; i < ASubtitle.num_rects; ++i) {
    const AVSubtitleRect& rect = *ASubtitle.rects[i];
    if (rect.type != SUBTITLE_BITMAP) continue;
    const std::array<TPlanePalette, 3> palettes = PlanePalettes(rect, matrix, full);
    // Planes 0 to 2 are Y, Cb and Cr; plane 0 is never subsampled.
    for (size_t p = 0; p < palettes.size(); ++p) {
      const int shiftX = p == 0 ? 0 : descriptor->log2_chroma_w;
      const int shiftY = p == 0 ? 0 : descriptor->log2_chroma_h;
      // For 4:2:0 both shifts are 1, so a 1920x1080 picture has 960x540 chroma planes, each pixel
      // spanning twice the canvas distance of a luma pixel.
      const TPlane plane{APicture.data[p],
                         APicture.linesize[p],
                         AV_CEIL_RSHIFT(APicture.width, shiftX),
                         AV_CEIL_RSHIFT(APicture.height, shiftY),
                         canvasX * (1 << shiftX),
                         canvasY * (1 << shiftY)};
      BlendPlane(plane, rect, palettes[p]);
    }
  }
}

}  // namespace engine

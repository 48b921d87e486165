// "nativehue": turns the chroma of every sample by the hue (100 = half a
// turn) and scales it by the saturation (-100 = grey, 100 = double), in
// 16-bit fixed point.

#include <cmath>
#include <memory>

#include "media/filters/adjust_filter.h"

namespace media {

namespace {

const AVClass kHueClass = MakeFilterLogClass("nativehue");

uint8_t Clip(int32_t AValue) { return static_cast<uint8_t>(AValue < 0 ? 0 : AValue > 255 ? 255 : AValue); }

class THueFilter final : public TAdjustFilter {
 public:
  THueFilter() : TAdjustFilter(kHueClass, {"hue", "saturation"}) {}

 protected:
  void Process(AVFrame& APicture, int AY, int AHeight, int32_t AHue, int32_t ASaturation) override {
    const long double angle = AHue * static_cast<long double>(M_PI) / 100;
    const long double factor = (ASaturation + 100) / 100.0L;
    const int32_t sv = static_cast<int32_t>(std::floor(std::sin(angle) * 65536 * factor + 0.5L));
    const int32_t cv = static_cast<int32_t>(std::floor(factor * std::cos(angle) * 65536 + 0.5L));
    // Rounded up, so that the last row and column of an odd-sized picture
    // are turned too.
    const int first = AY >> vshift_;
    const int rows = -((-(AY + AHeight)) >> vshift_) - first;
    const int width = -((-APicture.width) >> hshift_);
    for (int row = first; row < first + rows; ++row) {
      uint8_t* u = APicture.data[1] + static_cast<ptrdiff_t>(row) * APicture.linesize[1];
      uint8_t* v = APicture.data[2] + static_cast<ptrdiff_t>(row) * APicture.linesize[2];
      for (int x = 0; x < width; ++x) {
        const int32_t cu = u[x] - 128;
        const int32_t cr = v[x] - 128;
        u[x] = Clip((cv * cu - sv * cr + 8421376) >> 16);
        v[x] = Clip((sv * cu + cv * cr + 8421376) >> 16);
      }
    }
  }
};

std::unique_ptr<TNativeFilter> MakeHueFilter() { return std::make_unique<THueFilter>(); }

}  // namespace

const TNativeFilterRecord& NativeHueFilter() {
  static const TNativeFilterRecord record{"nativehue", "Software video equalizer(hue and saturation)",
                                          &MakeHueFilter};
  return record;
}

}  // namespace media

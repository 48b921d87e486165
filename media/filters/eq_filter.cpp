// "nativeeq": brightness and contrast of the luma samples, in 16-bit fixed
// point (contrast 100 doubles the distance from mid-grey).

#include <memory>

#include "media/filters/adjust_filter.h"

namespace media {

namespace {

const AVClass kEqClass = MakeFilterLogClass("nativeeq");

class TEqFilter final : public TAdjustFilter {
 public:
  TEqFilter() : TAdjustFilter(kEqClass, {"brightness", "contrast"}) {}

 protected:
  // Only the luma plane changes; the chroma planes pass through.
  void Process(AVFrame& APicture, int AY, int AHeight, int32_t ABrightness, int32_t AContrast) override {
    // Contrast gain in 16.16 fixed point: -100 gives 0, 0 gives 65536 (1.0), and 100 gives 131072
    // (2.0).
    const int32_t cf = ((AContrast + 100) * 65536) / 100;
    // Offset that keeps mid-grey near 128: brightness 0 and contrast 100 give cf >> 9 = 256 and bf
    // = 255 - 128 - 256 = -129, so sample 128 becomes 256 - 129 = 127.
    const int32_t bf = ((ABrightness + 100) * 511) / 200 - 128 - (cf >> 9);
    for (int row = AY; row < AY + AHeight; ++row) {
      uint8_t* p = APicture.data[0] + static_cast<ptrdiff_t>(row) * APicture.linesize[0];
      for (int x = 0; x < APicture.width; ++x) {
        const int32_t value = ((p[x] * cf) >> 16) + bf;
        p[x] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
  }
};

std::unique_ptr<TNativeFilter> MakeEqFilter() { return std::make_unique<TEqFilter>(); }

}  // namespace

// Built on the first call; the registry keeps its address.
const TNativeFilterRecord& NativeEqFilter() {
  static const TNativeFilterRecord record{"nativeeq", "Software video equalizer(brightness and contrast)",
                                          &MakeEqFilter};
  return record;
}

}  // namespace media

#pragma once

// What "nativehue" and "nativeeq" share: two values in -100..100, each
// either the filter's own or a host's bound value (media/filters/bound_values.h),
// read again for every slice of every picture.

#include <array>
#include <cstdint>
#include <string>

#include "media/filters/bound_values.h"
#include "media/filters/native_filter.h"

namespace media {

class TAdjustFilter : public TNativeFilter {
 public:
  // The argument "first:second:firstHandle:secondHandle"; every field is
  // trimmed and may be empty; a handle of 0 binds nothing.
  int Init(const std::string& AArgs) override;
  // Takes planar YUV and gives the same geometry.
  int Configure(const TPictureGeometry& AInput, TPictureGeometry& AOutput) override;
  // The whole picture is one slice.
  int Filter(AVFrame& APicture) override;

  // Rows AY to AY + AHeight of a writable picture: reads the values,
  // clamping what is out of range, and adjusts the rows unless both are 0.
  void Slice(AVFrame& APicture, int AY, int AHeight);

 protected:
  // ANames: the two values' names in the log lines ("hue", "saturation").
  TAdjustFilter(const AVClass& AClass, std::array<const char*, 2> ANames);
  // Adjusts rows AY to AY + AHeight with the two (clamped) values.
  virtual void Process(AVFrame& APicture, int AY, int AHeight, int32_t AFirst, int32_t ASecond) = 0;

  // Chroma subsampling of the configured pictures.
  int hshift_ = 0;
  int vshift_ = 0;

 private:
  int ParseField(const std::string& AField, int64_t& AValue) const;
  int32_t ReadClamped(size_t AIndex);

  TFilterLog log_;
  std::array<const char*, 2> names_;
  // The own values; values_ point at them unless a handle binds a host's.
  std::array<TBoundValueRef, 2> own_{std::make_shared<TBoundValue>(0), std::make_shared<TBoundValue>(0)};
  std::array<TBoundValueRef, 2> values_ = own_;
  std::array<int32_t, 2> reported_{0, 0};
};

}  // namespace media

/*
 * Lists the planar 8-bit YUV formats the native filters accept and routes a filter's messages into
 * libavutil's log. A TFilterLog passes its own address as the log context. Its first member is the
 * AVClass pointer, so the logger finds the class there and FilterItemName returns that class's
 * name.
 */
#include "media/filters/native_filter.h"

#include <algorithm>
#include <array>
#include <cstdarg>

namespace media {

namespace {

constexpr std::array<AVPixelFormat, 10> kFormats = {
    AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUV411P,
    AV_PIX_FMT_YUV440P,  AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ440P};

const char* FilterItemName(void* AContext) { return (*static_cast<const AVClass* const*>(AContext))->class_name; }

}  // namespace

std::span<const AVPixelFormat> NativeFilterFormats() { return kFormats; }

bool IsNativeFilterFormat(int AFormat) {
  return std::find(kFormats.begin(), kFormats.end(), static_cast<AVPixelFormat>(AFormat)) != kFormats.end();
}

void TFilterLog::Log(int ALevel, const char* AFormat, ...) const {
  // Nothing is logged until libavutil's entry points are loaded.
  if (!ff::avutil.av_vlog) return;
  va_list args;
  va_start(args, AFormat);
  ff::avutil.av_vlog(const_cast<TFilterLog*>(this), ALevel, AFormat, args);
  va_end(args);
}

AVClass MakeFilterLogClass(const char* AName) {
  AVClass avClass{};
  avClass.class_name = AName;
  avClass.item_name = &FilterItemName;
  avClass.version = LIBAVUTIL_VERSION_INT;
  avClass.category = AV_CLASS_CATEGORY_FILTER;
  return avClass;
}

}  // namespace media

#pragma once

// The system's own picture filters ("nativehue", "nativeeq", "rotate").
//
// libavfilter keeps its filter list to itself, so these filters are not
// libavfilter filters: the engine cuts a filter text at their names and runs
// each of them between a buffer sink and a buffer source of the library's
// graphs (engine/video/filter_chain.cpp). A filter instance lives in one such
// chain, on the worker thread of its task.

#include <memory>
#include <span>
#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

namespace media {

// The size, pixel format and pixel aspect of the pictures on one side of a
// filter.
struct TPictureGeometry {
  int width = 0;
  int height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  AVRational sample_aspect_ratio{0, 1};
};

// The pixel formats every native filter takes: planar YUV, 8 bits a sample.
std::span<const AVPixelFormat> NativeFilterFormats();
bool IsNativeFilterFormat(int AFormat);

// Messages of a filter, through the libraries' log (so they reach the
// logger) under the filter's name. Its address is the log context.
class TFilterLog {
 public:
  explicit TFilterLog(const AVClass& AClass) : avClass_(&AClass) {}
  void Log(int ALevel, const char* AFormat, ...) const __attribute__((format(printf, 3, 4)));

 private:
  const AVClass* avClass_;  // must stay the first member: av_log reads it
};

// A class for a filter's log context named AName.
AVClass MakeFilterLogClass(const char* AName);

class TNativeFilter {
 public:
  virtual ~TNativeFilter() = default;
  // The filter's start with the text after "=" (empty when there is none):
  // 0, or a negative error code after the filter has logged why.
  virtual int Init(const std::string& AArgs) = 0;
  // The pictures that will come in: 0 and the geometry of the pictures that
  // will go out, or a negative error code.
  virtual int Configure(const TPictureGeometry& AInput, TPictureGeometry& AOutput) = 0;
  // Filters one picture of the configured geometry: on success APicture
  // holds the result (changed in place or replaced).
  virtual int Filter(AVFrame& APicture) = 0;
};

// A filter's description: its name in filter texts, what it does, and how
// an instance is made.
struct TNativeFilterRecord {
  const char* name;
  const char* description;  // null when it has none
  std::unique_ptr<TNativeFilter> (*create)();
};

// Hue and saturation: "nativehue=hue:saturation:hueHandle:saturationHandle".
const TNativeFilterRecord& NativeHueFilter();
// Brightness and contrast: "nativeeq=brightness:contrast:brightnessHandle:contrastHandle".
const TNativeFilterRecord& NativeEqFilter();
// Rotation by whole degrees: "rotate=angle" (45 when absent).
const TNativeFilterRecord& RotateFilter();

}  // namespace media

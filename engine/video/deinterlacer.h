#pragma once

// Deinterlacing of decoded pictures, one at a time, with the filter
// library's "yadif" filter.
//
// yadif looks at the picture after the current one before it gives the
// current one out. To get every picture back at once, each picture is fed
// twice: the second copy stands in for the next picture, while the previous
// picture is the real one. A picture of a new size or pixel format rebuilds
// the filter (and starts its history afresh).
//
// One deinterlacer serves one input stream, on the task's thread. It must be
// destroyed while the media libraries are loaded.

#include "media/ffmpeg/ffmpeg_ptr.h"

namespace engine {

class TDeinterlacer {
 public:
  // Replaces the planes of APicture by deinterlaced ones; its other
  // properties (times, flags, aspect ratio) stay. False, with APicture as it
  // was, when the filter cannot take the picture.
  bool Deinterlace(AVFrame& APicture);

 private:
  // Makes the filter for APicture's geometry unless it has it already.
  bool Configure(const AVFrame& APicture);
  bool Build(const AVFrame& APicture);
  // Feeds AInput once and keeps the last picture that came out in AOutput.
  bool Feed(const AVFrame& AInput, AVFrame& AOutput);

  media::FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;  // belongs to graph_
  AVFilterContext* sink_ = nullptr;    // belongs to graph_
  int width_ = 0;
  int height_ = 0;
  int format_ = AV_PIX_FMT_NONE;
  int64_t next_pts_ = 0;  // yadif wants rising times; the pictures' own are kept aside
};

}  // namespace engine

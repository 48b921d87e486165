#pragma once

// The native stage that burns bitmap subtitles into the pictures: right
// after the pictures are fitted to the output size (before the filter text,
// so a frame padded around the picture keeps its bars clear), each picture
// gets the subtitle shown at its time (video/bitmap_subtitles.h), its
// canvas stretched over the picture. Built by the filter graph
// (video/filter_graph.cpp), not named in filter texts.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/video/bitmap_subtitles.h"
#include "media/filters/native_filter.h"

namespace engine {

class TBitmapBurnFilter : public media::TNativeFilter {
 public:
  // ASubtitles: what to draw; ATimeBase: that of the pictures' times;
  // ASourceWidth x ASourceHeight: the canvas of subtitles that name none
  // (the pictures' size before they were fitted).
  TBitmapBurnFilter(std::shared_ptr<TBitmapSubtitles> ASubtitles, AVRational ATimeBase, int32_t ASourceWidth,
                    int32_t ASourceHeight);

  int Init(const std::string& AArgs) override;
  int Configure(const media::TPictureGeometry& AInput, media::TPictureGeometry& AOutput) override;
  int Filter(AVFrame& APicture) override;

 private:
  std::shared_ptr<TBitmapSubtitles> subtitles_;
  AVRational timeBase_;
  int32_t sourceWidth_;
  int32_t sourceHeight_;
};

}  // namespace engine

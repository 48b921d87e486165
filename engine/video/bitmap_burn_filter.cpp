/*
 * Draws the queued bitmap subtitle for each picture's time. Init rejects a missing queue,
 * Configure passes native formats through unchanged, and Filter looks the subtitle up and blends
 * it in place.
 */
#include "engine/video/bitmap_burn_filter.h"

#include <cerrno>
#include <utility>

#include "engine/video/bitmap_blend.h"

namespace engine {

using media::ff::avutil;

TBitmapBurnFilter::TBitmapBurnFilter(std::shared_ptr<TBitmapSubtitles> ASubtitles, AVRational ATimeBase,
                                     int32_t ASourceWidth, int32_t ASourceHeight)
    : subtitles_(std::move(ASubtitles)),
      timeBase_(ATimeBase),
      sourceWidth_(ASourceWidth),
      sourceHeight_(ASourceHeight) {}

int TBitmapBurnFilter::Init(const std::string&) { return subtitles_ ? 0 : AVERROR(EINVAL); }

int TBitmapBurnFilter::Configure(const media::TPictureGeometry& AInput, media::TPictureGeometry& AOutput) {
  if (!media::IsNativeFilterFormat(AInput.format)) return AVERROR(EINVAL);
  AOutput = AInput;
  return 0;
}

int TBitmapBurnFilter::Filter(AVFrame& APicture) {
  // A picture without a time cannot be matched to a subtitle and passes through undrawn.
  if (APicture.pts == AV_NOPTS_VALUE) return 0;
  // The queue keeps microseconds, so the picture time is rescaled; At also drops subtitles long
  // over.
  const TShownSubtitle* shown = subtitles_->At(avutil.av_rescale_q(APicture.pts, timeBase_, AVRational{1, AV_TIME_BASE}));
  if (!shown) return 0;
  // Made writable only when something is drawn, so pictures without a subtitle are never copied.
  const int result = avutil.av_frame_make_writable(&APicture);
  if (result < 0) return result;
  // A subtitle without a canvas of its own is placed in the source picture size.
  const bool own = shown->canvas_width > 0 && shown->canvas_height > 0;
  BlendSubtitle(APicture, *shown->subtitle, own ? shown->canvas_width : sourceWidth_,
                own ? shown->canvas_height : sourceHeight_);
  return 0;
}

}  // namespace engine

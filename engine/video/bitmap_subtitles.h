#pragma once

// The bitmap subtitles of the stream burned into the pictures (DVD, Blu-ray
// PGS, DVB), as decoded, on the pictures' clock. Each shows from its start
// to its end; a later one ends an earlier one still shown, since PGS (and
// DVB without a time-out) leave the end open until the next subtitle, which
// may be an empty one that only clears the screen. Filled by the packet
// loop, read by the drawing stage of each video output
// (video/bitmap_burn_filter.h); both on the run thread.

#include <cstdint>
#include <deque>
#include <string>

#include "media/ffmpeg/ffmpeg_ptr.h"

namespace engine {

struct TShownSubtitle {
  media::SubtitlePtr subtitle;
  int64_t start = 0;         // microseconds on the pictures' clock
  int64_t end = INT64_MAX;   // the same; INT64_MAX: until the next one
  int32_t canvas_width = 0;  // the picture size its rectangles are placed in;
  int32_t canvas_height = 0; // 0 x 0: the pictures' own
};

// When a subtitle shows, in microseconds on the pictures' clock.
struct TShownTimes {
  int64_t start = 0;
  int64_t end = INT64_MAX;  // until the next one
};

// The times of ASubtitle, decoded from a packet at APacketTime that lasts
// APacketDuration (0: not known): its display times count from the packet;
// an end it leaves open is the packet's, when the packet has a duration.
TShownTimes ShownTimes(const AVSubtitle& ASubtitle, int64_t APacketTime, int64_t APacketDuration);

class TBitmapSubtitles {
 public:
  // Takes ASubtitle, shown at ATimes, placed in a canvas of ACanvasWidth x
  // ACanvasHeight. It ends those before it; one without rectangles only
  // does that. Nothing is taken once stopped.
  void Add(media::SubtitlePtr ASubtitle, const TShownTimes& ATimes, int32_t ACanvasWidth, int32_t ACanvasHeight);
  // The subtitle shown at ATime, or null. Subtitles over long before ATime
  // are forgotten (every output's pictures come in order of time, within a
  // few frames of each other).
  const TShownSubtitle* At(int64_t ATime);
  // Nothing shows from ATime on, and nothing more is taken.
  void Stop(int64_t ATime);
  bool Stopped() const { return stopped_; }

 private:
  std::deque<TShownSubtitle> shown_;  // by start
  bool stopped_ = false;
};

// Why ASubtitle cannot be drawn, in words (empty: it can): a bitmap
// rectangle without pixels or palette, or of an impossible size.
std::string UndrawableReason(const AVSubtitle& ASubtitle);

}  // namespace engine

/*
 * Keeps decoded bitmap subtitles in a deque ordered by start, with the times they show on the
 * pictures' clock. ShownTimes derives those times from the packet. Add trims whatever the new
 * subtitle overlaps and appends it, At prunes old entries and finds the latest one started, and
 * Stop cuts everything at a time and closes the queue. UndrawableReason checks a subtitle's
 * rectangles before it is added.
 */
#include "engine/video/bitmap_subtitles.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/format.h"

namespace engine {

namespace {

// How long a subtitle is kept after its end, for the pictures of a slower
// output.
constexpr int64_t kKeptAfterEnd = 10 * int64_t{AV_TIME_BASE};
// Larger rectangles are damage: no picture format is that large.
constexpr int kMaxSide = 16384;

// Display times are in milliseconds; widening before the multiply keeps UINT32_MAX from
// overflowing.
int64_t Milliseconds(uint32_t AValue) { return int64_t{AValue} * 1000; }

}  // namespace

TShownTimes ShownTimes(const AVSubtitle& ASubtitle, int64_t APacketTime, int64_t APacketDuration) {
  TShownTimes times;
  times.start = APacketTime + Milliseconds(ASubtitle.start_display_time);
  // An end of UINT32_MAX, or one not after the start, counts as open. Example: start 0 and end
  // 2000 in a packet at 5000000 give 5000000 to 7000000.
  const bool known = ASubtitle.end_display_time != UINT32_MAX && ASubtitle.end_display_time > ASubtitle.start_display_time;
  if (known) {
    times.end = APacketTime + Milliseconds(ASubtitle.end_display_time);
  } else if (APacketDuration > 0) {
    times.end = APacketTime + APacketDuration;
  }
  return times;
}

void TBitmapSubtitles::Add(media::SubtitlePtr ASubtitle, const TShownTimes& ATimes, int32_t ACanvasWidth,
                           int32_t ACanvasHeight) {
  if (stopped_ || !ASubtitle) return;
  // The newer subtitle takes the screen over.
  while (!shown_.empty() && shown_.back().start >= ATimes.start) shown_.pop_back();
  // The previous entry is cut at the new start, so an open end of INT64_MAX becomes a real one.
  if (!shown_.empty()) shown_.back().end = std::min(shown_.back().end, ATimes.start);
  // An empty subtitle or an empty span only clears the screen; nothing is stored.
  if (ASubtitle->num_rects == 0 || ATimes.end <= ATimes.start) return;
  TShownSubtitle shown;
  shown.subtitle = std::move(ASubtitle);
  shown.start = ATimes.start;
  shown.end = ATimes.end;
  shown.canvas_width = ACanvasWidth;
  shown.canvas_height = ACanvasHeight;
  shown_.push_back(std::move(shown));
}

const TShownSubtitle* TBitmapSubtitles::At(int64_t ATime) {
  // Drops entries ended more than ten seconds before ATime from the front, stopping at the first
  // open-ended one, which keeps it and all that follow.
  while (!shown_.empty() && shown_.front().end != INT64_MAX && shown_.front().end < ATime - kKeptAfterEnd) {
    shown_.pop_front();
  }
  // Newest first: the latest entry started by ATime decides, and if it has already ended, nothing
  // shows.
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (it->start > ATime) continue;
    return ATime < it->end ? &*it : nullptr;
  }
  return nullptr;
}

void TBitmapSubtitles::Stop(int64_t ATime) {
  stopped_ = true;
  while (!shown_.empty() && shown_.back().start >= ATime) shown_.pop_back();
  for (TShownSubtitle& shown : shown_) shown.end = std::min(shown.end, ATime);
}

std::string UndrawableReason(const AVSubtitle& ASubtitle) {
  if (ASubtitle.num_rects > 0 && !ASubtitle.rects) return "its rectangles are missing";
  for (unsigned i = 0; i < ASubtitle.num_rects; ++i) {
    const AVSubtitleRect* rect = ASubtitle.rects[i];
    if (!rect) return "a rectangle is missing";
    if (rect->type != SUBTITLE_BITMAP) continue;  // text beside the picture is not drawn
    if (rect->w <= 0 || rect->h <= 0 || rect->w > kMaxSide || rect->h > kMaxSide) {
      return platform::Format("a rectangle of %dx%d pixels", rect->w, rect->h);
    }
    // Offsets beyond kMaxSide in either direction are taken as damage.
    if (std::abs(rect->x) > kMaxSide || std::abs(rect->y) > kMaxSide) {
      return platform::Format("a rectangle at %d,%d", rect->x, rect->y);
    }
    // Each row must hold at least w bytes, as blending reads columns up to w - 1.
    if (!rect->data[0] || !rect->data[1] || rect->linesize[0] < rect->w) return "a rectangle without pixels or palette";
    // One to 256 colours, matching the 256 palette entries blending fills.
    if (rect->nb_colors <= 0 || rect->nb_colors > 256) return platform::Format("a palette of %d colours", rect->nb_colors);
  }
  return {};
}

}  // namespace engine

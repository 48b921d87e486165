/*
 * Guards array growth against a 32-bit byte limit and turns time texts into microseconds with the
 * media library's parser, raising an exception when parsing fails. ParseForcedKeyFrames splits a
 * comma list and parses each item with ParseTimeOrFail. It then stores the times, rescaled to the
 * encoder's time base, together with their count on the output stream.
 */
#include "engine/shared_routines.h"

#include <cstddef>

#include "engine/ffmpeg_exception.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "platform/format.h"

namespace engine {

void CheckArrayGrowth(size_t AElementSize, int64_t ANewCount) {
  // Integer division, so for 8-byte elements the limit is 2147483647 / 8 = 268435455; because the
  // test is >=, a count equal to the limit already fails.
  const int64_t limit = std::numeric_limits<int32_t>::max() / static_cast<int64_t>(AElementSize);
  if (ANewCount >= limit) throw platform::Exception("Array too big.");
}

int64_t ParseTimeOrFail(const std::string& AContext, const std::string& AText, bool AIsDuration) {
  int64_t us = 0;
  if (media::ff::avutil.av_parse_time(&us, AText.c_str(), AIsDuration ? 1 : 0) < 0) {
    throw FFmpegException(
        platform::Format("Invalid %s specification for %s: %s", AIsDuration ? "duration" : "date", AContext, AText));
  }
  return us;
}

namespace {

// Empty items are kept: "a,,b" gives "a", "", "b", and an empty text gives a single empty item.
std::vector<std::string> SplitAtCommas(const std::string& AText) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = AText.find(',', start);
    items.push_back(AText.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

}  // namespace

void ParseForcedKeyFrames(const std::string& ATimes, TAVOutputStream& AOst, const AVCodecContext& AEnc) {
  const std::vector<std::string> items = SplitAtCommas(ATimes);
  std::vector<int64_t> times;
  try {
    // Reserving first turns a failed allocation into the engine's own exception, and the push_back
    // calls below then never reallocate.
    times.reserve(items.size());
  } catch (const std::bad_alloc&) {
    throw platform::Exception("Could not allocate forced key frames array.");
  }
  const AVRational microseconds{1, AV_TIME_BASE};
  for (const std::string& item : items) {
    const int64_t t = ParseTimeOrFail("force_key_frames", item, true);
    // av_rescale_q rounds to the nearest tick: with an encoder time base of 1/25, 2000000
    // microseconds becomes 50.
    times.push_back(media::ff::avutil.av_rescale_q(t, microseconds, AEnc.time_base));
  }
  // The size is read here because the move below leaves times empty.
  AOst.forced_kf_count = static_cast<int32_t>(times.size());
  AOst.forced_kf_pts = std::move(times);
}

}  // namespace engine

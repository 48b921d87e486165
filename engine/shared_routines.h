#pragma once

// Small routines shared by the engine's parts: growing an engine array,
// parsing time options and forced key-frame times.

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/records.h"
#include "platform/exceptions.h"

namespace engine {

// Raises platform::Exception "Array too big." when an array of elements of
// AElementSize bytes may not hold ANewCount elements: the count must stay
// below 2147483647 / AElementSize.
void CheckArrayGrowth(size_t AElementSize, int64_t ANewCount);

// Grows AArray to ANewCount elements, the added ones value-initialised (zero).
// Does nothing when it already holds that many. Raises platform::Exception
// "Array too big." (see CheckArrayGrowth, checked first) or "Could not alloc
// buffer." when the memory cannot be had.
template <typename T>
void GrowArray(std::vector<T>& AArray, int64_t ANewCount) {
  CheckArrayGrowth(sizeof(T), ANewCount);
  if (static_cast<int64_t>(AArray.size()) >= ANewCount) return;
  try {
    AArray.resize(static_cast<size_t>(ANewCount));
  } catch (const std::bad_alloc&) {
    throw platform::Exception("Could not alloc buffer.");
  }
}

// A time (AIsDuration false: a date) or a duration in microseconds, parsed by
// the media library's time parser. An unparsable text raises FFmpegException
// "Invalid duration specification for <AContext>: <AText>" ("date" instead of
// "duration" for dates).
int64_t ParseTimeOrFail(const std::string& AContext, const std::string& AText, bool AIsDuration);

// Fills the forced key-frame times of AOst from ATimes, a comma-separated list
// of durations (one entry per item, so "a,b,c" gives three), each rescaled
// from microseconds to the time base of AEnc. An item that is no duration
// raises as ParseTimeOrFail with the context "force_key_frames"; callers skip
// an empty text.
void ParseForcedKeyFrames(const std::string& ATimes, TAVOutputStream& AOst, const AVCodecContext& AEnc);

}  // namespace engine

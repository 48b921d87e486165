#pragma once

// A profile's frame rate is the most its device takes: an input at or below
// it keeps its own rate, one above it is brought down to it. The rate of a
// variable-rate input is its average, and a measured rate counts as the
// common rate it is within 0.2 % of (a container's 2997/100 is the NTSC
// 30000/1001), so that an input at the ceiling is not converted for nothing.

#include <optional>
#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

namespace encoder {

// A rate text as platform/frame_rate_text.h reads it (whole, decimal or
// fraction; "29.97" is the NTSC 30000/1001, other decimals exact); nullopt
// for anything else.
std::optional<AVRational> ParseFrameRate(const std::string& AText);

// The rate of the rate text AText as the engine's "r" option takes it
// ("30000/1001" for "29.97"); AText itself when it is no rate text, so that
// the engine names the fault.
std::string EngineFrameRate(const std::string& AText);

// Whether two rate texts stand for the same rate ("29.97" and
// "30000/1001"); texts that are no rate must be the same text.
bool SameFrameRate(const std::string& A, const std::string& B);

// A measured rate (a stream's) as a rate text: the common rates by their
// exact fractions (a rate within 0.2 % of 23.976 is "24000/1001"), others
// in thousandths at most.
std::string FrameRateText(AVRational ARate);

// ARate in frames per second for people: "25", "29.97", "23.976".
std::string FrameRateForPeople(AVRational ARate);

// Whether the measured rate AInput (taken as the common rate it is close
// to) is above the ceiling ACeiling.
bool AboveFrameRateCeiling(AVRational AInput, AVRational ACeiling);

// The output rate for an input at AInput under the ceiling ACeiling (a
// rate text): the ceiling (as EngineFrameRate) when the input's rate is
// unknown or above it, else the input's own rate (FrameRateText); ACeiling
// as it is when it is no rate text.
std::string CappedFrameRate(AVRational AInput, const std::string& ACeiling);

}  // namespace encoder

#pragma once

// The six values a user may override in a device profile before a
// conversion (video bit rate, frame rate, picture size, audio bit rate,
// sample rate, channels): the forms they must have and how they are written
// back into the profile. The advanced settings dialog and the command-line
// host's --set both use them.

#include <string>

#include "settings/video_profile.h"

namespace settings {

// The six texts, in the dialog's order.
struct TAdvancedValues {
  std::string VideoBitrate;
  std::string FrameRate;
  std::string VideoSize;
  std::string AudioBitrate;
  std::string SampleRate;
  std::string Channel;
};

// The value a check refused.
enum class TAdvancedField { None, VideoBitrate, FrameRate, VideoSize, AudioBitrate, SampleRate, Channel };

// What any device takes: values outside are refused.
constexpr long long kMinBitRate = 8000;        // bits per second, video and sound
constexpr long long kMaxBitRate = 200000000;
constexpr long long kMaxFrameRate = 240;       // pictures per second, from 1
constexpr long long kMinFrameSide = 16;        // pixels, width and height
constexpr long long kMaxFrameSide = 8192;
constexpr long long kMinSampleRate = 8000;     // samples per second
constexpr long long kMaxSampleRate = 192000;

// The profile's six default values, with a video size of "-1" shown as "auto".
TAdvancedValues AdvancedValuesOf(const TVideoProfile& AProfile);

// The first of the six texts, in the order above, that does not have its
// form or is out of range: a bit rate is digits with an optional "k" or "K"
// (8k to 200M), a frame rate a rate text of platform/frame_rate_text.h
// (whole, "29.97" or "30000/1001"; 1 to 240), a size "auto" or width "x"
// or "X" height (each 16 to 8192), a sample rate digits (8000 to 192000),
// the channel count 1 or 2. None when all six are good.
TAdvancedField FirstInvalidAdvancedValue(const TAdvancedValues& AValues);

// "1" and "2" stay; any other channel text becomes "1".
std::string NormalChannel(const std::string& AText);

// Writes the six texts into AProfile with its setters in the order above,
// exactly as typed except for the channel (NormalChannel).
void WriteAdvancedValues(const TAdvancedValues& AValues, TVideoProfile& AProfile);

}  // namespace settings

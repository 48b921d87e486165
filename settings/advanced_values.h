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

// The value whose form a check refused (the channel is never refused).
enum class TAdvancedField { None, VideoBitrate, FrameRate, VideoSize, AudioBitrate, SampleRate };

// The profile's six default values, with a video size of "-1" shown as "auto".
TAdvancedValues AdvancedValuesOf(const TVideoProfile& AProfile);

// The first of the five checked texts, in the order above, that does not
// have its form: a bit rate is digits with an optional "k" or "K", a frame
// rate and a sample rate are digits, a size is "auto" or width "x" or "X"
// height. None when all five have it.
TAdvancedField FirstInvalidAdvancedValue(const TAdvancedValues& AValues);

// "1" and "2" stay; any other channel text becomes "1".
std::string NormalChannel(const std::string& AText);

// Writes the six texts into AProfile with its setters in the order above,
// exactly as typed except for the channel (NormalChannel).
void WriteAdvancedValues(const TAdvancedValues& AValues, TVideoProfile& AProfile);

}  // namespace settings

#pragma once

// The device targets of the end-to-end tests: a container with the codecs,
// sizes and audio formats a phone or player wants, as engine options.

#include <string>
#include <utility>
#include <vector>

#include "tests/engine/run_test_support.h"

namespace engine::testing {

struct TDeviceTarget {
  const char* name;
  const char* extension;
  std::vector<std::pair<const char*, const char*>> options;
  const char* video;  // "video:<codec>" as the probe names it
  const char* audio;  // "audio:<codec>"
  int width;          // 0: the input's size
  int height;
  int sample_rate;
  int channels;
};

inline const std::vector<TDeviceTarget>& DeviceTargets() {
  static const std::vector<TDeviceTarget> targets = {
      {"mp4", "mp4", {{"vcodec", "libx264"}, {"acodec", "aac"}, {"ar", "44100"}, {"ac", "2"}, {"s", "320x240"}},
       "video:h264", "audio:aac", 320, 240, 44100, 2},
      {"3gp", "3gp", {{"vcodec", "h263"}, {"acodec", "aac"}, {"ar", "22050"}, {"ac", "1"}, {"s", "176x144"}},
       "video:h263", "audio:aac", 176, 144, 22050, 1},
      {"3gp_8khz", "3gp", {{"vcodec", "h263"}, {"acodec", "aac"}, {"ar", "8000"}, {"ac", "1"}, {"s", "176x144"}},
       "video:h263", "audio:aac", 176, 144, 8000, 1},
      {"avi", "avi", {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"ar", "44100"}, {"ac", "2"}},
       "video:mpeg4", "audio:mp3", 0, 0, 44100, 2},
      {"mpeg", "mpg", {{"vcodec", "mpeg2video"}, {"acodec", "mp2"}, {"ar", "48000"}, {"ac", "2"}, {"f", "vob"}},
       "video:mpeg2video", "audio:mp2", 0, 0, 48000, 2},
      {"wmv", "wmv", {{"vcodec", "wmv2"}, {"acodec", "wmav2"}, {"ar", "44100"}, {"ac", "2"}, {"s", "320x240"}},
       "video:wmv2", "audio:wmav2", 320, 240, 44100, 2},
      {"webm", "webm", {{"vcodec", "libvpx"}, {"acodec", "libvorbis"}, {"ar", "44100"}, {"ac", "2"}},
       "video:vp8", "audio:vorbis", 0, 0, 44100, 2},
  };
  return targets;
}

// The steps of converting AInput into AOutput for ATarget, without subtitles
// (the devices take none).
inline std::vector<TTaskStep> TargetSteps(const std::string& AInput, const TDeviceTarget& ATarget,
                                          const std::string& AOutput) {
  std::vector<TTaskStep> steps = {In(AInput)};
  for (const auto& [name, value] : ATarget.options) steps.push_back(Opt(name, value));
  steps.push_back(Opt("sn", ""));
  steps.push_back(Out(AOutput));
  return steps;
}

inline const TDeviceTarget& DeviceTarget(const std::string& AName) {
  for (const TDeviceTarget& target : DeviceTargets()) {
    if (AName == target.name) return target;
  }
  ADD_FAILURE() << "no device target " << AName;
  return DeviceTargets().front();
}

}  // namespace engine::testing

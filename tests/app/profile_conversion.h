#pragma once

// Converting a file for a device profile through the encoder component: the
// profile's Default values fill an output record and its extra option text
// becomes the record's option text; the run goes on this thread.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "encoder/ff_encoder.h"
#include "media/loader/ff_loader.h"
#include "settings/video_profile.h"

namespace apptest {

// A bit rate, sample rate or channel count with an optional thousand suffix.
inline std::string ThousandsText(std::string text) {
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
    text.pop_back();
    return std::to_string(std::stoll(text) * 1000);
  }
  return std::to_string(std::stoll(text));
}

// The output record of the profile: its Default values in the record's
// fields, its extra option text as the record's option text. A size of "-1"
// or "auto" sets none: the output keeps the source's picture size.
inline encoder::TOutputOptions ProfileOutputOptions(const TVideoProfile& profile) {
  encoder::TOutputOptions options;
  options.VideoCodec = profile.GetVideoCodecDefault();
  options.AudioCodec = profile.GetAudioCodecDefault();
  options.AudioChannels = std::stoi(ThousandsText(profile.GetAudioChannelDefault()));
  options.AudioSampleRate = std::stoi(ThousandsText(profile.GetAudioSampleRateDefault()));
  options.AudioBitrate = std::stoi(ThousandsText(profile.GetAudioBitrateDefault()));
  options.FrameRate = profile.GetVideoFrameRateDefault();
  options.VideoBitrate = std::stoi(ThousandsText(profile.GetVideoBirateDefault()));
  const std::string& size = profile.GetVideoSizeDefault();
  if (size != "-1" && size != "auto") options.FrameSize = size;
  if (options.AudioCodec == "aac") options.ExtOptions = "strict=experimental<CRLF>";
  options.ExtOptions += profile.GetExtOptions();
  return options;
}

// Converts input into output for the profile through the encoder component;
// failures are test failures.
inline void ConvertForProfile(const TVideoProfile& profile, const std::string& input, const std::string& output) {
  media::TFFLoader& loader = media::FFLoaderInstance();
  loader.SetLibraryPath("");
  ASSERT_TRUE(loader.Load(media::EncoderLibraries)) << loader.LastErrMsg();
  encoder::TCustomEncoder encoder;
  ASSERT_EQ(encoder.AddTask(input), 0) << encoder.LastErrMsg();
  encoder::TOutputOptions options = ProfileOutputOptions(profile);
  ASSERT_TRUE(encoder.SetOutputFile(0, output, &options))
      << profile.GetProfileName() << ": " << encoder.LastErrMsg();
  encoder.Start(0);
  ASSERT_TRUE(encoder.Terminated());
  ASSERT_TRUE(encoder.Task(0).Finished()) << encoder.Task(0).FatalMessage();
  EXPECT_FALSE(encoder.Task(0).FatalException()) << encoder.Task(0).FatalMessage();
}

}  // namespace apptest

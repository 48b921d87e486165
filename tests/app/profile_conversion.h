#pragma once

// Converting a file for a device profile by driving one engine directly:
// the profile's Default values and its extra option text become engine
// options in the order in which an output option record is applied (codecs,
// the option text, the record's fields, the picture size), then the output
// is opened and the run goes on this thread. Stands in for the encoder
// component until that component can take the profile's output record.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/custom_ffmpeg.h"
#include "media/loader.h"
#include "settings/video_profile.h"

namespace apptest {

using TEngineOption = std::pair<std::string, std::string>;

// A bit rate, sample rate or channel count with an optional thousand suffix.
inline std::string ThousandsText(std::string text) {
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
    text.pop_back();
    return std::to_string(std::stoll(text) * 1000);
  }
  return std::to_string(std::stoll(text));
}

// The lines of "<CRLF>"-joined option text as name/value pairs.
inline std::vector<TEngineOption> OptionTextLines(const std::string& text) {
  std::vector<TEngineOption> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find("<CRLF>", start), text.size());
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    lines.emplace_back(line.substr(0, equals), equals == std::string::npos ? "" : line.substr(equals + 1));
    start = end + 6;
  }
  return lines;
}

// The engine options of an output for the profile, in the order the output
// record applies them. A size of "-1" or "auto" sets none: the output keeps
// the source's picture size.
inline std::vector<TEngineOption> ProfileEngineOptions(const TVideoProfile& profile) {
  std::vector<TEngineOption> options = {{"vcodec", profile.GetVideoCodecDefault()},
                                        {"acodec", profile.GetAudioCodecDefault()}};
  if (profile.GetAudioCodecDefault() == "aac") options.emplace_back("strict", "experimental");
  for (const TEngineOption& line : OptionTextLines(profile.GetExtOptions())) options.push_back(line);
  options.insert(options.end(), {{"ac", ThousandsText(profile.GetAudioChannelDefault())},
                                 {"ar", ThousandsText(profile.GetAudioSampleRateDefault())},
                                 {"ab", ThousandsText(profile.GetAudioBitrateDefault())},
                                 {"r", profile.GetVideoFrameRateDefault()},
                                 {"vb", ThousandsText(profile.GetVideoBirateDefault())}});
  const std::string& size = profile.GetVideoSizeDefault();
  if (size != "-1" && size != "auto") options.emplace_back("s", size);
  return options;
}

// Converts input into output for the profile; failures are test failures.
inline void ConvertForProfile(const TVideoProfile& profile, const std::string& input, const std::string& output) {
  media::TFFLoader& loader = media::FFLoaderInstance();
  loader.SetLibraryPath("");
  ASSERT_TRUE(loader.Load(media::EncoderLibraries)) << loader.LastErrMsg();
  auto engine = std::make_unique<engine::TCustomFFmpeg>(2);
  ASSERT_TRUE(engine->OpenInputFile(input)) << engine->LastErrMsg();
  for (const auto& [name, value] : ProfileEngineOptions(profile)) {
    try {
      engine->SetExtOption(name, value);
    } catch (const std::exception& e) {
      FAIL() << profile.GetProfileName() << ": option " << name << "=" << value << " refused: " << e.what();
    }
  }
  ASSERT_GT(engine->OpenOutputFile(output, false), 0) << engine->LastErrMsg();
  engine->StartConvert(false);
  ASSERT_TRUE(engine->Finished()) << engine->FatalMessage();
  EXPECT_FALSE(engine->FatalException()) << engine->FatalMessage();
}

}  // namespace apptest

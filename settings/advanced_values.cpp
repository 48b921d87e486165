#include "settings/advanced_values.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace settings {

namespace {

struct TCodeDeleter {
  void operator()(pcre2_code* ACode) const { pcre2_code_free(ACode); }
};
struct TMatchDataDeleter {
  void operator()(pcre2_match_data* AData) const { pcre2_match_data_free(AData); }
};

// Whether the UTF-8 text matches the pattern (default options).
bool Matches(const char* APattern, const std::string& AText) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, TCodeDeleter> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(APattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr));
  if (!code) return false;
  std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(AText.data()), AText.size(), 0, 0, data.get(),
                     nullptr) >= 0;
}

constexpr const char* kBitRate = "^(\\d)+[kK]?$";
constexpr const char* kDigits = "^(\\d)+$";
constexpr const char* kSize = "^((auto)|((\\d)+[xX](\\d)+))$";

}  // namespace

TAdvancedValues AdvancedValuesOf(const TVideoProfile& AProfile) {
  TAdvancedValues values{AProfile.GetVideoBirateDefault(),     AProfile.GetVideoFrameRateDefault(),
                         AProfile.GetVideoSizeDefault(),       AProfile.GetAudioBitrateDefault(),
                         AProfile.GetAudioSampleRateDefault(), AProfile.GetAudioChannelDefault()};
  if (values.VideoSize == "-1") values.VideoSize = "auto";
  return values;
}

TAdvancedField FirstInvalidAdvancedValue(const TAdvancedValues& AValues) {
  const struct {
    const std::string& text;
    const char* pattern;
    TAdvancedField field;
  } checks[] = {
      {AValues.VideoBitrate, kBitRate, TAdvancedField::VideoBitrate},
      {AValues.FrameRate, kDigits, TAdvancedField::FrameRate},
      {AValues.VideoSize, kSize, TAdvancedField::VideoSize},
      {AValues.AudioBitrate, kBitRate, TAdvancedField::AudioBitrate},
      {AValues.SampleRate, kDigits, TAdvancedField::SampleRate},
  };
  for (const auto& check : checks) {
    if (!Matches(check.pattern, check.text)) return check.field;
  }
  return TAdvancedField::None;
}

std::string NormalChannel(const std::string& AText) { return AText == "1" || AText == "2" ? AText : "1"; }

void WriteAdvancedValues(const TAdvancedValues& AValues, TVideoProfile& AProfile) {
  AProfile.SetVideoBirateDefault(AValues.VideoBitrate);
  AProfile.SetVideoFrameRateDefault(AValues.FrameRate);
  AProfile.SetVideoSizeDefault(AValues.VideoSize);
  AProfile.SetAudioBitrateDefault(AValues.AudioBitrate);
  AProfile.SetAudioSampleRateDefault(AValues.SampleRate);
  AProfile.SetAudioChannelDefault(NormalChannel(AValues.Channel));
}

}  // namespace settings

/*
 * Checks and converts the six advanced texts of a device profile. AdvancedValuesOf reads the
 * profile's defaults into a TAdvancedValues. FirstInvalidAdvancedValue runs each text first
 * through a PCRE2 form pattern, then through a range check. WriteAdvancedValues stores the texts
 * back through the profile's setters. The patterns are compiled anew on every check and nothing is
 * kept between calls.
 */
#include "settings/advanced_values.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "platform/frame_rate_text.h"
#include "platform/rate_text.h"

namespace settings {

namespace {

// These deleters let unique_ptr free the PCRE2 objects on every return path of Matches, including
// the early one.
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
  // A pattern that does not compile matches nothing, so the text it guards is refused.
  if (!code) return false;
  std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  // pcre2_match returns 0 or more on a match and a negative code otherwise. The ^ and $ anchors
  // require the whole text to match, so "128kb" fails the bit-rate form.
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
  // The profile stores "-1" for a size left to the device; showing it as "auto" lets the untouched
  // value pass the size form.
  if (values.VideoSize == "-1") values.VideoSize = "auto";
  return values;
}

namespace {

// A rate text ("128k") as a number; -1 for any other text.
long long ThousandsValue(const std::string& AText) { return platform::ParseRateText(AText).value_or(-1); }

bool InRange(long long AValue, long long ALow, long long AHigh) { return AValue >= ALow && AValue <= AHigh; }

// A size text ("auto" or WxH) with both sides in the range devices take.
bool SizeInRange(const std::string& AText) {
  if (AText == "auto") return true;
  const size_t cross = AText.find_first_of("xX");
  const std::string width = AText.substr(0, cross);
  const std::string height = AText.substr(cross + 1);
  // The form is already checked when this runs, so the cross exists. More than five digits is
  // refused before std::stoll, which keeps the number far from overflow. Example: "1920x1080"
  // gives 1920 and 1080, both within 16 to 8192, while "100000x1" is refused by its length.
  if (width.size() > 5 || height.size() > 5) return false;
  return InRange(std::stoll(width), kMinFrameSide, kMaxFrameSide) &&
         InRange(std::stoll(height), kMinFrameSide, kMaxFrameSide);
}

}  // namespace

TAdvancedField FirstInvalidAdvancedValue(const TAdvancedValues& AValues) {
  const auto bitRate = [](const std::string& AText) { return InRange(ThousandsValue(AText), kMinBitRate, kMaxBitRate); };
  const auto frameRate = [](const std::string& AText) {
    const std::optional<platform::TFrameRate> rate = platform::ParseFrameRateText(AText);
    // A rate from 1 to 240 inclusive passes: 1/1 must not be faster than the rate, and the rate
    // must not be faster than 240/1. "30000/1001" passes; "241" fails.
    return rate && !platform::FasterThan({1, 1}, *rate) && !platform::FasterThan(*rate, {kMaxFrameRate, 1});
  };
  const auto sampleRate = [](const std::string& AText) {
    return InRange(ThousandsValue(AText), kMinSampleRate, kMaxSampleRate);
  };
  const auto channels = [](const std::string& AText) { return AText == "1" || AText == "2"; };
  // Entries keep references into AValues. The capture-less lambdas convert to plain function
  // pointers, so one array drives all six checks in dialog order.
  const struct {
    const std::string& text;
    const char* pattern;  // null: the range check reads the form
    bool (*inRange)(const std::string&);
    TAdvancedField field;
  } checks[] = {
      {AValues.VideoBitrate, kBitRate, bitRate, TAdvancedField::VideoBitrate},
      {AValues.FrameRate, nullptr, frameRate, TAdvancedField::FrameRate},
      {AValues.VideoSize, kSize, SizeInRange, TAdvancedField::VideoSize},
      {AValues.AudioBitrate, kBitRate, bitRate, TAdvancedField::AudioBitrate},
      {AValues.SampleRate, kDigits, sampleRate, TAdvancedField::SampleRate},
      {AValues.Channel, kDigits, channels, TAdvancedField::Channel},
  };
  for (const auto& check : checks) {
    // The || short-circuits, so a range check only sees text that matched its form. "01" matches
    // the channel's digits but fails the "1"-or-"2" test.
    if ((check.pattern && !Matches(check.pattern, check.text)) || !check.inRange(check.text)) return check.field;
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

#include "settings/advanced_values.h"

#include <gtest/gtest.h>

namespace settings {
namespace {

using F = TAdvancedField;

TAdvancedValues Valid() { return {"512k", "30", "320x240", "128k", "44100", "2"}; }

TEST(AdvancedValuesTest, EachTextIsCheckedAgainstItsForm) {
  struct Case {
    std::string TAdvancedValues::*field;
    const char* text;
    F refused;  // None: accepted
  };
  const Case cases[] = {
      {&TAdvancedValues::VideoBitrate, "512k", F::None},   {&TAdvancedValues::VideoBitrate, "512K", F::None},
      {&TAdvancedValues::VideoBitrate, "800", F::None},    {&TAdvancedValues::VideoBitrate, "512kb", F::VideoBitrate},
      {&TAdvancedValues::VideoBitrate, "5.12k", F::VideoBitrate}, {&TAdvancedValues::VideoBitrate, "", F::VideoBitrate},
      {&TAdvancedValues::FrameRate, "30", F::None},        {&TAdvancedValues::FrameRate, "29.97", F::FrameRate},
      {&TAdvancedValues::VideoSize, "auto", F::None},      {&TAdvancedValues::VideoSize, "320X240", F::None},
      {&TAdvancedValues::VideoSize, "AUTO", F::VideoSize}, {&TAdvancedValues::VideoSize, "320*240", F::VideoSize},
      {&TAdvancedValues::VideoSize, "-1", F::VideoSize},   {&TAdvancedValues::AudioBitrate, "64k", F::None},
      {&TAdvancedValues::AudioBitrate, "k", F::AudioBitrate}, {&TAdvancedValues::SampleRate, "48000", F::None},
      {&TAdvancedValues::SampleRate, "48k", F::SampleRate}, {&TAdvancedValues::Channel, "6", F::None},
      {&TAdvancedValues::Channel, "", F::None},
  };
  for (const Case& c : cases) {
    TAdvancedValues values = Valid();
    values.*c.field = c.text;
    EXPECT_EQ(FirstInvalidAdvancedValue(values), c.refused) << c.text;
  }
}

TEST(AdvancedValuesTest, TheFirstRefusedTextInTheDialogsOrderIsReported) {
  TAdvancedValues values = Valid();
  values.SampleRate = "x";
  values.VideoBitrate = "x";
  EXPECT_EQ(FirstInvalidAdvancedValue(values), F::VideoBitrate);
  values.VideoBitrate = "1";
  values.VideoSize = "big";
  EXPECT_EQ(FirstInvalidAdvancedValue(values), F::VideoSize);
}

TEST(AdvancedValuesTest, WriteBackKeepsTheTextsAndNormalisesTheChannel) {
  TVideoProfile profile;
  profile.SetVideoSizeDefault("-1");
  EXPECT_EQ(AdvancedValuesOf(profile).VideoSize, "auto");
  for (const auto& [typed, stored] : {std::pair{"6", "1"}, {"2", "2"}, {"1", "1"}, {"", "1"}, {" 2", "1"}}) {
    TAdvancedValues values = {"512K", "30", "640X480", "96k", "22050", typed};
    WriteAdvancedValues(values, profile);
    EXPECT_EQ(profile.GetAudioChannelDefault(), stored) << typed;
  }
  EXPECT_EQ(profile.GetVideoBirateDefault(), "512K");
  EXPECT_EQ(profile.GetVideoSizeDefault(), "640X480");
  EXPECT_EQ(profile.GetAudioSampleRateDefault(), "22050");
  EXPECT_EQ(AdvancedValuesOf(profile).VideoSize, "640X480");
}

}  // namespace
}  // namespace settings

/*
 * Tests the six texts of the advanced settings dialog: video bitrate, frame rate, video size,
 * audio bitrate, sample rate and channel. FirstInvalidAdvancedValue returns the first field, in
 * the dialog's order, whose text breaks its form or range, or None if every text is accepted.
 * AdvancedValuesOf reads the texts out of a TVideoProfile, and WriteAdvancedValues stores them
 * back. A last test takes decimal and fractional frame rates through a saved and reloaded profile
 * file.
 */
#include "settings/advanced_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace settings {
namespace {

using F = TAdvancedField;

// Six texts, in field order, each inside its range. Every case changes exactly one of them, so a
// refusal can point only at that field.
TAdvancedValues Valid() { return {"512k", "30", "320x240", "128k", "44100", "2"}; }

TEST(AdvancedValuesTest, EachTextIsCheckedAgainstItsForm) {
  struct Case {
    // A pointer to member picks which text the case replaces, so one table covers all six fields.
    std::string TAdvancedValues::*field;
    const char* text;
    F refused;  // None: accepted
  };
  // Bitrates are whole numbers with an optional k or K. For video, "8000" passes and "7999" fails,
  // so the floor is 8000, which is "8k". "200000k" passes and "200001k" fails. Sizes are WxH with
  // x or X, from 16 to 8192 on each side, or "auto" in lowercase only. The sample rate takes
  // digits only, from 8000 to 192000. The channel takes 1 or 2. Fractional frame rates are
  // measured by their value: 30000/1001 is about 29.97 and passes, 240000/1001 is about 239.76 and
  // passes, and 1000/1001 is about 0.999 and fails.
  const Case cases[] = {
      {&TAdvancedValues::VideoBitrate, "512k", F::None},   {&TAdvancedValues::VideoBitrate, "512K", F::None},
      {&TAdvancedValues::VideoBitrate, "8000", F::None},    {&TAdvancedValues::VideoBitrate, "512kb", F::VideoBitrate},
      {&TAdvancedValues::VideoBitrate, "5.12k", F::VideoBitrate}, {&TAdvancedValues::VideoBitrate, "", F::VideoBitrate},
      {&TAdvancedValues::FrameRate, "30", F::None},
      {&TAdvancedValues::VideoSize, "auto", F::None},      {&TAdvancedValues::VideoSize, "320X240", F::None},
      {&TAdvancedValues::VideoSize, "AUTO", F::VideoSize}, {&TAdvancedValues::VideoSize, "320*240", F::VideoSize},
      {&TAdvancedValues::VideoSize, "-1", F::VideoSize},   {&TAdvancedValues::AudioBitrate, "64k", F::None},
      {&TAdvancedValues::AudioBitrate, "k", F::AudioBitrate}, {&TAdvancedValues::SampleRate, "48000", F::None},
      {&TAdvancedValues::SampleRate, "48k", F::SampleRate},
      // The range any device takes, at both ends.
      {&TAdvancedValues::VideoBitrate, "8k", F::None},     {&TAdvancedValues::VideoBitrate, "7999", F::VideoBitrate},
      {&TAdvancedValues::VideoBitrate, "200000k", F::None}, {&TAdvancedValues::VideoBitrate, "200001k", F::VideoBitrate},
      {&TAdvancedValues::VideoBitrate, "3000000k", F::VideoBitrate},
      {&TAdvancedValues::VideoBitrate, "9999999999999999999999", F::VideoBitrate},
      {&TAdvancedValues::FrameRate, "1", F::None},         {&TAdvancedValues::FrameRate, "0", F::FrameRate},
      {&TAdvancedValues::FrameRate, "240", F::None},       {&TAdvancedValues::FrameRate, "241", F::FrameRate},
      // Frame rates: whole, decimal (three decimals at most) or a fraction, from 1 to 240.
      {&TAdvancedValues::FrameRate, "29.97", F::None},     {&TAdvancedValues::FrameRate, "23.976", F::None},
      {&TAdvancedValues::FrameRate, "59.94", F::None},     {&TAdvancedValues::FrameRate, "12.5", F::None},
      {&TAdvancedValues::FrameRate, "30000/1001", F::None}, {&TAdvancedValues::FrameRate, "24000/1001", F::None},
      {&TAdvancedValues::FrameRate, "240000/1001", F::None}, {&TAdvancedValues::FrameRate, "240.0", F::None},
      {&TAdvancedValues::FrameRate, "240/1", F::None},     {&TAdvancedValues::FrameRate, "1.0", F::None},
      {&TAdvancedValues::FrameRate, "240.001", F::FrameRate}, {&TAdvancedValues::FrameRate, "241/1", F::FrameRate},
      {&TAdvancedValues::FrameRate, "0.999", F::FrameRate}, {&TAdvancedValues::FrameRate, "1000/1001", F::FrameRate},
      {&TAdvancedValues::FrameRate, "29.9700", F::FrameRate}, {&TAdvancedValues::FrameRate, "29,97", F::FrameRate},
      {&TAdvancedValues::FrameRate, "30/0", F::FrameRate}, {&TAdvancedValues::FrameRate, "-30", F::FrameRate},
      {&TAdvancedValues::FrameRate, " 30", F::FrameRate},  {&TAdvancedValues::FrameRate, "30 fps", F::FrameRate},
      {&TAdvancedValues::FrameRate, "3e1", F::FrameRate},  {&TAdvancedValues::FrameRate, "", F::FrameRate},
      {&TAdvancedValues::VideoSize, "16x16", F::None},     {&TAdvancedValues::VideoSize, "15x16", F::VideoSize},
      {&TAdvancedValues::VideoSize, "8192x8192", F::None}, {&TAdvancedValues::VideoSize, "8193x100", F::VideoSize},
      {&TAdvancedValues::VideoSize, "0x0", F::VideoSize},  {&TAdvancedValues::VideoSize, "320x999999", F::VideoSize},
      {&TAdvancedValues::AudioBitrate, "7k", F::AudioBitrate},
      {&TAdvancedValues::SampleRate, "8000", F::None},     {&TAdvancedValues::SampleRate, "7999", F::SampleRate},
      {&TAdvancedValues::SampleRate, "192000", F::None},   {&TAdvancedValues::SampleRate, "192001", F::SampleRate},
      {&TAdvancedValues::Channel, "1", F::None},           {&TAdvancedValues::Channel, "2", F::None},
      {&TAdvancedValues::Channel, "6", F::Channel},        {&TAdvancedValues::Channel, "0", F::Channel},
      {&TAdvancedValues::Channel, "-5", F::Channel},       {&TAdvancedValues::Channel, "", F::Channel},
      {&TAdvancedValues::Channel, "stereo", F::Channel},
  };
  for (const Case& c : cases) {
    // A fresh valid set on every pass keeps an earlier case's change from affecting the next one.
    TAdvancedValues values = Valid();
    values.*c.field = c.text;
    EXPECT_EQ(FirstInvalidAdvancedValue(values), c.refused) << c.text;
  }
}

// VideoBitrate and SampleRate are both bad, and VideoBitrate comes first in the dialog, so it is
// the one reported. Once it is fixed, VideoSize is found before SampleRate.
TEST(AdvancedValuesTest, TheFirstRefusedTextInTheDialogsOrderIsReported) {
  TAdvancedValues values = Valid();
  values.SampleRate = "x";
  values.VideoBitrate = "x";
  EXPECT_EQ(FirstInvalidAdvancedValue(values), F::VideoBitrate);
  values.VideoBitrate = "8000";
  values.VideoSize = "big";
  EXPECT_EQ(FirstInvalidAdvancedValue(values), F::VideoSize);
}

TEST(AdvancedValuesTest, WriteBackKeepsTheTextsAndNormalisesTheChannel) {
  TVideoProfile profile;
  // A stored "-1" is shown to the dialog as "auto".
  profile.SetVideoSizeDefault("-1");
  EXPECT_EQ(AdvancedValuesOf(profile).VideoSize, "auto");
  // Only "2" is stored as "2". Every other text, including "6", which the check refuses, and " 2"
  // with a leading blank, is stored as "1".
  for (const auto& [typed, stored] : {std::pair{"6", "1"}, {"2", "2"}, {"1", "1"}, {"", "1"}, {" 2", "1"}}) {
    TAdvancedValues values = {"512K", "30", "640X480", "96k", "22050", typed};
    WriteAdvancedValues(values, profile);
    EXPECT_EQ(profile.GetAudioChannelDefault(), stored) << typed;
  }
  // The other texts are stored exactly as typed, with upper-case K and X kept.
  EXPECT_EQ(profile.GetVideoBirateDefault(), "512K");
  EXPECT_EQ(profile.GetVideoSizeDefault(), "640X480");
  EXPECT_EQ(profile.GetAudioSampleRateDefault(), "22050");
  // A size written back as typed is read back unchanged, not as "auto".
  EXPECT_EQ(AdvancedValuesOf(profile).VideoSize, "640X480");
}

// A decimal or fractional frame rate is kept as typed in the profile and
// survives saving and loading of the profile file (enciphered, as the
// program writes it).
TEST(AdvancedValuesTest, ADecimalFrameRateSurvivesTheProfileFile) {
  // The process id in the name keeps parallel test runs from sharing the file. Each rate saves
  // over the same file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vask-advanced-" + std::to_string(::getpid()) + ".pf")).string();
  for (const char* rate : {"29.97", "23.976", "30000/1001", "12.5"}) {
    TVideoProfile profile;
    WriteAdvancedValues({"512k", rate, "640x480", "96k", "44100", "2"}, profile);
    profile.SaveProfileToFile(path);
    TVideoProfile loaded;
    // A second profile is loaded, so the comparison sees only what went through the file.
    loaded.LoadProfileFromFile(path);
    EXPECT_EQ(loaded.GetVideoFrameRateDefault(), rate);
    // The reloaded text must still pass the dialog's check.
    EXPECT_EQ(FirstInvalidAdvancedValue(AdvancedValuesOf(loaded)), F::None) << rate;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace settings

// Which streams already fit a device and go into the output unchanged: a
// video stream inside every limit of the device's profile (codec, H.264
// profile and level, pixel format, box, rate ceiling and constant rate, bit
// rate allowance, container), a sound stream likewise (codec and AAC-LC,
// listed sample rate, channels, bit rate); the first limit broken is named.
// The user's changes and the switch turn pass-through off per kind.

#include "encoder/pass_through.h"

#include <gtest/gtest.h>

#include <string>

#include "encoder/profile_output_records.h"
#include "tests/media/media_libraries.h"

namespace encoder {
namespace {

// A phone profile given in TProfileOutputValues' field order; with its ExtOptions and rate list it
// sets the limits the tests check against: H.264 Main at level 31, 1280x720, 30 fps, yuv420p, mp4,
// AAC in two channels at 44100 or 48000 Hz.
const TProfileOutputValues kAndroidPhone = {
    "libx264", "2000k", "30", "1280x720", "aac", "2", "44100", "160k", "mp4",
    "profile=main<CRLF>level=31<CRLF>preset=veryfast<CRLF>pix_fmt=yuv420p<CRLF>movflags=+faststart",
    "44100;48000"};

// An 8-bit 4:2:0 stream with square pixels whose average rate equals its base rate, so each case
// differs from a fitting stream only in the values it passes.
TVideoStreamInfo Video(AVCodecID ACodec, int32_t AProfile, int32_t ALevel, int AWidth, int AHeight,
                       AVRational ARate = {30, 1}) {
  TVideoStreamInfo info;
  info.CodecId = ACodec;
  info.Profile = AProfile;
  info.Level = ALevel;
  info.Width = AWidth;
  info.Height = AHeight;
  info.PixFmt = AV_PIX_FMT_YUV420P;
  info.FrameRate = ARate;
  info.BaseFrameRate = ARate;
  info.SampleAspect = {1, 1};
  return info;
}

// Only the five given fields are set; every other field keeps TAudioStreamInfo's default.
TAudioStreamInfo Audio(AVCodecID ACodec, int32_t AProfile, int ARate, int AChannels, int ABitRate) {
  TAudioStreamInfo info;
  info.CodecId = ACodec;
  info.Profile = AProfile;
  info.SampleRate = ARate;
  info.Channels = AChannels;
  info.BitRate = ABitRate;
  return info;
}

class PassThroughTest : public media::testing::MediaLibrariesTest {
 protected:
  // The sample rates always come from the profile's list, so a test can vary the rest of the
  // choice and still get the device's rates.
  static TCopyRules Rules(const TProfileOutputValues& AValues, TPassThrough AChoice = {}) {
    AChoice.SampleRates = SampleRatesOf(AValues.AudioSampleRates);
    return CopyRulesOf(ProfileOutputOptions(AValues, 1), AChoice);
  }
};

TEST_F(PassThroughTest, AVideoStreamIsCopiedOnlyInsideEveryLimit) {
  const TCopyRules phone = Rules(kAndroidPhone);
  const TVideoStreamInfo fits = Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720);
  struct TCase {
    const char* name;
    TVideoStreamInfo info;
    int64_t bitRate;
    const char* misfit;  // empty: copied
  };
  // The bit rate allowance works out at 3000 kb/s for the profile's 2000k, so 3000000 is still
  // copied and 6000000 is not; -1 counts as an unknown rate and -99 as an unknown level, both of
  // which refuse the copy.
  TCase cases[] = {
      {"fits", fits, 1500000, ""},
      {"baseline, smaller and slower", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_CONSTRAINED_BASELINE, 30, 640, 360,
                                             {25, 1}), 800000, ""},
      {"29.97 under 30", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720, {30000, 1001}), 1500000, ""},
      {"bit rate at the allowance", fits, 3000000, ""},
      {"codec", Video(AV_CODEC_ID_HEVC, FF_PROFILE_HEVC_MAIN, 93, 1280, 720), 1500000, "codec hevc, not h264"},
      {"High for a Main device", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_HIGH, 31, 1280, 720), 1500000,
       "profile High above Main"},
      {"Extended is no Main", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_EXTENDED, 31, 1280, 720), 1500000,
       "profile Extended above Main"},
      {"level 4.2", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 42, 1280, 720), 1500000, "level 4.2 above 3.1"},
      {"level unknown", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, -99, 1280, 720), 1500000, "level unknown"},
      {"1080p for a 720p box", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1920, 1080), 1500000,
       "size 1920x1080 outside 1280x720"},
      {"60 fps", Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720, {60, 1}), 1500000,
       "60 fps above 30"},
      {"bit rate 3 x the profile's", fits, 6000000, "bit rate 6000 kb/s above 3000 kb/s"},
      {"bit rate unknown", fits, -1, "bit rate unknown"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A stream is copied exactly when its misfit text is empty, and DecideVideo carries that same
    // text as its reason.
    EXPECT_EQ(VideoMisfit(c.info, c.bitRate, phone.Limits), c.misfit);
    const TStreamWay way = DecideVideo(c.info, c.bitRate, phone);
    EXPECT_EQ(way.Copied, std::string(c.misfit).empty());
    EXPECT_EQ(way.Reason, c.misfit);
  }
}

// A device's decimal rate ceiling is compared as the picture plan compares
// it: "29.97" is the NTSC 30000/1001, which a stream at that rate (or a
// container's 2997/100 for it) fits and a 30 fps one does not.
TEST_F(PassThroughTest, ADecimalRateCeilingIsTheRateItStandsFor) {
  const struct {
    const char* ceiling;
    AVRational rate;
    const char* misfit;  // empty: copied
  } cases[] = {
      {"29.97", {30000, 1001}, ""},
      {"29.97", {2997, 100}, ""},
      {"29.97", {25, 1}, ""},
      {"29.97", {30, 1}, "30 fps above 29.97"},
      {"30000/1001", {30, 1}, "30 fps above 29.97"},
      {"23.976", {24000, 1001}, ""},
      {"23.976", {24, 1}, "24 fps above 23.976"},
      {"12.5", {25, 2}, ""},
      {"12.5", {15, 1}, "15 fps above 12.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ceiling) + " against " + std::to_string(c.rate.num) + "/" + std::to_string(c.rate.den));
    TProfileOutputValues device = kAndroidPhone;
    // Only the rate ceiling changes, so any misfit comes from the rate: 2997/100 is exactly 29.97
    // and fits, 30/1 is above 30000/1001, and a "30000/1001" ceiling is reported as 29.97.
    device.FrameRate = c.ceiling;
    const TVideoStreamInfo info = Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720, c.rate);
    EXPECT_EQ(VideoMisfit(info, 1500000, Rules(device).Limits), c.misfit);
  }
}

// The picture as shown and as stored must fit: a portrait clip stored
// landscape with a quarter-turn tag is too tall for a landscape box, a
// 10-bit clip is no 8-bit one, an average far from the base rate is a
// variable rate.
TEST_F(PassThroughTest, ShapeDepthAndSteadinessCount) {
  const TCopyRules phone = Rules(kAndroidPhone);
  TVideoStreamInfo turned = Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720);
  // Turned a quarter, the 1280x720 stream shows as 720x1280, too tall for the 720 box; at 640x360
  // it shows as 360x640, which fits.
  turned.Rotation = 90;
  EXPECT_EQ(VideoMisfit(turned, 1500000, phone.Limits), "size 720x1280 outside 1280x720");
  turned.Width = 640;
  turned.Height = 360;
  EXPECT_EQ(VideoMisfit(turned, 1500000, phone.Limits), "");

  TVideoStreamInfo deep = Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720);
  deep.PixFmt = AV_PIX_FMT_YUV420P10LE;
  EXPECT_EQ(VideoMisfit(deep, 1500000, phone.Limits), "pixel format yuv420p10le, not yuv420p");

  TVideoStreamInfo variable = Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720, {49, 2});
  // An average of 49/2 = 24.5 fps against a base of 30 fps is reported as a variable rate, not as
  // a rate above the ceiling.
  variable.BaseFrameRate = {30, 1};
  EXPECT_EQ(VideoMisfit(variable, 1500000, phone.Limits), "variable frame rate (24.5 fps on average)");
}

TEST_F(PassThroughTest, ASoundStreamIsCopiedOnlyInsideEveryLimit) {
  const TCopyRules phone = Rules(kAndroidPhone);
  const struct {
    const char* name;
    TAudioStreamInfo info;
    const char* misfit;
  } cases[] = {
      {"fits", Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 44100, 2, 128000), ""},
      {"48 kHz is listed", Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 48000, 2, 128000), ""},
      {"mono", Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 44100, 1, 64000), ""},
      {"AC-3", Audio(AV_CODEC_ID_AC3, -99, 48000, 2, 192000), "codec ac3, not aac"},
      {"HE-AAC", Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_HE, 44100, 2, 64000), "AAC profile HE-AAC, not LC"},
      {"32 kHz", Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 32000, 2, 96000), "32000 Hz, not 44100, 48000 Hz"},
      {"5.1", Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 48000, 6, 384000), "6 channels above 2"},
      {"bit rate", Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 44100, 2, 320000), "bit rate 320 kb/s above 240 kb/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Mono passes the two-channel ceiling; the sound allowance works out at 240 kb/s for the
    // profile's 160k, so 320 kb/s is refused.
    EXPECT_EQ(AudioMisfit(c.info, phone.Limits), c.misfit);
  }
  // A device that lists one rate takes only that one.
  TProfileOutputValues psp = kAndroidPhone;
  // Both the single rate and the list are set, so the listed rates are only 48000.
  psp.AudioSampleRate = "48000";
  psp.AudioSampleRates = "48000";
  EXPECT_EQ(AudioMisfit(Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 44100, 2, 128000), Rules(psp).Limits),
            "44100 Hz, not 48000 Hz");
}

TEST_F(PassThroughTest, LimitsComeFromTheProfileRecord) {
  TProfileOutputValues psp = kAndroidPhone;
  psp.ExtOptions = "f=psp<CRLF>profile=main<CRLF>level=21<CRLF>pix_fmt=yuv420p";
  psp.FrameSize = "480x272";
  // The container comes from the f= line, not from the mp4 extension, and the level from the level
  // line.
  const TDeviceLimits pspLimits = Rules(psp).Limits;
  EXPECT_EQ(pspLimits.Container, "psp");
  EXPECT_EQ(pspLimits.Level, 21);
  EXPECT_EQ(pspLimits.VideoCodec, AV_CODEC_ID_H264);

  TProfileOutputValues hevc = kAndroidPhone;
  hevc.VideoCodec = "libx265";
  hevc.ExtOptions = "pix_fmt=yuv420p<CRLF>movflags=+faststart";
  const TCopyRules hevcRules = Rules(hevc);
  EXPECT_EQ(hevcRules.Limits.ProfileRank, -1);  // no profile line: no profile limit
  EXPECT_EQ(hevcRules.Limits.Level, -1);
  const TVideoStreamInfo hevcClip = Video(AV_CODEC_ID_HEVC, FF_PROFILE_HEVC_MAIN, 120, 1280, 720);
  // With no profile or level limit, an HEVC stream at level 120 that fits the other limits is
  // copied.
  EXPECT_TRUE(DecideVideo(hevcClip, 1500000, hevcRules).Copied);
  TOutputOptions output = ProfileOutputOptions(hevc, 1);
  // Copying sets the codec to copy, tags HEVC as hvc1 in this mp4 container, and clears size, rate
  // and filters.
  CopyVideoStream(output, AV_CODEC_ID_HEVC, hevcRules.Limits.Container);
  EXPECT_EQ(output.VideoCodec, "copy");
  EXPECT_EQ(output.VideoTag, "hvc1");
  EXPECT_TRUE(output.FrameSize.empty() && output.FrameRate.empty() && output.VideoFilters.empty());

  // A container that cannot hold the stream; disc targets and H.263 take fixed frames.
  TProfileOutputValues web = kAndroidPhone;
  web.Ext = "webm";
  // A stream that fits every other limit is still converted when the container cannot hold its
  // codec.
  EXPECT_EQ(VideoMisfit(Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 640, 360), 800000, Rules(web).Limits),
            "h264 does not go into webm");
  TProfileOutputValues dvd = kAndroidPhone;
  dvd.VideoCodec = "mpeg2video";
  dvd.ExtOptions = "target=pal-dvd";
  // The target= line makes the limits fixed-frame.
  EXPECT_TRUE(Rules(dvd).Limits.FixedFrame);

  // Both the raw idc and the dotted form are read: "3.1" gives 31 and "4" gives 40; a word gives
  // -1.
  EXPECT_EQ(LevelIdcOf("31"), 31);
  EXPECT_EQ(LevelIdcOf("3.1"), 31);
  EXPECT_EQ(LevelIdcOf("4"), 40);
  EXPECT_EQ(LevelIdcOf("high"), -1);
  // Entries are split at ';' with blanks trimmed, and a non-numeric entry such as auto is dropped.
  EXPECT_EQ(SampleRatesOf("44100; 48000;auto"), (std::vector<int32_t>{44100, 48000}));
}

TEST_F(PassThroughTest, TheUserTurnsItOffOrChangesAKindOfStream) {
  const TVideoStreamInfo video = Video(AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, 31, 1280, 720);
  const TAudioStreamInfo audio = Audio(AV_CODEC_ID_AAC, FF_PROFILE_AAC_LOW, 44100, 2, 128000);
  // These profiles differ from the shipped one either only in form (2000000 for 2000k, -1 for
  // auto, 29.97 for 30000/1001) or in value (size, channels); PassThroughOf compares two of them
  // per kind of stream.
  TProfileOutputValues sameInOtherWords = kAndroidPhone;
  sameInOtherWords.VideoBitrate = "2000000";
  sameInOtherWords.AudioBitrate = "160000";
  TProfileOutputValues ownSize = kAndroidPhone;
  ownSize.FrameSize = "auto";
  TProfileOutputValues ownSizeAgain = ownSize;
  ownSizeAgain.FrameSize = "-1";
  TProfileOutputValues smaller = kAndroidPhone;
  smaller.FrameSize = "960x540";
  TProfileOutputValues mono = kAndroidPhone;
  mono.AudioChannels = "1";
  TProfileOutputValues ntscTyped = kAndroidPhone;
  ntscTyped.FrameRate = "29.97";
  TProfileOutputValues ntscFraction = kAndroidPhone;
  ntscFraction.FrameRate = "30000/1001";
  const struct {
    const char* name;
    TPassThrough choice;
    bool videoCopied, audioCopied;
    const char* videoReason;
    const char* audioReason;
  } cases[] = {
      {"as shipped", PassThroughOf(kAndroidPhone, kAndroidPhone, true), true, true, "", ""},
      {"same values in other words", PassThroughOf(sameInOtherWords, kAndroidPhone, true), true, true, "", ""},
      {"auto and -1", PassThroughOf(ownSizeAgain, ownSize, true), true, true, "", ""},
      {"29.97 and 30000/1001", PassThroughOf(ntscTyped, ntscFraction, true), true, true, "", ""},
      {"rate changed", PassThroughOf(ntscTyped, kAndroidPhone, true), false, true, "video values set for this run",
       ""},
      {"switched off", PassThroughOf(kAndroidPhone, kAndroidPhone, false), false, false, "pass-through is off",
       "pass-through is off"},
      {"size changed", PassThroughOf(smaller, kAndroidPhone, true), false, true, "video values set for this run", ""},
      {"channels changed", PassThroughOf(mono, kAndroidPhone, true), true, false, "",
       "sound values set for this run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limits always come from the shipped profile and both streams fit them, so any conversion
    // comes from the choice alone.
    const TCopyRules rules = CopyRulesOf(ProfileOutputOptions(kAndroidPhone, 1), c.choice);
    const TStreamWay videoWay = DecideVideo(video, 1500000, rules);
    const TStreamWay audioWay = DecideAudio(audio, rules);
    EXPECT_EQ(videoWay.Copied, c.videoCopied);
    EXPECT_EQ(audioWay.Copied, c.audioCopied);
    EXPECT_EQ(videoWay.Reason, c.videoReason);
    EXPECT_EQ(audioWay.Reason, c.audioReason);
  }
  // The summary names each kind with copied or converted; the reason "x" does not appear in it.
  EXPECT_EQ(StreamWaysText(true, {true, ""}, true, {false, "x"}), "video copied, audio converted");
  // A converted stream's line puts its reason after the kind.
  EXPECT_EQ(StreamWayLine("video", {false, "level 4.2 above 3.1"}), "video converted: level 4.2 above 3.1");
}

}  // namespace
}  // namespace encoder

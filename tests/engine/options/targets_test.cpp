// Disc targets: the norm, detected or given, and the settings of each type.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ffmpeg_exception.h"
#include "tests/engine/engine_test_support.h"

namespace engine {
namespace {

// Fixture that reads back what a target set: codec options through libavutil, dictionary entries,
// and the frame size and rate as strings.
class TargetsTest : public testing::EngineTest {
 protected:
  int64_t CodecOption(AVMediaType type, const char* name) {
    int64_t value = -1;
    // The status returned by av_opt_get_int is not checked; value starts at -1 before the call.
    media::ff::avutil.av_opt_get_int(engine_->FOptions.avcodec_opts[type].get(), name, 0, &value);
    return value;
  }
  int64_t Video(const char* name) { return CodecOption(AVMEDIA_TYPE_VIDEO, name); }
  int64_t Audio(const char* name) { return CodecOption(AVMEDIA_TYPE_AUDIO, name); }

  std::string Dictionary(const AVDictionary* dictionary, const char* key) {
    const AVDictionaryEntry* entry = media::ff::avutil.av_dict_get(dictionary, key, nullptr, 0);
    return entry ? entry->value : "<none>";
  }

  // Opens a fixture as an input; a video stream's rate is changed when asked.
  void AddInput(const char* fixture, AVRational videoRate = {0, 0}) {
    auto input = testing::OpenMediaFile(testing::Fixture(fixture));
    ASSERT_TRUE(input) << fixture;
    // The loop condition holds videoRate.num, so the default {0, 0} skips the loop and leaves the
    // file's own rate. Both rate fields get the given value, so the stream reports one rate.
    for (unsigned i = 0; videoRate.num && i < input->nb_streams; ++i) {
      AVStream* stream = input->streams[i];
      if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      stream->r_frame_rate = videoRate;
      stream->avg_frame_rate = videoRate;
    }
    // The opened input is moved into the engine, which owns it from here on.
    engine_->AddInputFile(std::move(input));
  }

  // Size gives "WxH", and Rate gives "num/den" without reducing the fraction, so NTSC shows as
  // "30000/1001".
  std::string Size() const { return std::to_string(Opts().Fframe_width) + "x" + std::to_string(Opts().Fframe_height); }
  std::string Rate() const {
    return std::to_string(Opts().Fframe_rate.num) + "/" + std::to_string(Opts().Fframe_rate.den);
  }
};

// The lines logged when the engine picks the norm itself; a target that names its norm logs
// neither.
const char* const kAssumedNTSC = "Assuming NTSC for target.";
const char* const kAssumedPAL = "Assuming PAL for target.";

TEST_F(TargetsTest, PalDvdSetsTheDvdValuesWithoutNormLine) {
  // Surrounding spaces are accepted, and the "pal-" prefix fixes the norm, so the only logged line
  // is the aspect guess. The bufsize 1835008 equals 224 * 1024 * 8.
  engine_->SetExtOption("target", " pal-dvd ");
  EXPECT_EQ(Opts().Fvideo_codec_name, "mpeg2video");
  EXPECT_EQ(Opts().Faudio_codec_name, "ac3");
  EXPECT_EQ(Opts().Flast_asked_format, "dvd");
  EXPECT_EQ(Size(), "720x576");
  EXPECT_EQ(Rate(), "25/1");
  EXPECT_EQ(Opts().Fframe_pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(Video("g"), 15);
  EXPECT_EQ(Video("b"), 6000000);
  EXPECT_EQ(Video("maxrate"), 9000000);
  EXPECT_EQ(Video("minrate"), 0);
  EXPECT_EQ(Video("bufsize"), 1835008);
  EXPECT_EQ(Audio("b"), 448000);
  EXPECT_EQ(engine_->FOptions.avformat_opts->packet_size, 2048u);
  EXPECT_EQ(Dictionary(engine_->FOptions.format_opts, "muxrate"), "10080000");
  EXPECT_EQ(Opts().Faudio_sample_rate, 48000);
  EXPECT_FLOAT_EQ(Opts().Fmux_preload, 0.5f);
  EXPECT_FLOAT_EQ(Opts().Fframe_aspect_ratio, 16.0f / 9);
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Assuming 16:9 for aspect ratio"});
}

// The audio-only first input gives no norm, so the second input at 30000/1001 decides NTSC. VCD
// leaves the pixel format unset, sets minrate equal to b, and uses a bufsize of 327680, which is
// 40 * 1024 * 8.
TEST_F(TargetsTest, VcdFollowsAnOpenedNtscInput) {
  AddInput("audio-only.mp3");
  AddInput("clip.mpg", {30000, 1001});
  engine_->SetExtOption("target", "vcd");
  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{kAssumedNTSC, "Assuming 4:3 for aspect ratio"}));
  EXPECT_EQ(Opts().Fvideo_codec_name, "mpeg1video");
  EXPECT_EQ(Opts().Faudio_codec_name, "mp2");
  EXPECT_EQ(Opts().Flast_asked_format, "vcd");
  EXPECT_EQ(Size(), "352x240");
  EXPECT_EQ(Rate(), "30000/1001");
  EXPECT_EQ(Opts().Fframe_pix_fmt, AV_PIX_FMT_NONE);
  EXPECT_EQ(Video("g"), 18);
  EXPECT_EQ(Video("b"), 1150000);
  EXPECT_EQ(Video("minrate"), 1150000);
  EXPECT_EQ(Video("bufsize"), 327680);
  EXPECT_EQ(Audio("b"), 224000);
  EXPECT_EQ(engine_->FOptions.avformat_opts->packet_size, 2324u);
  EXPECT_EQ(Dictionary(engine_->FOptions.format_opts, "muxrate"), "1411200");
  EXPECT_EQ(Opts().Faudio_sample_rate, 44100);
  EXPECT_EQ(Opts().Faudio_channels, 2);
  EXPECT_FLOAT_EQ(Opts().Fmux_preload, 0.44f);
  EXPECT_FLOAT_EQ(Opts().Fframe_aspect_ratio, 4.0f / 3);
}

// Without a norm prefix the option path falls back to NTSC. ApplyTarget with "auto" uses its given
// default instead, here PAL, which gives SVCD's 480x576, sets scan_offset in the video options and
// sets no muxrate.
TEST_F(TargetsTest, SvcdWithoutHintsUsesTheDefaultNormOfItsPath) {
  engine_->SetExtOption("target", "svcd");  // the option path falls back to NTSC
  EXPECT_EQ(Size(), "480x480");
  EXPECT_EQ(Rate(), "30000/1001");
  EXPECT_EQ(Video("g"), 18);
  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{kAssumedNTSC, "Assuming 4:3 for aspect ratio"}));

  engine_ = std::make_unique<testing::TTestEngine>(4);
  engine_->ApplyTarget("svcd", "auto", "pal");  // the record path with a PAL default
  EXPECT_EQ(Size(), "480x576");
  EXPECT_EQ(Rate(), "25/1");
  EXPECT_EQ(Video("g"), 15);
  EXPECT_EQ(Video("b"), 2040000);
  EXPECT_EQ(Video("maxrate"), 2516000);
  EXPECT_EQ(Video("bufsize"), 1835008);
  EXPECT_EQ(Dictionary(engine_->FOptions.video_opts, "scan_offset"), "1");
  EXPECT_EQ(Dictionary(engine_->FOptions.format_opts, "muxrate"), "<none>");
  EXPECT_EQ(Opts().Fframe_pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{kAssumedPAL, "Assuming 4:3 for aspect ratio"}));
}

// In these cases a matching -r rate decides first, then the first input whose rate matches a norm,
// then the default norm. A rate such as 50 or 15 matches no norm and is passed over. Both "" and
// "auto" mean detect. The film default gives film size and rate but logs the NTSC line. With v=0
// nothing is logged, and a given norm beats the rate without a log line.
TEST_F(TargetsTest, TheNormComesFromTheRateThenTheInputsThenTheDefault) {
  const struct {
    const char* title;
    std::vector<std::pair<std::string, std::string>> options;  // set before the target
    std::vector<std::pair<const char*, AVRational>> inputs;    // {0,0}: the file's own rate
    const char* norm;
    const char* defaultNorm;
    const char* size;
    const char* rate;
    const char* logged;  // the norm line, "" for none
  } kCases[] = {
      {"rate 25", {{"r", "25"}}, {{"clip.mpg", {30000, 1001}}}, "", "ntsc", "352x288", "25/1", kAssumedPAL},
      {"rate 23.976", {{"r", "24000/1001"}}, {}, "", "pal", "352x240", "30000/1001", kAssumedNTSC},
      {"other rate", {{"r", "50"}}, {{"clip.mpg", {0, 0}}}, "", "ntsc", "352x288", "25/1", kAssumedPAL},
      {"own 25 fps input", {}, {{"clip.mpg", {0, 0}}}, "", "ntsc", "352x288", "25/1", kAssumedPAL},
      {"first input passed over",
       {},
       {{"clip.mpg", {15, 1}}, {"pal-720x576.mpg", {0, 0}}},
       "",
       "ntsc",
       "352x288",
       "25/1",
       kAssumedPAL},
      {"no norm anywhere", {}, {{"clip.mpg", {15, 1}}}, "auto", "film", "352x240", "24000/1001", kAssumedNTSC},
      {"quiet", {{"v", "0"}}, {}, "auto", "pal", "352x288", "25/1", ""},
      {"given norm", {{"r", "25"}}, {}, "film", "pal", "352x240", "24000/1001", ""},
      {"given ntsc", {}, {{"clip.mpg", {0, 0}}}, "ntsc", "pal", "352x240", "30000/1001", ""},
  };
  for (const auto& c : kCases) {
    engine_ = std::make_unique<testing::TTestEngine>(4);
    for (const auto& [name, value] : c.options) engine_->SetExtOption(name, value);
    for (const auto& [fixture, rate] : c.inputs) AddInput(fixture, rate);
    // Reading the log here drops the lines logged while setting up, so only ApplyTarget's lines
    // are compared.
    LoggedTexts();
    engine_->ApplyTarget("vcd", c.norm, c.defaultNorm);
    EXPECT_EQ(Size(), c.size) << c.title;
    EXPECT_EQ(Rate(), c.rate) << c.title;
    const auto lines = LoggedTexts();
    // The norm line is the first line when it starts with "Assuming" and holds "for target"; this
    // leaves out the aspect-ratio line.
    const bool normLogged = !lines.empty() && lines.front().rfind("Assuming", 0) == 0 &&
                            lines.front().find("for target") != std::string::npos;
    EXPECT_EQ(normLogged ? lines.front() : "", c.logged) << c.title;
  }
}

// DV targets set the dv format, size, pixel format, rate and 48000 Hz stereo audio. They choose no
// codec and set no aspect, touch no generic option and log nothing; film-dv uses yuv411p at
// 24000/1001.
TEST_F(TargetsTest, DvTargetsSetFormatSizePixelsRateAndAudio) {
  const struct {
    const char* target;
    const char* size;
    AVPixelFormat pixels;
    const char* rate;
  } kCases[] = {
      {"film-dv", "720x480", AV_PIX_FMT_YUV411P, "24000/1001"},
      {"pal-dv", "720x576", AV_PIX_FMT_YUV420P, "25/1"},
      {"ntsc-dv50", "720x480", AV_PIX_FMT_YUV422P, "30000/1001"},
      {"pal-dv50", "720x576", AV_PIX_FMT_YUV422P, "25/1"},
  };
  for (const auto& c : kCases) {
    engine_ = std::make_unique<testing::TTestEngine>(4);
    engine_->SetExtOption("target", c.target);
    EXPECT_EQ(Opts().Flast_asked_format, "dv") << c.target;
    EXPECT_EQ(Size(), c.size) << c.target;
    EXPECT_EQ(Opts().Fframe_pix_fmt, c.pixels) << c.target;
    EXPECT_EQ(Rate(), c.rate) << c.target;
    EXPECT_EQ(Opts().Faudio_sample_rate, 48000) << c.target;
    EXPECT_EQ(Opts().Faudio_channels, 2) << c.target;
    EXPECT_EQ(Opts().Fvideo_codec_name, "") << c.target;
    EXPECT_EQ(Opts().Fframe_aspect_ratio, 0) << c.target;
    EXPECT_TRUE(engine_->FOptions.opt_names.empty()) << c.target;
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{}) << c.target;
  }
}

// A channel count set before the target is kept by SVCD and DVD when it is 6, but 1 is raised to
// 2; VCD sets 2 even over 6. A given aspect of 2.35 is kept, and with an explicit norm nothing is
// logged.
TEST_F(TargetsTest, ChannelsAndAspectKeepWhatWasSet) {
  const struct {
    const char* target;
    const char* channels;  // "ac" before the target
    int expected;
  } kCases[] = {{"svcd", "1", 2}, {"svcd", "6", 6}, {"dvd", "1", 2}, {"dvd", "6", 6}, {"vcd", "6", 2}};
  for (const auto& c : kCases) {
    engine_ = std::make_unique<testing::TTestEngine>(4);
    engine_->SetExtOption("ac", c.channels);
    engine_->SetExtOption("aspect", "2.35");
    LoggedTexts();
    engine_->ApplyTarget(c.target, "pal", "pal");
    EXPECT_EQ(Opts().Faudio_channels, c.expected) << c.target << " ac " << c.channels;
    EXPECT_FLOAT_EQ(Opts().Fframe_aspect_ratio, 2.35f) << c.target;
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{}) << c.target;
  }
}

TEST_F(TargetsTest, UnknownTypesRaiseAfterTheNormWasChosen) {
  // The norm is chosen and logged before the type is checked, so "dv25" logs NTSC and then raises.
  EXPECT_EQ(Refusal("target", "dv25"), "Unknown target type");
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{kAssumedNTSC});
  // Both the norm prefix and the type are matched only in lowercase. Frame width stays 0, so a
  // refused target sets no size.
  EXPECT_EQ(Refusal("target", "pal-VCD"), "Unknown target type");
  EXPECT_EQ(Refusal("target", "PAL-vcd"), "Unknown target type");
  EXPECT_EQ(Opts().Fframe_width, 0);
}

}  // namespace
}  // namespace engine

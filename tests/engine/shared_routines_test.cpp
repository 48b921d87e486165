// Growing engine arrays, time parsing, forced key frames, the format choosers
// and the read-timeout test.

#include "engine/shared_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ffmpeg_exception.h"
#include "engine/output/format_choosers.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "tests/engine/engine_test_support.h"

namespace engine {
namespace {

using testing::EngineTest;

std::string GrowthRefusal(size_t elementSize, int64_t count) {
  try {
    CheckArrayGrowth(elementSize, count);
  } catch (const platform::Exception& e) {
    return e.Message();
  }
  return "<none>";
}

// The table pins the limit at 2147483647 divided by the element size, rounded down: for 16 bytes
// that is 134217727, so that count and any larger one are refused while 134217726 passes; for 4
// bytes the quotient 536870911 is refused and 536870910 passes.
TEST(GrowArrayTest, CountsMustStayBelowTheLimitOfTheElementSize) {
  // Ties the 16-byte rows of the table to the real stream-map array grown below.
  static_assert(sizeof(TAVStreamMap) == 16);
  const struct {
    size_t elementSize;
    int64_t count;
    const char* result;
  } kCases[] = {
      {16, 134217728, "Array too big."}, {16, 134217727, "Array too big."}, {16, 134217726, "<none>"},
      {4, 536870911, "Array too big."},  {4, 536870910, "<none>"},          {1, 2147483647, "Array too big."},
  };
  for (const auto& c : kCases) EXPECT_EQ(GrowthRefusal(c.elementSize, c.count), c.result) << c.count;

  // One existing entry, so the check after the refusal can show that nothing was resized or
  // cleared.
  std::vector<TAVStreamMap> maps(1);
  try {
    GrowArray(maps, 134217728);
    ADD_FAILURE() << "grown";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.Message(), "Array too big.");
  }
  // The refusal comes before any resize, so the array keeps its single entry.
  EXPECT_EQ(maps.size(), 1u);
}

TEST(GrowArrayTest, GrowsWithZeroedEntriesAndNeverShrinks) {
  std::vector<int32_t> ids{5, 6, 7};
  // A count at or below the current size, 2 or 3 here, leaves the entries as they are instead of
  // truncating them.
  GrowArray(ids, 2);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 7}));
  GrowArray(ids, 3);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 7}));
  // Growing from 3 to 5 appends two value-initialised entries, which are zero for int32_t.
  GrowArray(ids, 5);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 7, 0, 0}));
}

using SharedRoutinesTest = EngineTest;

TEST_F(SharedRoutinesTest, TimesAndDurationsAreParsedOrRefusedWithTheirKind) {
  const struct {
    const char* text;
    bool duration;
    int64_t microseconds;
  } kParsed[] = {
      {"1.5", true, 1500000},
      {"01:02:03.456", true, 3723456000},
      {"-0.5", true, -500000},
      {"1970-01-01 00:00:10Z", false, 10000000},
      {"2000-01-01T00:00:00Z", false, 946684800000000},
  };
  // The flag picks the kind: durations are relative, so "01:02:03.456" is 3723.456 s or 3723456000
  // µs, and a minus sign is kept; dates count from the epoch, so 2000-01-01 gives 946684800 s.
  for (const auto& c : kParsed) EXPECT_EQ(ParseTimeOrFail("ctx", c.text, c.duration), c.microseconds) << c.text;
  const int64_t now = ParseTimeOrFail("ctx", "now", false);
  // "now" is the current wall-clock time in microseconds; 5e6 allows five seconds between the two
  // readings.
  EXPECT_NEAR(static_cast<double>(now), static_cast<double>(media::ff::avutil.av_gettime()), 5e6);

  const struct {
    const char* text;
    bool duration;
    const char* message;
  } kRefused[] = {
      {"soon", true, "Invalid duration specification for ctx: soon"},
      {"", true, "Invalid duration specification for ctx: "},
      {"the day after", false, "Invalid date specification for ctx: the day after"},
  };
  // Each refusal throws FFmpegException. Its message names the kind chosen by the flag, then the
  // context "ctx" and the text as given, so an empty text leaves the message ending in a colon and
  // a space.
  for (const auto& c : kRefused) {
    try {
      ParseTimeOrFail("ctx", c.text, c.duration);
      ADD_FAILURE() << c.text << " was parsed";
    } catch (const FFmpegException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST_F(SharedRoutinesTest, ForcedKeyFramesAreOneTimePerItemInTheEncodersTimeBase) {
  AVCodecContext encoder{};
  const struct {
    const char* times;
    AVRational timeBase;
    std::vector<int64_t> expected;
  } kCases[] = {
      {"1,2.5,00:00:04", {1, 25}, {25, 63, 100}},  // 62.5 frames rounds up
      {"1,2.5,00:00:04", {1, 1000}, {1000, 2500, 4000}},
      {"0.04", {1, 25}, {1}},
  };
  // Each listed time becomes seconds times the time base's denominator over its numerator: 1 s at
  // 1/25 is 25, 4 s is 100, and 0.04 s is one tick.
  for (const auto& c : kCases) {
    // A fresh stream for each case, so the expected list and count hold that case's items only;
    // the encoder is reused, with only its time base reset.
    TAVOutputStream stream;
    encoder.time_base = c.timeBase;
    ParseForcedKeyFrames(c.times, stream, encoder);
    EXPECT_EQ(stream.forced_kf_pts, c.expected) << c.times;
    EXPECT_EQ(stream.forced_kf_count, static_cast<int>(c.expected.size())) << c.times;
  }

  TAVOutputStream stream;
  // Parsing "3" leaves one forced time behind, which is the state the refused texts below must not
  // disturb.
  ParseForcedKeyFrames("3", stream, encoder);
  // The second item of each text is refused. The message names force_key_frames as the context and
  // shows only the bad item, which is empty for the doubled comma.
  for (const auto& [times, message] : std::vector<std::pair<std::string, std::string>>{
           {"1,x", "Invalid duration specification for force_key_frames: x"},
           {"1,,2", "Invalid duration specification for force_key_frames: "}}) {
    try {
      ParseForcedKeyFrames(times, stream, encoder);
      ADD_FAILURE() << times << " was parsed";
    } catch (const FFmpegException& e) {
      EXPECT_EQ(e.Message(), message);
    }
    // The item "1" parsed before the refusal is not kept either, so the stream still holds only
    // the time from "3".
    EXPECT_EQ(stream.forced_kf_count, 1) << "a refused text changed the stream";
  }
}

// An encoder description with only what the choosers read.
AVCodec TestCodec(const char* name, AVCodecID id) {
  // Value-initialised, so each list of supported rates and formats stays null until a test sets
  // it.
  AVCodec codec{};
  codec.name = name;
  codec.id = id;
  return codec;
}

// Looks up a real encoder of the linked libavcodec by name; the result is null when no such
// encoder is built in.
const AVCodec* Encoder(const char* name) { return media::ff::avcodec.avcodec_find_encoder_by_name(name); }

TEST_F(SharedRoutinesTest, SampleRateBecomesTheNearestListedOne) {
  // The list ends at the 0 entry, as libavcodec's rate lists do.
  const int rates[] = {44100, 48000, 0};
  AVCodec codec = TestCodec("two-rates", AV_CODEC_ID_PCM_S16LE);
  codec.supported_samplerates = rates;
  const struct {
    int requested;
    int chosen;
    bool warned;
  } kCases[] = {
      {22050, 44100, true}, {48000, 48000, false}, {46050, 44100, true},  // a tie: the earlier one
      {47000, 48000, true}, {96000, 48000, true},  {0, 44100, true},
  };
  // The nearest rate wins, and a tie goes to the earlier one: 46050 is 1950 from both 44100 and
  // 48000, so it gets 44100. Any rate not listed, even 0, is replaced and logged once with the
  // chosen rate; an exact match logs nothing.
  for (const auto& c : kCases) {
    AVCodecContext encoder{};
    encoder.sample_rate = c.requested;
    ChooseSampleRate(this, encoder, &codec);
    EXPECT_EQ(encoder.sample_rate, c.chosen) << c.requested;
    const auto lines = LoggedTexts();
    if (c.warned) {
      EXPECT_EQ(lines, std::vector<std::string>{platform::Format(
                           "Requested sampling rate unsupported using closest supported (%d)", c.chosen)});
    } else {
      EXPECT_TRUE(lines.empty()) << c.requested;
    }
  }
  AVCodecContext encoder{};
  encoder.sample_rate = 22050;
  // Neither a null codec nor a codec without a rate list changes the rate, so 22050 survives both
  // calls.
  ChooseSampleRate(this, encoder, nullptr);
  ChooseSampleRate(this, encoder, Encoder("pcm_s16le"));  // lists no rates
  EXPECT_EQ(encoder.sample_rate, 22050);
}

TEST_F(SharedRoutinesTest, SampleFormatFallsBackToTheFirstListedOne) {
  const struct {
    const char* codec;
    AVSampleFormat requested;
    AVSampleFormat chosen;
    std::vector<std::string> logged;
  } kCases[] = {
      {"flac", AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32, {}},
      {"flac",
       AV_SAMPLE_FMT_DBL,
       AV_SAMPLE_FMT_S16,
       {"Convertion will not be lossless",
        "Incompatible sample format \"dbl\" for codec \"flac\", auto-selecting format \"s16\""}},
      // Fewer bytes per sample lose nothing.
      {"flac",
       AV_SAMPLE_FMT_U8,
       AV_SAMPLE_FMT_S16,
       {"Incompatible sample format \"u8\" for codec \"flac\", auto-selecting format \"s16\""}},
      {"mp2",
       AV_SAMPLE_FMT_DBL,
       AV_SAMPLE_FMT_S16,
       {"Incompatible sample format \"dbl\" for codec \"mp2\", auto-selecting format \"s16\""}},
      {"ac3", AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLTP, {}},
  };
  // A listed format stays as asked. Otherwise the codec's first listed format replaces it, with
  // one line naming both. In this table the lossless note comes before that line only for flac
  // from dbl, not from u8 and not for mp2.
  for (const auto& c : kCases) {
    AVCodecContext encoder{};
    encoder.sample_fmt = c.requested;
    ChooseSampleFormat(this, encoder, Encoder(c.codec));
    EXPECT_EQ(encoder.sample_fmt, c.chosen) << c.codec;
    EXPECT_EQ(LoggedTexts(), c.logged) << c.codec;
  }
  // With no codec the requested format is left alone.
  AVCodecContext encoder{};
  encoder.sample_fmt = AV_SAMPLE_FMT_DBL;
  ChooseSampleFormat(this, encoder, nullptr);
  EXPECT_EQ(encoder.sample_fmt, AV_SAMPLE_FMT_DBL);
}

TEST_F(SharedRoutinesTest, PixelFormatFallsBackToTheCodecsFirstOne) {
  const struct {
    const char* codec;
    int strict;
    AVPixelFormat requested;
    AVPixelFormat chosen;
    bool warned;
  } kCases[] = {
      {"mpeg4", 0, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P, true},
      {"mpeg4", 0, AV_PIX_FMT_NONE, AV_PIX_FMT_YUV420P, false},
      {"mpeg4", 0, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, false},
      // Below normal compliance the JPEG encoders search their wider lists.
      {"mjpeg", 0, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ444P, false},
      {"mjpeg", -1, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ420P, true},
      {"mjpeg", -1, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
      {"ljpeg", -1, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGRA, false},
      {"ljpeg", -1, AV_PIX_FMT_GRAY8, AV_PIX_FMT_BGR24, true},
  };
  // strict_std_compliance is set before choosing because it changes the outcome: for mjpeg the
  // same YUVJ444P request is kept at 0 and replaced by YUVJ420P at -1.
  for (const auto& c : kCases) {
    AVCodecContext encoder{};
    encoder.strict_std_compliance = c.strict;
    encoder.pix_fmt = c.requested;
    const AVCodec* codec = Encoder(c.codec);
    ChoosePixelFormat(this, encoder, codec);
    EXPECT_EQ(encoder.pix_fmt, c.chosen) << c.codec << " " << c.requested;
    const auto name = [](AVPixelFormat f) { return media::ff::avutil.av_get_pix_fmt_name(f); };
    // The expected warning names the codec's first listed format as the one selected. A request of
    // AV_PIX_FMT_NONE gets that format without a warning.
    const std::vector<std::string> expected =
        c.warned ? std::vector<std::string>{platform::Format(
                       "Incompatible pixel format \"%s\" for codec \"%s\", auto-selecting format \"%s\"",
                       name(c.requested), c.codec, name(codec->pix_fmts[0]))}
                 : std::vector<std::string>{};
    EXPECT_EQ(LoggedTexts(), expected) << c.codec << " " << c.requested;
  }
}

TEST_F(SharedRoutinesTest, ReadTimeoutCheckGivesUpAfterTheTimeoutOrWhenCancelled) {
  // The check compares FLastRead with av_gettime, both in microseconds. A last read 200000 µs back
  // is past the timeout set here; INT64_MAX, which lies in the future, and the current time are
  // not.
  engine_->SetReadTimeout(50);
  const int64_t now = media::ff::avutil.av_gettime();
  const struct {
    int64_t lastRead;
    bool result;
    const char* logged;  // "": nothing
  } kCases[] = {
      {INT64_MAX, false, ""},
      {now, false, ""},
      {now - 200000, true, "connecting/reading/writing timeout"},
      {0, true, "connecting/reading/writing canceled"},
  };
  for (const auto& c : kCases) {
    engine_->FLastRead = c.lastRead;
    // A FLastRead of 0 is reported as canceled, not as a timeout, and only the engine itself as
    // the sender is checked.
    EXPECT_EQ(engine_->ReadTimeoutCheck(engine_.get()), c.result) << c.lastRead;
    const auto lines = LoggedTexts();
    if (*c.logged) {
      EXPECT_EQ(lines, std::vector<std::string>{c.logged});
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  // Another sender, or no timeout, never gives up.
  engine_->FLastRead = 0;
  EXPECT_FALSE(engine_->ReadTimeoutCheck(this));
  // A timeout of 0 turns the check off, even with the 0 mark still in FLastRead.
  engine_->SetReadTimeout(0);
  EXPECT_FALSE(engine_->ReadTimeoutCheck(engine_.get()));
}

TEST_F(SharedRoutinesTest, TheWatchAnswersTheLibrariesInterruptQuestionWhileItLives) {
  // The timeout is long, so the time stamped by StartCall cannot trip the callback during the
  // test.
  engine_->SetReadTimeout(10000);
  {
    // Constructing the watch sets FLastRead to INT64_MAX, meaning idle, and makes the interrupt
    // callback answer for this engine.
    testing::TTestEngine::TReadTimeoutWatch watch(*engine_);
    EXPECT_EQ(engine_->FLastRead, INT64_MAX);
    EXPECT_EQ(media::InterruptCallback(nullptr), 0);
    watch.StartCall();
    // StartCall stamps the current time; 1e6 allows one second.
    EXPECT_NEAR(static_cast<double>(engine_->FLastRead.load()), static_cast<double>(media::ff::avutil.av_gettime()),
                1e6);
    EXPECT_EQ(media::InterruptCallback(nullptr), 0);
    engine_->FLastRead = 0;  // what a stop request does
    EXPECT_EQ(media::InterruptCallback(nullptr), 1);
  }
  // Leaving scope puts FLastRead back to INT64_MAX. After that even a 0 mark is not reported,
  // although the callback stays registered.
  EXPECT_EQ(engine_->FLastRead, INT64_MAX);
  engine_->FLastRead = 0;
  EXPECT_EQ(media::InterruptCallback(nullptr), 0) << "still registered";
}

}  // namespace
}  // namespace engine

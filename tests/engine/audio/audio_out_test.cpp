// The audio output path: decoded chunks in, an encoded file out, checked by
// decoding that file again.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/resampler_contexts.h"
#include "tests/engine/audio_test_support.h"
#include "tests/engine/output_test_support.h"

namespace engine::testing {
namespace {

class TAudioTestEngine : public TTestEngine {
 public:
  using TTestEngine::TTestEngine;
  using TCustomFFmpeg::do_audio_out;
  using TCustomFFmpeg::Fallocated_audio_buf_size;
  using TCustomFFmpeg::Fallocated_input_tmp_size;
  using TCustomFFmpeg::Faudio_frame_capacity;
  using TCustomFFmpeg::Faudio_size;
  using TCustomFFmpeg::FlushAudioOutput;
};

// The decoded input of a test run: a 440 Hz tone in chunks.
struct TInputSpec {
  AVSampleFormat format;
  int rate;
  int channels;
  int total;                                // samples per channel
  int chunk;                                // samples per channel and call
  double start = 0;                         // input clock of the first sample, seconds
  std::vector<double> amplitudes = {0.5};  // by channel; silent beyond
};

class AudioOutTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = std::make_unique<TAudioTestEngine>(4);
    input_ = std::make_unique<TAudioInput>();
    ASSERT_FALSE(folder_.Path().empty());
  }

  TAudioTestEngine& Engine() { return static_cast<TAudioTestEngine&>(*engine_); }

  void Set(const std::string& AName, const std::string& AValue) { engine_->SetExtOption(AName, AValue); }

  std::unique_ptr<TAudioOutput> MakeOutput(const TAudioEncoding& AEncoding, const TInputSpec& AInput) {
    return std::make_unique<TAudioOutput>(folder_.File("out." + AEncoding.muxer), AEncoding, input_->stream,
                                          AInput.format, AInput.rate, AInput.channels, Opts().Faudio_sync_method);
  }

  // Hands the chunks beginning at sample AFrom (up to AInput.total) to the
  // audio path, setting the input clock before each.
  void Feed(TAudioOutput& AOutput, const TInputSpec& AInput, int64_t AFrom = 0) {
    for (int64_t first = AFrom; first < AInput.total; first += AInput.chunk) {
      const int count = static_cast<int>(std::min<int64_t>(AInput.chunk, AInput.total - first));
      const media::FramePtr frame =
          MakeToneFrame(AInput.format, AInput.channels, AInput.rate, count, first, AInput.amplitudes);
      input_->stream.pts = std::llround((AInput.start + static_cast<double>(first) / AInput.rate) * 1e6);
      Engine().do_audio_out(AOutput.context.get(), AOutput.ost, input_->stream, *frame);
    }
  }

  // The whole stream through the audio path into a file, decoded again.
  TDecodedAudio Run(const TAudioEncoding& AEncoding, const TInputSpec& AInput) {
    const std::unique_ptr<TAudioOutput> output = MakeOutput(AEncoding, AInput);
    if (::testing::Test::HasFailure()) return {};
    Feed(*output, AInput);
    Engine().FlushAudioOutput(output->context.get(), output->ost);
    output->Close();
    return DecodeAudioFile(folder_.File("out." + AEncoding.muxer));
  }

  TTempFolder folder_;
  std::unique_ptr<TAudioInput> input_;  // made once the libraries are loaded
};

constexpr double kToneRms = 0.5 / std::numbers::sqrt2;  // of the tone at amplitude 0.5

TEST_F(AudioOutTest, ConvertsSampleFormatsRatesAndChannels) {
  struct Case {
    std::string name;
    TAudioEncoding encoding;
    TInputSpec input;
    std::vector<double> rms;  // expected by output channel
  };
  const double downmixed = kToneRms * std::sqrt(0.5);  // the centre at -3 dB on both sides
  const std::vector<Case> cases = {
      {"5.1 to stereo", {"matroska", "aac", AV_SAMPLE_FMT_FLTP, 48000, 2},
       {AV_SAMPLE_FMT_FLTP, 48000, 6, 96000, 1024, 0, {0, 0, 0.5}}, {downmixed, downmixed}},
      {"8-bit input", {"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 8000, 1}, {AV_SAMPLE_FMT_U8, 8000, 1, 16000, 800},
       {kToneRms}},
      {"8-bit output", {"matroska", "pcm_u8", AV_SAMPLE_FMT_U8, 44100, 2}, {AV_SAMPLE_FMT_S16, 44100, 2, 88200, 4410},
       {kToneRms, 0}},
      {"48000 to 8000", {"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 8000, 2},
       {AV_SAMPLE_FMT_FLTP, 48000, 2, 96000, 1152, 0, {0.5, 0.5}}, {kToneRms, kToneRms}},
      {"48000 to 8000 in frames", {"matroska", "aac", AV_SAMPLE_FMT_FLTP, 8000, 1},
       {AV_SAMPLE_FMT_FLT, 48000, 1, 96000, 1000}, {kToneRms}},
      {"planar to packed frames", {"matroska", "mp2", AV_SAMPLE_FMT_S16, 44100, 2},
       {AV_SAMPLE_FMT_S32P, 44100, 2, 88200, 1000, 0, {0.5, 0.5}}, {kToneRms, kToneRms}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDecodedAudio decoded = Run(c.encoding, c.input);
    ASSERT_EQ(decoded.rate, c.encoding.rate);
    ASSERT_EQ(decoded.channels, c.encoding.channels);
    EXPECT_NEAR(decoded.Seconds(), static_cast<double>(c.input.total) / c.input.rate, 0.2);
    // The middle half second, away from codec start-up and end.
    const int64_t from = decoded.rate * 3 / 4;
    const int64_t to = decoded.rate * 5 / 4;
    for (int ch = 0; ch < decoded.channels; ++ch) {
      EXPECT_NEAR(decoded.Rms(ch, from, to), c.rms[static_cast<size_t>(ch)], 0.03) << "channel " << ch;
    }
  }
}

TEST_F(AudioOutTest, SameFormatPassesEverySampleUnchanged) {
  const TInputSpec input{AV_SAMPLE_FMT_S16, 44100, 2, 44100, 1000};
  const TDecodedAudio decoded = Run({"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 44100, 2}, input);
  ASSERT_EQ(decoded.Count(), input.total);
  const media::FramePtr expected = MakeToneFrame(AV_SAMPLE_FMT_S16, 2, 44100, input.total, 0);
  for (int i = 0; i < input.total; i += 97) ASSERT_DOUBLE_EQ(decoded.samples[0][i], SampleAt(*expected, 0, i));
}

TEST_F(AudioOutTest, ChoosesResamplerOrConverterForTheInput) {
  struct Case {
    std::string name;
    AVSampleFormat in_format;
    int in_channels;
    AVSampleFormat enc_format;
    int enc_channels;
    bool resampler;
    bool converter;
    int32_t reformat_pair;
  };
  const std::vector<Case> cases = {
      {"same format", AV_SAMPLE_FMT_S16, 2, AV_SAMPLE_FMT_S16, 2, false, false, -6},
      {"mono to stereo", AV_SAMPLE_FMT_S16, 1, AV_SAMPLE_FMT_S16, 2, true, false, -6},
      {"float to 16 bit", AV_SAMPLE_FMT_FLT, 2, AV_SAMPLE_FMT_S16, 2, false, true, 1 + 5 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TInputSpec input{c.in_format, 44100, c.in_channels, 1000, 1000, 2.0};
    const auto output = MakeOutput({"matroska", "pcm_s16le", c.enc_format, 44100, c.enc_channels}, input);
    Feed(*output, input);
    EXPECT_EQ(output->ost.audio_resample, c.resampler ? 1 : 0);
    EXPECT_EQ(output->ost.resample != nullptr, c.resampler);
    EXPECT_EQ(output->ost.reformat_ctx != nullptr, c.converter);
    EXPECT_EQ(output->ost.reformat_pair, c.reformat_pair);
    // Without synchronisation the output position follows the input clock:
    // 2 s, then the chunk.
    EXPECT_EQ(output->ost.sync_opts, 88200 + 1000);
  }
}

TEST_F(AudioOutTest, EncodesWholeFramesAndKeepsTheRestInTheFifo) {
  const TInputSpec input{AV_SAMPLE_FMT_S16, 44100, 2, 2000, 1000};
  const auto output = MakeOutput({"matroska", "mp2", AV_SAMPLE_FMT_S16, 44100, 2}, input);
  Feed(*output, TInputSpec{input.format, input.rate, input.channels, 1000, 1000});
  EXPECT_EQ(Engine().Faudio_size, 0);
  EXPECT_EQ(output->FifoSamples(), 1000);
  Feed(*output, input, 1000);
  EXPECT_GT(Engine().Faudio_size, 0);
  EXPECT_EQ(output->FifoSamples(), 848);
  EXPECT_EQ(output->ost.sync_opts, 1152);
}

TEST_F(AudioOutTest, EndOfStreamEncodesWhatTheFifoHolds) {
  struct Case {
    std::string name;
    TAudioEncoding encoding;
    int64_t min_count;
    int64_t max_count;
  };
  // 3956 samples: three mp2 frames of 1152 and 500 more, or three AAC frames
  // of 1024 and 884 more.
  const std::vector<Case> cases = {
      // mp2 takes no short frame: the last one is padded to 1152.
      {"padded last frame", {"matroska", "mp2", AV_SAMPLE_FMT_S16, 44100, 1}, 4 * 1152, 4 * 1152},
      // AAC takes a short last frame (its decoder adds its start-up delay).
      {"short last frame", {"matroska", "aac", AV_SAMPLE_FMT_FLTP, 44100, 1}, 3956, 3956 + 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TInputSpec input{AV_SAMPLE_FMT_S16, 44100, 1, 3956, 1000};
    const auto output = MakeOutput(c.encoding, input);
    Feed(*output, input);
    Engine().FlushAudioOutput(output->context.get(), output->ost);
    EXPECT_EQ(output->FifoSamples(), 0);
    // The encoder is drained: a second end of stream adds nothing.
    const int64_t written = Engine().Faudio_size;
    Engine().FlushAudioOutput(output->context.get(), output->ost);
    EXPECT_EQ(Engine().Faudio_size, written);
    output->Close();
    const TDecodedAudio decoded = DecodeAudioFile(folder_.File("out.matroska"));
    EXPECT_GE(decoded.Count(), c.min_count);
    EXPECT_LE(decoded.Count(), c.max_count);
  }
}

TEST_F(AudioOutTest, AsyncInsertsSilenceWhenTheInputStartsLate) {
  struct Case {
    std::string name;
    TAudioEncoding encoding;
    AVSampleFormat input_format;
  };
  const std::vector<Case> cases = {
      {"16-bit, whole chunks", {"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 48000, 1}, AV_SAMPLE_FMT_S16},
      {"8-bit input", {"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 48000, 1}, AV_SAMPLE_FMT_U8},
      {"planar float, frames", {"matroska", "aac", AV_SAMPLE_FMT_FLTP, 48000, 1}, AV_SAMPLE_FMT_FLTP},
  };
  Set("async", "1");
  Set("v", "3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input_->stream.is_start = 1;
    const TInputSpec input{c.input_format, 48000, 1, 48000, 1024, 0.5};
    const TDecodedAudio decoded = Run(c.encoding, input);
    EXPECT_TRUE(Logged("adding 24000 audio samples of silence"));
    EXPECT_EQ(input_->stream.is_start, 0);
    EXPECT_NEAR(decoded.Seconds(), 1.5, 0.1);
    // Half a second of silence (give the lossy codec's edge some room), then the tone.
    EXPECT_LT(decoded.Peak(0, 0, 22000), 0.01);
    EXPECT_NEAR(decoded.Rms(0, 26000, 70000), kToneRms, 0.03);
  }
}

TEST_F(AudioOutTest, AsyncDropsInputThatComesTooEarly) {
  Set("async", "1");
  Set("v", "3");
  // The input clock starts 0.1 s (4800 samples) before the output's.
  const TInputSpec early{AV_SAMPLE_FMT_S16, 48000, 1, 1000, 1000, -0.1};
  const auto output = MakeOutput({"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 48000, 1}, early);
  Feed(*output, early);
  // The whole chunk is dropped: still the start, nothing written.
  EXPECT_TRUE(Logged("discarding 4800 audio samples"));
  EXPECT_EQ(input_->stream.is_start, 1);
  EXPECT_EQ(Engine().Faudio_size, 0);
  // The next chunk loses what is still early, 3800 samples, and keeps 5800.
  const TInputSpec next{AV_SAMPLE_FMT_S16, 48000, 1, 10600, 9600, -0.1};
  Feed(*output, next, 1000);
  EXPECT_TRUE(Logged("discarding 3800 audio samples"));
  EXPECT_EQ(input_->stream.is_start, 0);
  EXPECT_EQ(output->ost.sync_opts, 5800);
  EXPECT_EQ(Engine().Faudio_size, 5800 * 2);
}

TEST_F(AudioOutTest, SmallDriftIsKeptOrCompensatedByTheResampler) {
  struct Case {
    std::string method;
    bool compensates;
  };
  for (const Case& c : {Case{"1", false}, Case{"100", true}}) {
    SCOPED_TRACE("async " + c.method);
    Set("async", c.method);
    Set("v", "3");
    // Past the start, the input clock runs 2.5 ms (120 samples) ahead of the output.
    input_->stream.is_start = 0;
    const TInputSpec input{AV_SAMPLE_FMT_FLT, 48000, 1, 48000, 4800, 0.0025};
    const auto output = MakeOutput({"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 48000, 1}, input);
    Feed(*output, input);
    const auto lines = LoggedTexts();
    const bool compensated = std::find(lines.begin(), lines.end(),
                                       "compensating audio timestamp drift:120.00 compensation:100 in:48000") !=
                             lines.end();
    EXPECT_EQ(compensated, c.compensates);
    if (c.compensates) {
      // About 100 samples are made up within the second (at most 100 per
      // second; the resampler's filter holds a few back).
      EXPECT_GT(output->ost.sync_opts, 48000 + 50);
      EXPECT_LE(output->ost.sync_opts, 48000 + 100);
    } else {
      EXPECT_EQ(output->ost.sync_opts, 48000);
    }
  }
}

TEST_F(AudioOutTest, RebuildsTheResamplerWhenTheInputRateChanges) {
  const TAudioEncoding encoding{"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 32000, 2};
  const TInputSpec first{AV_SAMPLE_FMT_FLTP, 44100, 2, 44100, 1024, 0, {0.5, 0.5}};
  const auto output = MakeOutput(encoding, first);
  Feed(*output, first);
  const TInputSpec second{AV_SAMPLE_FMT_FLTP, 48000, 2, 48000, 1024, 1.0, {0.5, 0.5}};
  Feed(*output, second);
  Engine().FlushAudioOutput(output->context.get(), output->ost);
  output->Close();
  const auto lines = LoggedTexts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Input stream #0.0 frame changed from rate:44100 fmt:fltp ch:2 to rate:48000 fmt:fltp ch:2"),
            1);
  // One second from each part; read at the wrong rate the second would last 1.09 s.
  const TDecodedAudio decoded = DecodeAudioFile(folder_.File("out.matroska"));
  EXPECT_NEAR(decoded.Seconds(), 2.0, 0.02);
  EXPECT_NEAR(decoded.Rms(0, 40000, 60000), kToneRms, 0.03);
}

TEST_F(AudioOutTest, RebuildsTheResamplerForAnotherChannelLayout) {
  const TInputSpec input{AV_SAMPLE_FMT_FLTP, 48000, 6, 1024, 1024};
  const auto output = MakeOutput({"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 48000, 2}, input);
  const AVChannelLayout back = AV_CHANNEL_LAYOUT_5POINT1_BACK;
  const AVChannelLayout side = AV_CHANNEL_LAYOUT_5POINT1;
  int64_t first = 0;
  for (const AVChannelLayout* layout : {&back, &back, &side, &side}) {
    const media::FramePtr frame = MakeToneFrame(input.format, 6, input.rate, input.chunk, first);
    ASSERT_GE(media::ff::avutil.av_channel_layout_copy(&frame->ch_layout, layout), 0);
    input_->stream.pts = first * 1000000 / input.rate;
    Engine().do_audio_out(output->context.get(), output->ost, input_->stream, *frame);
    first += input.chunk;
  }
  // The layouts differ in their channels, not in their count, so the
  // "frame changed" line (rate, format, count) has nothing to show.
  for (const std::string& line : LoggedTexts()) EXPECT_EQ(line.find("frame changed"), std::string::npos) << line;
  ASSERT_NE(output->ost.resample, nullptr);
  EXPECT_FALSE(InputLayoutDiffers(*output->ost.resample, side));
  EXPECT_TRUE(InputLayoutDiffers(*output->ost.resample, back));
}

TEST_F(AudioOutTest, WorkMemoryStaysTheSameOverALongStream) {
  const TAudioEncoding encoding{"matroska", "mp2", AV_SAMPLE_FMT_S16, 44100, 2};
  const TInputSpec input{AV_SAMPLE_FMT_FLTP, 48000, 2, 48000 * 20, 1024, 0, {0.5, 0.5}};
  const auto output = MakeOutput(encoding, input);
  Feed(*output, TInputSpec{input.format, input.rate, input.channels, 48000 * 2, input.chunk, 0, input.amplitudes});
  const unsigned buffer = Engine().Fallocated_audio_buf_size;
  const int32_t frame = Engine().Faudio_frame_capacity;
  Feed(*output, input, 48000 * 2);
  EXPECT_EQ(Engine().Fallocated_audio_buf_size, buffer);
  EXPECT_EQ(Engine().Faudio_frame_capacity, frame);
  EXPECT_LT(output->FifoSamples(), 1152);
  Engine().FlushAudioOutput(output->context.get(), output->ost);
  output->Close();
  EXPECT_NEAR(DecodeAudioFile(folder_.File("out.matroska")).Seconds(), 20.0, 0.2);
}

TEST_F(AudioOutTest, RefusesSilenceBeyondTheBufferLimit) {
  Set("async", "1");
  // An input clock a day late would need gigabytes of silence.
  const TInputSpec input{AV_SAMPLE_FMT_S16, 48000, 2, 1024, 1024, 86400};
  const auto output = MakeOutput({"matroska", "pcm_s16le", AV_SAMPLE_FMT_S16, 48000, 2}, input);
  try {
    Feed(*output, input);
    ADD_FAILURE() << "no failure";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), "Buffer sizes too large in do_audio_out");
  }
}

}  // namespace
}  // namespace engine::testing

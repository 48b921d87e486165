// The packet loop through whole runs: the limits that end it, join mode,
// time-stamp corrections, decoding failures, and the control operations
// (stop, pause, resume) used from other threads.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <numbers>
#include <thread>

#include "tests/engine/audio_test_support.h"
#include "tests/engine/run_test_support.h"
#include "tests/engine/stream_probe.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;

class TranscodeLoopTest : public RunTest {
 protected:
  // How often a byte sequence occurs in a file.
  static int Occurrences(const std::string& APath, const std::vector<char>& ANeedle) {
    const std::vector<char> bytes = FileBytes(APath);
    int count = 0;
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), ANeedle.begin(), ANeedle.end())) != bytes.end();
         ++it) {
      ++count;
    }
    return count;
  }
};

TEST_F(TranscodeLoopTest, RecordingTimeCutsTheCopyThere) {
  Convert({In(Fixture("clip.mp4")), Opt("vcodec", "copy"), Opt("acodec", "copy"), Opt("t", "1.5"),
           Out(File("cut.mkv"))});
  if (HasFatalFailure()) return;
  const TProbe probe = Probe(File("cut.mkv"));
  ASSERT_TRUE(probe.opened);
  EXPECT_EQ(probe.StreamList(), (std::vector<std::string>{"video:h264", "audio:aac"}));
  // One packet: 40 ms of video, 23 ms of audio.
  EXPECT_NEAR(probe.duration, 1.5, 0.05);
  EXPECT_NEAR(probe.packets.at(0), 1.5 * 25, 1);
}

// clip.avi (2.04 s) has a key frame at 1.0 s.
TEST_F(TranscodeLoopTest, StartTimeStartsTheCopyThere) {
  struct TCase {
    const char* name;
    bool beforeInput;  // seek the input, else cut the output
  };
  const TCase cases[] = {{"input", true}, {"output", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenewEngine();
    const std::string output = File(std::string("from-1s-") + c.name + ".avi");
    std::vector<TTaskStep> steps;
    if (c.beforeInput) steps.push_back(Opt("ss", "1"));
    steps.push_back(In(Fixture("clip.avi")));
    steps.insert(steps.end(), {Opt("vcodec", "copy"), Opt("acodec", "copy")});
    if (!c.beforeInput) steps.push_back(Opt("ss", "1"));
    steps.push_back(Out(output));
    Convert(steps);
    if (HasFatalFailure()) return;
    const TProbe probe = Probe(output);
    ASSERT_TRUE(probe.opened);
    EXPECT_NEAR(probe.duration, 1.04, 0.1);
    EXPECT_NEAR(probe.packets.at(0), 26, 1);
  }
}

TEST_F(TranscodeLoopTest, JoinWritesOneFileWithOneHeaderAndTheSummedDuration) {
  Convert({In(Fixture("clip.mp4")), In(Fixture("video-only.mp4")), Opt("vcodec", "copy"), Opt("an", "1"),
           JoinOut(File("joined.mkv"))});
  if (HasFatalFailure()) return;
  const TProbe probe = Probe(File("joined.mkv"));
  ASSERT_TRUE(probe.opened);
  EXPECT_EQ(probe.StreamList(), std::vector<std::string>{"video:h264"});
  EXPECT_NEAR(probe.duration, 4.0, 0.1);
  EXPECT_EQ(probe.packets.at(0), Probe(Fixture("clip.mp4")).packets.at(0) + Probe(Fixture("video-only.mp4")).packets.at(0));
  // One header: one EBML header and one segment. One trailer: the cues, whose
  // id shows twice (the cues and their entry in the seek head).
  EXPECT_EQ(Occurrences(File("joined.mkv"), {'\x1A', '\x45', '\xDF', '\xA3'}), 1);
  EXPECT_EQ(Occurrences(File("joined.mkv"), {'\x18', '\x53', '\x80', '\x67'}), 1);
  EXPECT_EQ(Occurrences(File("joined.mkv"), {'\x1C', '\x53', '\xBB', '\x6B'}), 2);
}

TEST_F(TranscodeLoopTest, JoinOpensTheSharedEncodersAfreshForEachInput) {
  Convert({In(Fixture("clip.avi")), In(Fixture("clip.mp4")), JoinOut(File("joined.avi"))});
  if (HasFatalFailure()) return;
  const TProbe probe = Probe(File("joined.avi"));
  ASSERT_TRUE(probe.opened);
  EXPECT_EQ(probe.StreamList(), (std::vector<std::string>{"video:mpeg4", "audio:mp3"}));
  EXPECT_NEAR(probe.duration, 4.04, 0.2);
  EXPECT_NEAR(probe.packets.at(0), 101, 3);
}

TEST_F(TranscodeLoopTest, ShortestEndsAtTheFirstEndOfFile) {
  // A one-second audio input, made by the engine itself.
  Convert({In(Fixture("clip.mp4")), Opt("vn", "1"), Opt("acodec", "copy"), Opt("t", "1"), Out(File("short.mka"))});
  if (HasFatalFailure()) return;
  struct TCase {
    bool shortest;
    double duration;
  };
  for (const TCase& c : {TCase{false, 2.0}, TCase{true, 1.0}}) {
    SCOPED_TRACE(c.shortest);
    RenewEngine();
    const std::string output = File(c.shortest ? "shortest.mkv" : "longest.mkv");
    std::vector<TTaskStep> steps = {In(Fixture("video-only.mp4")), In(File("short.mka")), Opt("vcodec", "copy"),
                                    Opt("acodec", "copy")};
    if (c.shortest) steps.push_back(Opt("shortest", "1"));
    steps.push_back(Out(output));
    Convert(steps);
    if (HasFatalFailure()) return;
    const TProbe probe = Probe(output);
    EXPECT_EQ(probe.StreamList(), (std::vector<std::string>{"video:h264", "audio:aac"}));
    // The video read up to that point may reach a few frames further.
    EXPECT_NEAR(probe.duration, c.duration, 0.2);
  }
}

TEST_F(TranscodeLoopTest, FrameAndSizeLimitsEndTheLoop) {
  Convert({In(Fixture("clip.avi")), Opt("vcodec", "copy"), Opt("acodec", "copy"), Opt("vframes", "10"),
           Out(File("ten.avi"))});
  if (HasFatalFailure()) return;
  EXPECT_EQ(Probe(File("ten.avi")).packets.at(0), 10);

  RenewEngine();
  Convert({In(Fixture("clip.avi")), Opt("vcodec", "copy"), Opt("acodec", "copy"), Opt("fs", "40000"),
           Out(File("limited.avi"))});
  if (HasFatalFailure()) return;
  const auto size = std::filesystem::file_size(File("limited.avi"));
  EXPECT_GE(size, 40000u);
  EXPECT_LT(size, 60000u);
  EXPECT_TRUE(Probe(File("limited.avi")).opened);
}

// Two MPEG-TS files one after the other: the time stamps jump back where
// the second begins, and the loop moves them on.
TEST_F(TranscodeLoopTest, CorrectsATimestampDiscontinuity) {
  Convert({In(Fixture("clip.vob")), Opt("vcodec", "copy"), Opt("an", "1"), Out(File("part.ts"))});
  if (HasFatalFailure()) return;
  {
    std::vector<char> part = FileBytes(File("part.ts"));
    std::ofstream twice(File("twice.ts"), std::ios::binary);
    twice.write(part.data(), static_cast<std::streamsize>(part.size()));
    twice.write(part.data(), static_cast<std::streamsize>(part.size()));
  }
  RenewEngine();
  Convert({In(File("twice.ts")), Opt("vcodec", "copy"), Out(File("continuous.mkv"))});
  if (HasFatalFailure()) return;
  const TProbe probe = Probe(File("continuous.mkv"));
  EXPECT_NEAR(probe.duration, 2 * Probe(File("part.ts")).duration, 0.2);
  EXPECT_EQ(probe.packets.at(0), 100);
}

// Copies the video of clip.avi into an MPEG transport stream whose packet
// APacketIndex carries a pts AJump seconds after its own dts, as a damaged
// file may.
void WriteDamagedPtsClip(const std::string& APath, int APacketIndex, int64_t AJump) {
  using media::ff::avcodec;
  using media::ff::avformat;
  media::InputFormatContextPtr input = OpenMediaFile(Fixture("clip.avi"));
  ASSERT_TRUE(input);
  AVFormatContext* raw = nullptr;
  ASSERT_GE(avformat.avformat_alloc_output_context2(&raw, nullptr, "mpegts", APath.c_str()), 0);
  media::OutputFormatContextPtr output(raw);
  const AVStream& source = *input->streams[0];
  AVStream* target = avformat.avformat_new_stream(raw, nullptr);
  ASSERT_GE(avcodec.avcodec_parameters_copy(target->codecpar, source.codecpar), 0);
  target->codecpar->codec_tag = 0;
  target->time_base = {1, 90000};
  ASSERT_GE(avformat.avio_open2(&raw->pb, APath.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), 0);
  ASSERT_GE(avformat.avformat_write_header(raw, nullptr), 0);
  media::PacketPtr packet = media::MakePacket();
  for (int index = 0; avformat.av_read_frame(input.get(), packet.get()) >= 0;) {
    if (packet->stream_index == 0) {
      if (packet->pts == AV_NOPTS_VALUE) packet->pts = packet->dts;
      avcodec.av_packet_rescale_ts(packet.get(), source.time_base, target->time_base);
      if (index++ == APacketIndex) packet->pts += AJump * 90000;
      ASSERT_GE(avformat.av_interleaved_write_frame(raw, packet.get()), 0);
    }
    avcodec.av_packet_unref(packet.get());
  }
  ASSERT_GE(avformat.av_write_trailer(raw), 0);
}

// A picture whose time stamp lies far from its own decoding time is not
// taken at its word: the constant-rate output is not filled with copies of
// pictures up to that time, and the pictures after it are not dropped.
TEST_F(TranscodeLoopTest, APresentationTimeFarFromItsDecodingTimeIsIgnored) {
  const std::string input = File("damaged-pts.ts");
  WriteDamagedPtsClip(input, 20, 1000);
  if (HasFatalFailure()) return;
  for (const char* target : {"avi", "mp4"}) {
    SCOPED_TRACE(target);
    RenewEngine();
    const std::string output = File(std::string("from-damaged.") + target);
    Convert({In(input), Opt("vcodec", "mpeg4"), Out(output)});
    if (HasFatalFailure()) return;
    EXPECT_NEAR(static_cast<double>(ReadVideoPackets(output).size()), 50, 2);
    EXPECT_NEAR(Probe(output).duration, 2, 0.2);
  }
}

// Writes a copy of clip.flv whose video tag AVideoTag (counted from 0) says
// it comes 2^28 ms (about 74 hours) after its true time: the extension byte
// of its time stamp is set.
void WriteDamagedTimeFlv(const std::string& APath, int AVideoTag) {
  std::vector<char> bytes = FileBytes(Fixture("clip.flv"));
  // After the 9-byte header and the first previous-tag size, each tag is
  // type (1), data size (3), time stamp (3), its extension (1), stream id
  // (3), data, then its own 4-byte size.
  size_t at = 13;
  int video = 0;
  while (at + 11 <= bytes.size()) {
    const auto byte = [&](size_t AOffset) { return static_cast<uint8_t>(bytes[at + AOffset]); };
    const size_t size = (size_t{byte(1)} << 16) | (size_t{byte(2)} << 8) | byte(3);
    if (byte(0) == 9 && video++ == AVideoTag) {
      bytes[at + 7] = 0x10;
      break;
    }
    at += 11 + size + 4;
  }
  ASSERT_EQ(video, AVideoTag + 1) << "clip.flv has too few video tags";
  std::ofstream(APath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A time stamp that leaps far beyond the whole input (in a container that
// does not announce discontinuities) is damaged and not taken at its word.
TEST_F(TranscodeLoopTest, ATimeStampFarBeyondTheInputIsIgnored) {
  const std::string input = File("damaged-time.flv");
  WriteDamagedTimeFlv(input, 20);
  if (HasFatalFailure()) return;
  const std::string output = File("from-damaged-time.avi");
  Convert({In(input), Opt("vcodec", "mpeg4"), Opt("acodec", "libmp3lame"), Out(output)});
  if (HasFatalFailure()) return;
  // Each stream as long as the input's; the analysis of the damaged file
  // may pick another frame rate, so pictures are not counted.
  const std::map<int, TStreamProbe> streams = ProbeStreams(output);
  for (const char* kind : {"video", "audio"}) {
    const TStreamProbe* stream = StreamOfKind(streams, kind);
    ASSERT_NE(stream, nullptr) << kind;
    EXPECT_NEAR(stream->Duration(), 2, 0.2) << kind;
  }
}

TEST_F(TranscodeLoopTest, ADecodingFailureFailsTheRunOnlyWithExitOnError) {
  const std::string input = File("corrupt.avi");
  WriteCorruptClip(input);
  const std::string message = "Error while decoding stream #0.0 (Video)";
  for (const bool exitOnError : {false, true}) {
    SCOPED_TRACE(exitOnError);
    RenewEngine();
    LoggedTexts();
    Prepare({Opt("err_detect", "explode"), In(input), Opt("xerror", exitOnError ? "1" : "0"),
             Out(File(exitOnError ? "x1.avi" : "x0.avi"))});
    if (HasFatalFailure()) return;
    engine_->StartConvert(false);
    EXPECT_EQ(engine_->Finished(), !exitOnError);
    EXPECT_EQ(engine_->FatalMessage(), exitOnError ? message : "");
    EXPECT_TRUE(Logged(message));
  }
}

TEST_F(TranscodeLoopTest, TheAudioHookSeesInterleavedSamplesAndItsChangesAreEncoded) {
  int64_t lastPts = std::numeric_limits<int64_t>::min();
  int calls = 0;
  bool consistent = true;
  // The clip's AAC decodes to planar float: the hook gets the samples
  // interleaved, left and right alternating, and silences the right channel.
  engine_->SetOnAudioHook([&](TCustomFFmpeg* ASender, int64_t APTS, uint8_t* ASample, int32_t ASize,
                              int32_t ASampleRate, int32_t AChannels, AVSampleFormat AFormat) {
    ++calls;
    consistent = consistent && ASender == engine_.get() && APTS > lastPts && ASampleRate == 44100 &&
                 AChannels == 2 && AFormat == AV_SAMPLE_FMT_FLT && ASize % (AChannels * 4) == 0;
    lastPts = APTS;
    float* samples = reinterpret_cast<float*>(ASample);
    for (int32_t i = 1; i < ASize / 4; i += 2) samples[i] = 0;
  });
  Convert({In(Fixture("clip.mp4")), Opt("vn", "1"), Opt("acodec", "pcm_s16le"), Out(File("right-silent.wav"))});
  if (HasFatalFailure()) return;
  EXPECT_GT(calls, 80);
  EXPECT_TRUE(consistent);
  const TDecodedAudio decoded = DecodeAudioFile(File("right-silent.wav"));
  ASSERT_EQ(decoded.channels, 2);
  EXPECT_NEAR(decoded.Seconds(), 2.0, 0.05);
  const int64_t from = decoded.rate / 10;  // past the codec's fade-in
  const int64_t to = decoded.Count() - decoded.rate / 10;
  EXPECT_NEAR(decoded.Rms(0, from, to), 0.4 / std::numbers::sqrt2, 0.03);  // the left tone, untouched
  EXPECT_EQ(decoded.Peak(1, 0, decoded.Count()), 0);
}

// Encoders with and without a frame size both get every sample the
// resampler gives, its filter's tail at the end of the input included.
TEST_F(TranscodeLoopTest, ResampledAudioKeepsEverySampleToTheEnd) {
  const TDecodedAudio source = DecodeAudioFile(Fixture("audio-only.mp3"));
  ASSERT_EQ(source.rate, 44100);
  const int64_t expected = (source.Count() * 48000 + 22050) / 44100;
  for (const char* codec : {"pcm_s16le", "flac"}) {
    SCOPED_TRACE(codec);
    RenewEngine();
    const std::string output = File(std::string(codec) + ".mka");
    Convert({In(Fixture("audio-only.mp3")), Opt("acodec", codec), Opt("ar", "48000"), Out(output)});
    if (HasFatalFailure()) return;
    const TDecodedAudio decoded = DecodeAudioFile(output);
    EXPECT_EQ(decoded.rate, 48000);
    EXPECT_NEAR(static_cast<double>(decoded.Count()), static_cast<double>(expected), 1);
  }
}

// Filters that hold pictures back until the end of their input (here all
// of them) give them out at the end, once for each file of a join. The
// clip's 50 pictures span 51 frame periods (the second one is missing), so
// a constant frame rate output has 51 frames for each file.
TEST_F(TranscodeLoopTest, PicturesAFilterHoldsBackAreEncodedAtTheEnd) {
  const struct {
    const char* name;
    std::vector<TTaskStep> steps;
    size_t frames;
  } kCases[] = {
      {"one input", {In(Fixture("clip.avi")), Opt("vf", "reverse"), Opt("an", ""), Out(File("reversed.avi"))}, 51},
      {"join of two",
       {In(Fixture("clip.avi")), In(Fixture("clip.avi")), Opt("vf", "reverse"), Opt("an", ""),
        JoinOut(File("reversed-join.avi"))},
       102},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RenewEngine();
    Convert(c.steps);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadVideoPackets(c.steps.back().Value).size(), c.frames);
  }
}

TEST_F(TranscodeLoopTest, DumpsEveryPacketReadWhenAsked) {
  struct TCase {
    bool dump;
    bool hex;
  };
  for (const TCase& c : {TCase{false, false}, TCase{true, false}, TCase{true, true}}) {
    SCOPED_TRACE(std::to_string(c.dump) + std::to_string(c.hex));
    RenewEngine();
    log_.Logger().SetLogLevel(media::llDebug);
    LoggedTexts();
    std::vector<TTaskStep> steps = {In(Fixture("clip.avi")), Opt("vcodec", "copy"), Opt("an", "1")};
    if (c.dump) steps.push_back(Opt("dump", "1"));
    if (c.hex) steps.push_back(Opt("hex", "1"));
    steps.push_back(Out(File("dumped.avi")));
    Convert(steps);
    if (HasFatalFailure()) return;
    const std::vector<std::string> lines = LoggedTexts();
    const auto keyFrames = std::count(lines.begin(), lines.end(), "  keyframe=1");
    const auto hexLines = std::count_if(lines.begin(), lines.end(), [](const std::string& ALine) {
      return ALine.rfind("00000000 ", 0) == 0;
    });
    // Both streams of the file are read; clip.avi has five key frames and
    // every audio packet is one.
    EXPECT_EQ(keyFrames > 5, c.dump);
    EXPECT_EQ(hexLines > 0, c.hex);
  }
}

// clip.mkv shows two subtitles, at 0.003 s and 1.003 s, for one second each.
TEST_F(TranscodeLoopTest, EncodesSubtitlesWithTheirDisplayTimes) {
  for (const char* codec : {"subrip", "ass"}) {
    SCOPED_TRACE(codec);
    RenewEngine();
    const std::string output = File(std::string("subtitles-") + codec + ".mkv");
    Convert({In(Fixture("clip.mkv")), Opt("vn", "1"), Opt("an", "1"), Opt("scodec", codec), Out(output)});
    if (HasFatalFailure()) return;
    EXPECT_EQ(Probe(output).StreamList(), std::vector<std::string>{std::string("subtitle:") + codec});
    const std::string packets =
        RunCommand("ffprobe -v error -show_entries packet=pts_time,duration_time -of csv=p=0 '" + output + "'").output;
    EXPECT_EQ(packets, "0.003000,1.000000\n1.003000,1.000000\n");
  }
}

TEST_F(TranscodeLoopTest, VolumeScalesSamplesWithRoundingWithinTheirRange) {
  struct TCase {
    AVSampleFormat format;
    int volume;
    double sample;
    double expected;
  };
  const TCase cases[] = {
      {AV_SAMPLE_FMT_S16, 512, 20000, 32767},   {AV_SAMPLE_FMT_S16, 512, -20000, -32768},
      {AV_SAMPLE_FMT_S16P, 128, 1001, 501},     {AV_SAMPLE_FMT_S16, 256, -7, -7},
      {AV_SAMPLE_FMT_S32, 512, 2e9, 2147483647}, {AV_SAMPLE_FMT_U8, 512, 200, 255},
      {AV_SAMPLE_FMT_U8, 128, 0, 64},            {AV_SAMPLE_FMT_FLTP, 384, 0.5, 0.75},
      {AV_SAMPLE_FMT_DBL, 64, -1.0, -0.25},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(media::ff::avutil.av_get_sample_fmt_name(c.format)) + " " + std::to_string(c.volume));
    uint8_t data[8] = {};
    auto store = [&](auto value) { std::memcpy(data, &value, sizeof(value)); };
    auto load = [&](auto zero) {
      std::memcpy(&zero, data, sizeof(zero));
      return static_cast<double>(zero);
    };
    double result = 0;
    switch (c.format) {
      case AV_SAMPLE_FMT_S16:
      case AV_SAMPLE_FMT_S16P:
        store(static_cast<int16_t>(c.sample));
        TRunTestEngine::ScaleSamples(data, 1, c.format, c.volume);
        result = load(int16_t{});
        break;
      case AV_SAMPLE_FMT_S32:
        store(static_cast<int32_t>(c.sample));
        TRunTestEngine::ScaleSamples(data, 1, c.format, c.volume);
        result = load(int32_t{});
        break;
      case AV_SAMPLE_FMT_U8:
        store(static_cast<uint8_t>(c.sample));
        TRunTestEngine::ScaleSamples(data, 1, c.format, c.volume);
        result = load(uint8_t{});
        break;
      case AV_SAMPLE_FMT_FLTP:
        store(static_cast<float>(c.sample));
        TRunTestEngine::ScaleSamples(data, 1, c.format, c.volume);
        result = load(float{});
        break;
      default:
        store(c.sample);
        TRunTestEngine::ScaleSamples(data, 1, c.format, c.volume);
        result = load(double{});
        break;
    }
    EXPECT_DOUBLE_EQ(result, c.expected);
  }
}

// Runs on a worker thread; lines and progress arrive there.
class ThreadedRunTest : public TranscodeLoopTest {
 protected:
  void SetUp() override {
    TranscodeLoopTest::SetUp();
    log_.Logger().SetTriggerEventInMainThread(false);
    engine_->SetReportInterval(20000);
    engine_->SetOnProgress([this](TCustomFFmpeg*, int32_t, int32_t, int32_t, float, float, int64_t, int64_t, int64_t) {
      ++progress_;
    });
  }

  // Starts a stream copy of clip.mp4 at the pace of its time stamps (2 s).
  void StartPacedCopy(const std::string& AOutput) {
    Prepare({Opt("re", "1"), In(Fixture("clip.mp4")), Opt("vcodec", "copy"), Opt("acodec", "copy"), Out(AOutput)});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(engine_->StartConvert(true).expired());
  }

  // Stop with waiting on another thread; false when it has not returned in time.
  bool StopReturns(std::chrono::milliseconds ATimeout) {
    auto stopped = std::async(std::launch::async, [this] { engine_->Stop(true); });
    return stopped.wait_for(ATimeout) == std::future_status::ready;
  }

  std::atomic<int> progress_{0};
};

TEST_F(ThreadedRunTest, StopDuringACopyStillWritesTheTrailerWithoutError) {
  StartPacedCopy(File("stopped.mkv"));
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(600ms);
  engine_->Stop(true);
  EXPECT_TRUE(engine_->Broken());
  EXPECT_TRUE(engine_->Terminated());
  EXPECT_FALSE(engine_->Finished());
  EXPECT_FALSE(engine_->FatalException());
  EXPECT_EQ(engine_->FatalMessage(), "");
  const TProbe probe = Probe(File("stopped.mkv"));
  ASSERT_TRUE(probe.opened);
  EXPECT_EQ(probe.StreamList(), (std::vector<std::string>{"video:h264", "audio:aac"}));
  EXPECT_GT(probe.duration, 0.3);
  EXPECT_LT(probe.duration, 1.5);
}

TEST_F(ThreadedRunTest, APausedTaskReportsNothingAndStopLetsItGo) {
  StartPacedCopy(File("paused.mkv"));
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(300ms);
  engine_->Pause();
  EXPECT_TRUE(engine_->Paused());
  std::this_thread::sleep_for(100ms);
  const int reported = progress_.load();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(progress_.load(), reported);
  ASSERT_TRUE(StopReturns(5s));
  EXPECT_FALSE(engine_->Finished());
  EXPECT_TRUE(Probe(File("paused.mkv")).opened);
}

TEST_F(ThreadedRunTest, AResumedTaskRunsToItsEnd) {
  StartPacedCopy(File("resumed.mkv"));
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(200ms);
  engine_->Pause();
  std::this_thread::sleep_for(300ms);
  engine_->Resume();
  EXPECT_FALSE(engine_->Paused());
  for (int i = 0; i < 500 && !engine_->Terminated(); ++i) std::this_thread::sleep_for(10ms);
  engine_->Stop(true);
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  EXPECT_NEAR(Probe(File("resumed.mkv")).duration, 2.0, 0.1);
}

TEST_F(ThreadedRunTest, StopOrFinishFinishesATaskThatNeverRan) {
  std::atomic<int> terminated{0};
  engine_->SetOnTerminate([&](TCustomFFmpeg*) { ++terminated; });
  Prepare({In(Fixture("clip.mp4")), Out(File("never.mkv"))});
  if (HasFatalFailure()) return;
  engine_->StopOrFinish(true);
  EXPECT_EQ(terminated.load(), 1);
  EXPECT_TRUE(engine_->Terminated());
  EXPECT_FALSE(engine_->Finished());
  EXPECT_FALSE(engine_->FatalException());
  // A terminated task is left alone.
  engine_->StopOrFinish(true);
  EXPECT_EQ(terminated.load(), 1);
}

TEST_F(TranscodeLoopTest, AStopRequestInterruptsOnlyTheLoopsReads) {
  TRunTestEngine other(1);
  EXPECT_FALSE(engine_->BrokenCheck(engine_.get()));
  // Without a worker thread, a stop cancels the blocking open in progress.
  engine_->Stop(false);
  EXPECT_EQ(Engine().FLastRead.load(), 0);
  EXPECT_TRUE(engine_->BrokenCheck(engine_.get()));
  EXPECT_FALSE(engine_->BrokenCheck(&other));
  EXPECT_FALSE(TRunTestEngine::BrokenInterrupt(engine_.get()));
  Engine().FReadingPacket = true;
  EXPECT_TRUE(TRunTestEngine::BrokenInterrupt(engine_.get()));
  EXPECT_FALSE(TRunTestEngine::BrokenInterrupt(&other));
}

}  // namespace
}  // namespace engine::testing

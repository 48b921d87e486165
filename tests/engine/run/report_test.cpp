// The progress report: the report line and the progress event built from the
// output streams of a run, and the events of a real run with rate emulation.

#include <cstdlib>
#include <filesystem>

#include "tests/engine/output_test_support.h"

namespace engine::testing {
namespace {

// Exposes the engine's protected size, drop and dup counters, start time, join flag and verbosity,
// together with ReportProgress. The tests set the state the report reads and call ReportProgress
// directly, without a run.
class TReportTestEngine : public TOutputTestEngine {
 public:
  using TCustomFFmpeg::Faudio_size;
  using TCustomFFmpeg::FJoinMode;
  using TCustomFFmpeg::Fnb_frames_drop;
  using TCustomFFmpeg::Fnb_frames_dup;
  using TCustomFFmpeg::FShowDupOrDrop;
  using TCustomFFmpeg::Ftimer_start;
  using TCustomFFmpeg::Fvideo_size;
  using TCustomFFmpeg::ReportProgress;
  using TEngineOptions::Fverbose;
  using TOutputTestEngine::TOutputTestEngine;
};

// One OnProgress call, with its fields in the order of the handler's arguments.
struct TEvent {
  int32_t FileIndex, FrameNumber, FPS;
  float Quality, BitRate;
  int64_t CurrentSize, CurrentDuration, TotalDuration;
};

// Reports on output streams made by hand: each encoded, with its encoder
// clock (sync_opts in its time base) as its position.
class ReportTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = std::make_unique<TReportTestEngine>(4);
    AVFormatContext* context = media::ff::avformat.avformat_alloc_context();
    ASSERT_NE(context, nullptr);
    output_ = context;
    // The engine owns the context through Foutput_files and its deleter. output_ is only a
    // borrowed pointer used to add streams to it.
    Engine().Foutput_files.emplace_back(context, media::OutputFormatContextDeleter());
    // Ten seconds of run time.
    Engine().Ftimer_start = media::ff::avutil.av_gettime() - 10 * AV_TIME_BASE;
  }

  void TearDown() override {
    // The engine, and with it the output context and its AVStreams, is released first; the
    // hand-made records that pointed at those streams are cleared after it.
    engine_.reset();
    records_.clear();
  }

  TReportTestEngine& Engine() { return static_cast<TReportTestEngine&>(*engine_); }

  // Adds a stream to the output context and a record whose encoder context has the same type and
  // time base. APosition becomes sync_opts, so 72000 in 1/48000 reads as 1.5 s. The record is
  // listed in run_.ost_table and owned by records_, which keeps its address fixed.
  TAVOutputStream& AddStream(AVMediaType AType, AVRational ATimeBase, int64_t APosition, int32_t AFrames) {
    AVStream* st = media::ff::avformat.avformat_new_stream(output_, nullptr);
    st->codecpar->codec_type = AType;
    st->time_base = ATimeBase;
    auto ost = std::make_unique<TAVOutputStream>();
    ost->st = st;
    ost->enc_ctx.reset(media::ff::avcodec.avcodec_alloc_context3(nullptr));
    ost->enc_ctx->codec_type = AType;
    ost->enc_ctx->time_base = ATimeBase;
    ost->encoding_needed = 1;
    ost->sync_opts = APosition;
    ost->frame_number = AFrames;
    ost->show_fps = 1;
    run_.ost_table.push_back(ost.get());
    records_.push_back(std::move(ost));
    return *records_.back();
  }

  void RecordEvents() {
    // Checks that the sender is this engine and keeps every argument in events_ for the checks
    // that follow.
    engine_->SetOnProgress([this](TCustomFFmpeg* ASender, int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS,
                                  float AQuality, float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration,
                                  int64_t ATotalDuration) {
      EXPECT_EQ(ASender, engine_.get());
      events_.push_back(
          {AFileIndex, AFrameNumber, AFPS, AQuality, ABitRate, ACurrentSize, ACurrentDuration, ATotalDuration});
    });
  }

  AVFormatContext* output_ = nullptr;
  TRunState run_;
  std::vector<std::unique_ptr<TAVOutputStream>> records_;
  std::vector<TEvent> events_;
};

constexpr AVRational kFrames25{1, 25};
constexpr AVRational kSamples48k{1, 48000};

TEST_F(ReportTest, LineShowsFramesQualityAndTheTimeReachedWithoutHandler) {
  // 90 minutes into the output at 25 frames a second; 100 pictures in the
  // ten seconds of the run.
  TAVOutputStream& video = AddStream(AVMEDIA_TYPE_VIDEO, kFrames25, 135000, 100);
  video.coded_frame.has_quality = true;
  video.coded_frame.quality = 2 * FF_QP2LAMBDA;
  // fps=10 is 100 frames over the ten seconds of run time. time=01:30:00.00 is 135000 frames at
  // 1/25, that is 5400 s. q=2.0 comes from 2 * FF_QP2LAMBDA. Nothing was written, so size stays
  // 0kB.
  Engine().ReportProgress(run_, false, 0);
  EXPECT_TRUE(Logged("frame=  100 fps= 10 q=2.0 size=       0kB time=01:30:00.00 bitrate=   0.0kbits/s"));
  // The final report marks the frame counter and adds the closing statistics.
  Engine().Fvideo_size = 2048;
  // The final call prints Lsize instead of size. It adds a statistics line with Fvideo_size 2048
  // as 2kB; set against a file size of 0, that gives a muxing overhead of -100%.
  Engine().ReportProgress(run_, true, 0);
  const auto texts = LoggedTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "frame=  100 fps= 10 q=2.0 Lsize=       0kB time=01:30:00.00 bitrate=   0.0kbits/s");
  EXPECT_EQ(texts[1], "video:2kB audio:0kB global headers:0kB muxing overhead -100.000000%\r\n");
}

TEST_F(ReportTest, WithoutVerbosityOnlyTheFinalReportIsLogged) {
  AddStream(AVMEDIA_TYPE_AUDIO, kSamples48k, 48000, 0);
  Engine().Fverbose = 0;
  // With Fverbose at 0 the interim line is suppressed. The final line has no frame field because
  // the only stream is audio, and it shows 48000 / 48000 = 1 s.
  Engine().ReportProgress(run_, false, 0);
  EXPECT_TRUE(LoggedTexts().empty());
  Engine().ReportProgress(run_, true, 0);
  EXPECT_TRUE(Logged("size=       0kB time=00:00:01.00 bitrate=   0.0kbits/s"));
}

TEST_F(ReportTest, AudioOnlyEventsHaveNoFrameCounter) {
  AddStream(AVMEDIA_TYPE_AUDIO, kSamples48k, 72000, 0);  // 1.5 s
  RecordEvents();
  // The last argument is passed on as the event's file index. The final call reports -1 instead,
  // as the checks below show.
  Engine().ReportProgress(run_, false, 2);
  Engine().ReportProgress(run_, true, 2);
  ASSERT_EQ(events_.size(), 2u);
  for (const TEvent& event : events_) {
    EXPECT_EQ(event.FrameNumber, -1);
    EXPECT_EQ(event.FPS, -1);
    EXPECT_EQ(event.Quality, -1.0f);
    EXPECT_EQ(event.CurrentSize, 0);
    // CurrentDuration is in microseconds: 72000 / 48000 = 1.5 s gives 1500000. Frame number, fps
    // and quality are -1 for audio only, and TotalDuration stays -1 here.
    EXPECT_EQ(event.CurrentDuration, 1500000);
    EXPECT_EQ(event.TotalDuration, -1);
  }
  EXPECT_EQ(events_[0].FileIndex, 2);
  EXPECT_EQ(events_[1].FileIndex, -1);
  // With a handler only the closing statistics reach the log.
  const auto texts = LoggedTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("video:0kB audio:0kB", 0), 0u);
}

TEST_F(ReportTest, NothingIsReportedBeforeTheFirstPicture) {
  AddStream(AVMEDIA_TYPE_AUDIO, kSamples48k, 48000, 0);
  AddStream(AVMEDIA_TYPE_VIDEO, kFrames25, 0, 0);
  RecordEvents();
  // The video stream has frame_number 0, so neither call gives an event or a line, the final one
  // included, even though the audio stream has reached 1 s.
  Engine().ReportProgress(run_, false, 0);
  Engine().ReportProgress(run_, true, 0);
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(LoggedTexts().empty());
}

TEST_F(ReportTest, LaterVideoStreamsShowTheirQualityAndTheEarliestPositionCounts) {
  TAVOutputStream& first = AddStream(AVMEDIA_TYPE_VIDEO, kFrames25, 50, 50);   // 2 s
  TAVOutputStream& second = AddStream(AVMEDIA_TYPE_VIDEO, kFrames25, 25, 25);  // 1 s
  first.coded_frame = {true, true, 3 * FF_QP2LAMBDA, AV_PICTURE_TYPE_I, {}};
  second.coded_frame = {true, true, 5 * FF_QP2LAMBDA, AV_PICTURE_TYPE_P, {}};
  RecordEvents();
  // The frame count and fps come from the first video stream: 50 frames in 10 s gives 5 fps.
  // Quality comes from the last stream, 5.0. The duration follows the earliest position: 25 / 25 =
  // 1 s, not the first stream's 2 s.
  Engine().ReportProgress(run_, false, 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].FrameNumber, 50);
  EXPECT_EQ(events_[0].FPS, 5);
  EXPECT_FLOAT_EQ(events_[0].Quality, 5.0f);  // the last stream's
  EXPECT_EQ(events_[0].CurrentDuration, 1000000);
}

TEST_F(ReportTest, JoinModeReportsTheGroupOfTheCurrentInput) {
  Engine().FJoinMode = true;
  run_.group_size = 1;
  AddStream(AVMEDIA_TYPE_AUDIO, kSamples48k, 96000, 0);   // group 0: 2 s
  AddStream(AVMEDIA_TYPE_AUDIO, kSamples48k, 144000, 0);  // group 1: 3 s
  RecordEvents();
  // With group_size 1, file index 1 picks the second stream. Its 144000 / 48000 = 3 s is reported,
  // not group 0's 2 s.
  Engine().ReportProgress(run_, false, 1);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].FileIndex, 1);
  EXPECT_EQ(events_[0].CurrentDuration, 3000000);
}

TEST_F(ReportTest, DuplicatedFramesAreLoggedOncePerChange) {
  AddStream(AVMEDIA_TYPE_VIDEO, kFrames25, 25, 25);
  RecordEvents();
  Engine().Fnb_frames_dup = 2;
  Engine().FShowDupOrDrop = true;
  // With FShowDupOrDrop set, the line gets " dup=2 drop=0" and is logged even though a handler is
  // set. The second call, with the counters unchanged, logs nothing but still raises an event, so
  // there are two events.
  Engine().ReportProgress(run_, false, 0);
  const auto texts = LoggedTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(" dup=2 drop=0"), std::string::npos);
  Engine().ReportProgress(run_, false, 0);
  EXPECT_TRUE(LoggedTexts().empty());
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(ReportTest, PsnrOfTheLastPictureAndOfTheWholeStream) {
  TAVOutputStream& video = AddStream(AVMEDIA_TYPE_VIDEO, kFrames25, 4, 4);
  AVCodecContext& enc = *video.enc_ctx;
  enc.width = 16;
  enc.height = 16;
  enc.flags |= AV_CODEC_FLAG_PSNR;
  const uint64_t plane = 16 * 16 * 255 * 255;  // error of a picture at 0 dB
  // 20 dB on every plane: a hundredth of the full error (a quarter plane for U and V).
  video.coded_frame.error = {plane / 100, plane / 400, plane / 400, 0};
  // 30 dB over the four pictures.
  enc.error[0] = 4 * plane / 1000;
  // These are totals over frame_number = 4 pictures. Y at 4 * plane / 1000 is plane / 1000 per
  // picture, and U or V at plane / 1000 is plane / 4000 per picture against a full error of plane
  // / 4; each is a thousandth, that is 30 dB.
  enc.error[1] = enc.error[2] = plane / 1000;
  Engine().ReportProgress(run_, false, 0);
  Engine().ReportProgress(run_, true, 0);
  const auto texts = LoggedTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(texts[0].find("PSNR=Y:20.00 U:20.00 V:20.00 *:20.00 size="), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("PSNR=Y:30.00 U:30.00 V:30.00 *:30.00 size="), std::string::npos) << texts[1];
}

// --- A real run -------------------------------------------------------------

using ReportRunTest = OutputTest;

TEST_F(ReportRunTest, RateEmulatedCopyReportsAtTheIntervalAndEndsWithTheFinalEvent) {
  const std::string input = folder_.File("four-seconds.avi");
  const std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=4 "
      "-c:v mpeg4 '" +
      input + "'";
  // Builds a 4 s, 25 fps mpeg4 AVI through the ffmpeg command line, so the test needs ffmpeg on
  // the path. The path is single-quoted for the shell.
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(engine_->OpenInputFile(input)) << engine_->LastErrMsg();
  // re with an empty value turns on rate emulation, so reading keeps pace with the time stamps.
  // The 4 s copy then takes about 4 s, long enough for at least ten events at this interval.
  Set({{"re", ""}, {"vcodec", "copy"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.avi"), false), 1) << engine_->LastErrMsg();
  engine_->SetReportInterval(100000);
  std::vector<TEvent> events;
  engine_->SetOnProgress([&events](TCustomFFmpeg*, int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS,
                                   float AQuality, float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration,
                                   int64_t ATotalDuration) {
    events.push_back(
        {AFileIndex, AFrameNumber, AFPS, AQuality, ABitRate, ACurrentSize, ACurrentDuration, ATotalDuration});
  });
  engine_->StartConvert(false);
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  ASSERT_GE(events.size(), 10u);
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].FileIndex, 0);
    if (i > 0) {
      EXPECT_GE(events[i].CurrentDuration, events[i - 1].CurrentDuration);
    }
  }
  // The first event comes before 1 s of output and the next-to-last one after 3 s.
  EXPECT_LT(events.front().CurrentDuration, 1000000);
  EXPECT_GT(events[events.size() - 2].CurrentDuration, 3000000);
  // The final event reports file -1 and all 4 × 25 = 100 frames. Its total duration is within 0.1
  // s of the 4 s input.
  EXPECT_EQ(events.back().FileIndex, -1);
  EXPECT_EQ(events.back().FrameNumber, 100);
  EXPECT_NEAR(static_cast<double>(events.back().TotalDuration), 4000000.0, 100000.0);
}

}  // namespace
}  // namespace engine::testing

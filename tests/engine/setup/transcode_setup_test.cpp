// Starting a task and the set-up of its run: the refusals of StartConvert,
// the failures of every set-up step (with the end of the task they cause and
// the deletion of empty outputs), the stream mapping, the parameters of copied
// and encoded streams, chapters, and destroying a running engine.

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/event.h"
#include "platform/format.h"
#include "tests/engine/output_test_support.h"

namespace engine::testing {
namespace {

using TOptions = std::vector<std::pair<std::string, std::string>>;

// Makes a media file with the ffmpeg program; false when that fails.
bool MakeMedia(const std::string& AArguments, const std::string& APath) {
  // The path is quoted for the shell, and -y lets a rerun overwrite a file left in the folder.
  const std::string command = "ffmpeg -nostdin -v error -y " + AArguments + " '" + APath + "'";
  // A zero exit status alone is not taken as proof; the file must also exist.
  return std::system(command.c_str()) == 0 && std::filesystem::exists(APath);
}

// Opens a written file to look at it; null when it does not open.
media::InputFormatContextPtr Reopen(const std::string& APath) { return OpenMediaFile(APath); }

// Makes Fextra_size reachable, so the encoding test can see that its encoders produced extra data.
class TSetupTestEngine : public TOutputTestEngine {
 public:
  using TCustomFFmpeg::Fextra_size;
  using TOutputTestEngine::TOutputTestEngine;
};

class SetupTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // A fresh engine for each test, replacing the one the base fixture set up.
    engine_ = std::make_unique<TSetupTestEngine>(4);
    // Counts every end of the task, so tests can check that a task ends once and only once,
    // whatever the reason.
    engine_->SetOnTerminate([this](TCustomFFmpeg* ASender) {
      EXPECT_EQ(ASender, engine_.get());
      ++terminations_;
    });
  }

  TSetupTestEngine& Engine() { return static_cast<TSetupTestEngine&>(*engine_); }

  void OpenOutput(const std::string& AName) {
    // OpenOutputFile answers with the number of outputs counting from one, so the first output of
    // a task gives 1.
    ASSERT_EQ(engine_->OpenOutputFile(folder_.File(AName), false), engine_->OutputFileCount() + 1)
        << engine_->LastErrMsg();
  }

  // Runs the task on this thread; the outcome is in the engine.
  void Run() { EXPECT_TRUE(engine_->StartConvert(false).expired()); }

  // Unlike an exact match, this finds a message embedded in a longer logged text.
  bool LoggedContaining(const std::string& APart) {
    for (const std::string& text : LoggedTexts()) {
      if (text.find(APart) != std::string::npos) return true;
    }
    return false;
  }

  // How many times OnTerminate fired for the current engine.
  int terminations_ = 0;
};

// --- StartConvert ---------------------------------------------------------

struct TRefusalCase {
  const char* Name;
  // Each name is opened as an input before the output, if any.
  std::vector<std::string> Inputs;
  // When set, out.mp4 is opened, so the test can check that the refused task deletes it again.
  bool WithOutput;
  std::string Expected;
};

class StartRefusalTest : public SetupTest, public ::testing::WithParamInterface<TRefusalCase> {};

// Each refusal must end the task through the same path as a failure: one termination, a fatal
// message that is also logged, and no converting or finished state.
TEST_P(StartRefusalTest, EndsTheTaskOnceWithTheReason) {
  for (const std::string& input : GetParam().Inputs) OpenInput(input);
  if (GetParam().WithOutput) OpenOutput("out.mp4");
  Run();
  EXPECT_EQ(terminations_, 1);
  EXPECT_TRUE(engine_->Terminated());
  EXPECT_FALSE(engine_->Converting());
  EXPECT_FALSE(engine_->Finished());
  EXPECT_TRUE(engine_->FatalException());
  EXPECT_EQ(engine_->FatalMessage(), GetParam().Expected);
  EXPECT_TRUE(Logged(GetParam().Expected));
  // The resources were released: the inputs are closed, the empty output deleted.
  EXPECT_EQ(engine_->OutputFileCount(), 0);
  // The output file was created on opening and was still empty, so the refusal removes it.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("out.mp4")));
  // A task runs (or ends) once only.
  EXPECT_TRUE(engine_->StartConvert(true).expired());
  // The second StartConvert, even asked to run on a thread, starts nothing and fires no second
  // termination.
  EXPECT_EQ(terminations_, 1);
}

// The third argument names each instance after its case, for example
// Refusals/StartRefusalTest.NoInput.
INSTANTIATE_TEST_SUITE_P(
    Refusals, StartRefusalTest,
    ::testing::Values(TRefusalCase{"NothingAtAll", {}, false, "At least one output file must be specified"},
                      TRefusalCase{"NoOutput", {"clip.avi"}, false, "At least one output file must be specified"},
                      TRefusalCase{"NoInput", {}, true, "At least one input file must be specified"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// --- Set-up failures ------------------------------------------------------

struct TFailureCase {
  const char* Name;
  // Applied after the input is opened; these reach the output as it is opened.
  TOptions Before;  // options before the output is opened
  std::string Output;
  TOptions After;  // options after it
  // Run on the engine just before the task starts; used to install hooks or options that the
  // options lists cannot express.
  std::function<void(TCustomFFmpeg&)> Prepare;
  // For example, "%s/no/such/folder" becomes the folder path followed by /no/such/folder.
  std::string Expected;  // here and in option values %s stands for the test's folder
};

class SetupFailureTest : public SetupTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(SetupFailureTest, FailsTheTaskAndDeletesTheEmptyOutput) {
  const TFailureCase& c = GetParam();
  const std::string folder = folder_.Path().string();
  // Substitutes the folder into every option value, leaving the names as they are.
  const auto expand = [&folder](const TOptions& AOptions) {
    TOptions expanded;
    for (const auto& [name, value] : AOptions) expanded.emplace_back(name, platform::Format(value, folder));
    return expanded;
  };
  OpenInput("clip.avi");
  Set(expand(c.Before));
  OpenOutput(c.Output);
  Set(expand(c.After));
  if (c.Prepare) c.Prepare(*engine_);
  Run();
  const std::string expected = platform::Format(c.Expected, folder);
  EXPECT_EQ(engine_->FatalMessage(), expected);
  EXPECT_TRUE(engine_->FatalException());
  EXPECT_FALSE(engine_->Finished());
  EXPECT_EQ(terminations_, 1);
  EXPECT_TRUE(Logged(expected));
  // Every failure happens before anything is written, so the opened output must be gone
  // afterwards.
  EXPECT_FALSE(std::filesystem::exists(folder_.File(c.Output)));
  EXPECT_EQ(engine_->OutputFileCount(), 0);
}

// These hooks do nothing; only their being set matters, since any decoding hook clashes with a
// stream copy.
void NoHook(TCustomFFmpeg*, platform::Bitmap&, int32_t, int64_t, bool&, bool&) {}
void NoFrameHook(TCustomFFmpeg*, const media::TPicture&, int32_t, int32_t, int32_t, int32_t, int64_t) {}
void NoAudioHook(TCustomFFmpeg*, int64_t, uint8_t*, int32_t, int32_t, int32_t, int32_t) {}

// In a map such as "0:0:0:7", the first two numbers pick the input file and stream, and the last
// two pick the sync stream, here #0.7, which does not exist.
INSTANTIATE_TEST_SUITE_P(
    Failures, SetupFailureTest,
    ::testing::Values(
        TFailureCase{"OutputWithoutStreams",
                     {{"vn", ""}, {"an", ""}},
                     "out.mkv",
                     {},
                     nullptr,
                     "Output file #0 does not contain any stream"},
        TFailureCase{"MapCount",
                     {{"map", "0:0"}},
                     "out.avi",
                     {},
                     nullptr,
                     "Number of stream maps must match number of output streams"},
        TFailureCase{
            "MapStream", {{"map", "0:0"}, {"map", "0:5"}}, "out.avi", {}, nullptr, "Could not find input stream #0.5"},
        TFailureCase{
            "MapFile", {{"map", "1:0"}, {"map", "0:1"}}, "out.avi", {}, nullptr, "Could not find input stream #1.0"},
        TFailureCase{"SyncStream",
                     {{"map", "0:0:0:7"}, {"map", "0:1"}},
                     "out.avi",
                     {},
                     nullptr,
                     "Could not find sync stream #0.7"},
        TFailureCase{"MapType",
                     {{"map", "0:1"}, {"map", "0:0"}},
                     "out.avi",
                     {},
                     nullptr,
                     "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"},
        TFailureCase{"NoSuchProgram",
                     {{"programid", "5"}},
                     "out.avi",
                     {},
                     nullptr,
                     "Could not find input stream matching output stream #0.0 (Video)"},
        TFailureCase{"CopyWithVolume",
                     {{"vn", ""}, {"acodec", "copy"}},
                     "out.mkv",
                     {{"vol", "512"}},
                     nullptr,
                     "-acodec copy and -vol are incompatible (frames are not decoded)"},
        TFailureCase{"CopyWithAudioHook",
                     {{"vn", ""}, {"acodec", "copy"}},
                     "out.mkv",
                     {},
                     [](TCustomFFmpeg& e) { e.SetOnAudioHook(NoAudioHook); },
                     "-acodec copy and AudioHook are incompatible (frames are not decoded)"},
        TFailureCase{"CopyWithVideoHook",
                     {{"an", ""}, {"vcodec", "copy"}},
                     "out.mkv",
                     {},
                     [](TCustomFFmpeg& e) { e.SetOnOutputVideoHook(NoHook); },
                     "-vcodec copy and VideoHook are incompatible (frames are not decoded)"},
        TFailureCase{"CopyWithFrameHook",
                     {{"an", ""}, {"vcodec", "copy"}},
                     "out.mkv",
                     {},
                     [](TCustomFFmpeg& e) { e.SetOnInputFrameHook(NoFrameHook); },
                     "-vcodec copy and FrameHook are incompatible (frames are not decoded)"},
        TFailureCase{"CopyWithPostHooks",
                     {{"an", ""}, {"vcodec", "copy"}},
                     "out.mkv",
                     {},
                     [](TCustomFFmpeg& e) { e.SetPostHooks({phBitmap}); },
                     "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
        TFailureCase{"NoEncoderForTheCodec",
                     {{"vn", ""}},
                     "out.amr",
                     {},
                     nullptr,
                     "Encoder (codec id 73728) not found for output stream #0.0 (Audio)"},
        TFailureCase{"PassTwoWithoutStatistics",
                     {{"an", ""}, {"vcodec", "mpeg4"}, {"pass", "2"}},
                     "out.avi",
                     {},
                     [](TCustomFFmpeg& e) { e.SetExtOption("passlogfile", "missing"); },
                     "Cannot read file: Error reading log file \"missing-0.log\" for pass-2 encoding"},
        TFailureCase{"PassOneUnwritable",
                     {{"an", ""}, {"vcodec", "mpeg4"}, {"pass", "1"}},
                     "out.avi",
                     {{"passlogfile", "%s/no/such/folder"}},
                     nullptr,
                     "Cannot write log file %s/no/such/folder-0.log for pass-1 encoding"},
        TFailureCase{"MetadataStreamIndex",
                     {{"map_metadata", "0,s5:0"}},
                     "out.mkv",
                     {},
                     nullptr,
                     "Invalid stream index 5 while processing metadata maps"},
        TFailureCase{"MetadataInputFile",
                     {{"map_metadata", "0:2"}},
                     "out.mkv",
                     {},
                     nullptr,
                     "Invalid input file index 2 while processing metadata maps"},
        TFailureCase{"ChapterInputFile",
                     {{"map_chapters", "0:3"}},
                     "out.mkv",
                     {},
                     nullptr,
                     "Invalid input file index 3 in chapter mapping."},
        TFailureCase{"ChapterOutputFile",
                     {{"map_chapters", "2:0"}},
                     "out.mkv",
                     {},
                     nullptr,
                     "Invalid output file index 2 in chapter mapping."}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The log file is the prefix followed by -0.log, where 0 is the number of the only output stream.
TEST_F(SetupTest, PassOneWritesTheStatisticsFileOfEachStreamNumber) {
  OpenInput("clip.avi");
  const std::string prefix = folder_.File("stats");
  Set({{"an", ""}, {"vcodec", "mpeg4"}, {"pass", "1"}, {"passlogfile", prefix}, {"vframes", "5"}});
  OpenOutput("out.avi");
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  // A non-empty file shows that statistics were written, not just that the file was created.
  EXPECT_GT(std::filesystem::file_size(prefix + "-0.log"), 0u);
}

// Without passlogfile the name is ffmpeg2pass-0.log in the current folder, so the test moves there
// first.
TEST_F(SetupTest, PassOneNamesItsFileAfterTheEmptyPrefixInTheCurrentFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path());
  OpenInput("clip.avi");
  Set({{"an", ""}, {"vcodec", "mpeg4"}, {"pass", "1"}, {"vframes", "3"}});
  OpenOutput("out.avi");
  Run();
  // The previous folder is restored before the checks, so that later tests run from where they
  // started.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  EXPECT_TRUE(std::filesystem::exists(folder_.File("ffmpeg2pass-0.log")));
}

// --- A run that works -----------------------------------------------------

TEST_F(SetupTest, CopiesAndReportsTheMappingThenReleasesEverything) {
  OpenInput("clip.avi");
  Set({{"vcodec", "copy"}, {"acodec", "copy"}});
  OpenOutput("out.mkv");
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  EXPECT_FALSE(engine_->FatalException());
  EXPECT_EQ(terminations_, 1);
  const auto texts = LoggedTexts();
  // The mapping report starts with this line, and each stream follows on its own line after it.
  const auto mapping = std::find(texts.begin(), texts.end(), "Stream mapping:");
  ASSERT_NE(mapping, texts.end());
  // At least two lines after the header, so mapping[1] and mapping[2] are in range.
  ASSERT_GE(texts.end() - mapping, 3);
  EXPECT_EQ(mapping[1], "  Stream #0.0 -> #0.0 (Video)");
  EXPECT_EQ(mapping[2], "  Stream #0.1 -> #0.1 (Audio)");
  // The run has already released its outputs by the time StartConvert returns.
  EXPECT_EQ(engine_->OutputFileCount(), 0);
  // What was copied is what the input has.
  const auto output = Reopen(folder_.File("out.mkv"));
  const auto input = Reopen(Fixture("clip.avi"));
  ASSERT_TRUE(output && input);
  ASSERT_EQ(output->nb_streams, 2u);
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_EQ(output->streams[i]->codecpar->codec_id, input->streams[i]->codecpar->codec_id);
  }
  EXPECT_EQ(output->streams[0]->codecpar->width, 320);
  // The container duration in AV_TIME_BASE units, converted to seconds; the copy must last about
  // as long as the two-second clip.
  EXPECT_NEAR(static_cast<double>(output->duration) / AV_TIME_BASE, 2.0, 0.2);
  // Released once, a second release finds nothing.
  engine_->ReleaseResources();
  // A second ReleaseResources finds nothing left to free and changes nothing.
  EXPECT_EQ(engine_->OutputFileCount(), 0);
}

TEST_F(SetupTest, SyncMapIsReportedBesideTheMapping) {
  OpenInput("clip.avi");
  // "0:0:0:1" maps video #0.0 with audio #0.1 as its sync stream; the audio is then mapped by
  // itself.
  Set({{"map", "0:0:0:1"}, {"map", "0:1"}, {"vcodec", "copy"}, {"acodec", "copy"}});
  OpenOutput("out.mkv");
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  const auto texts = LoggedTexts();
  const auto line = std::find(texts.begin(), texts.end(), "  Stream #0.0 -> #0.0 (Video)");
  ASSERT_NE(line, texts.end());
  ASSERT_NE(line + 1, texts.end());
  // The sync note is logged as its own text, right after the mapping line it belongs to.
  EXPECT_EQ(line[1], " [sync #0.1 (Audio)]");
}

TEST_F(SetupTest, EncodingOpensEncodersAndCountsTheirHeaders) {
  OpenInput("clip.avi");
  // With +global_header the encoders must deliver their headers once, out of band; Fextra_size
  // must then exceed zero.
  Set({{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"s", "160x120"}, {"ar", "22050"}, {"flags", "+global_header"}});
  OpenOutput("out.mp4");
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  EXPECT_GT(Engine().Fextra_size, 0);
  const auto output = Reopen(folder_.File("out.mp4"));
  ASSERT_TRUE(output);
  ASSERT_EQ(output->nb_streams, 2u);
  EXPECT_EQ(output->streams[0]->codecpar->codec_id, AV_CODEC_ID_MPEG4);
  EXPECT_EQ(output->streams[0]->codecpar->width, 160);
  EXPECT_EQ(output->streams[1]->codecpar->codec_id, AV_CODEC_ID_AAC);
  EXPECT_EQ(output->streams[1]->codecpar->sample_rate, 22050);
}

// A text subtitle is encoded again with the style header its decoder made.
TEST_F(SetupTest, SubtitleEncoderTakesTheHeaderOfItsDecoder) {
  // clip.mkv has a third stream, a text subtitle; no option names it, so it is encoded again
  // rather than copied.
  OpenInput("clip.mkv");
  Set({{"vcodec", "mpeg4"}, {"acodec", "copy"}});
  OpenOutput("out.mkv");
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  const auto output = Reopen(folder_.File("out.mkv"));
  ASSERT_TRUE(output);
  ASSERT_EQ(output->nb_streams, 3u);
  const AVCodecParameters& subtitle = *output->streams[2]->codecpar;
  EXPECT_EQ(subtitle.codec_id, AV_CODEC_ID_ASS);
  ASSERT_GT(subtitle.extradata_size, 0);
  // The extra data of the output's subtitle must contain the style header, shown by its "[Script
  // Info]" section.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(subtitle.extradata), static_cast<size_t>(subtitle.extradata_size))
                .find("[Script Info]"),
            std::string::npos);
}

// The input with more known frames wins the mapping, also when it comes second.
TEST_F(SetupTest, MappingPrefersTheStreamTheProbeKnowsBest) {
  const std::string input = folder_.File("two-videos.mp4");
  // Two videos at 10 frames per second: the first lasts 1 s (10 frames), the second 4 s (40
  // frames); the second should win the single output slot.
  ASSERT_TRUE(
      MakeMedia("-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -f lavfi -i "
                "testsrc=size=64x48:rate=10:duration=4 -map 0 -map 1 -c:v mpeg4",
                input));
  ASSERT_TRUE(engine_->OpenInputFile(input)) << engine_->LastErrMsg();
  Set({{"vcodec", "copy"}});
  OpenOutput("out.mkv");
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  // Input stream 1, the longer video, feeds output stream 0.
  EXPECT_TRUE(Logged("  Stream #0.1 -> #0.0 (Video)"));
}

// A muxer without variable frame rates is warned about time bases below a millisecond.
TEST_F(SetupTest, WarnsOfAFrameRateAboveAThousand) {
  // At 1000 frames per second the time base is still one millisecond and no warning is expected;
  // 1001 goes below it and must be warned about.
  for (const auto& [rate, warned] : {std::pair{"1000", false}, std::pair{"1001", true}}) {
    SCOPED_TRACE(rate);
    // A new engine for each rate, since a task runs only once.
    engine_ = std::make_unique<TSetupTestEngine>(4);
    OpenInput("clip.avi");
    Set({{"an", ""}, {"vcodec", "mpeg4"}, {"r", rate}, {"vframes", "1"}});
    OpenOutput(std::string("out") + rate + ".avi");
    LoggedTexts();
    Run();
    EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
    // The expected text is the exact wording of the warning, spelling included.
    EXPECT_EQ(LoggedContaining("Frame rate very high for a muxer not effciciently supporting it."), warned);
  }
}

// Outputs that all stream over RTP get their session description logged.
TEST_F(SetupTest, LogsTheSessionDescriptionWhenEveryOutputIsRtp) {
  // Alone, the RTP output must log its SDP; with an extra mkv output it must not.
  for (const bool mixed : {false, true}) {
    SCOPED_TRACE(mixed);
    engine_ = std::make_unique<TSetupTestEngine>(4);
    OpenInput("clip.avi");
    Set({{"f", "rtp"}, {"an", ""}, {"vcodec", "mpeg4"}, {"vframes", "1"}});
    // Each pass uses its own port; OpenOutputFile gives 1 for the first output.
    ASSERT_EQ(engine_->OpenOutputFile(mixed ? "rtp://127.0.0.1:50006" : "rtp://127.0.0.1:50004", false), 1)
        << engine_->LastErrMsg();
    if (mixed) {
      Set({{"an", ""}, {"vcodec", "mpeg4"}});
      OpenOutput("out.mkv");
    }
    LoggedTexts();
    Run();
    // The description is matched by its start, "v=0" after the SDP: header line.
    EXPECT_EQ(LoggedContaining("SDP:\r\nv=0"), !mixed);
  }
}

// --- Stream copy parameters ------------------------------------------------

TEST_F(SetupTest, CopiedAc3LosesItsBlockAlignment) {
  const std::string input = folder_.File("ac3.avi");
  // An ac3 stream in AVI is made so that the input carries a non-zero block alignment.
  ASSERT_TRUE(MakeMedia("-f lavfi -i sine=frequency=440:duration=1 -c:a ac3", input));
  {
    const auto probe = Reopen(input);
    ASSERT_TRUE(probe);
    // Without a non-zero alignment in the input, the zero expected below would prove nothing.
    ASSERT_NE(probe->streams[0]->codecpar->block_align, 0);
  }
  ASSERT_TRUE(engine_->OpenInputFile(input)) << engine_->LastErrMsg();
  Set({{"acodec", "copy"}});
  OpenOutput("out.mkv");
  int alignment = -1;
  // The value is read during the run, while the engine still holds its output streams, because
  // they are released before StartConvert returns.
  engine_->SetOnProgress(
      [&](TCustomFFmpeg*, int32_t AFileIndex, int32_t, int32_t, float, float, int64_t, int64_t, int64_t) {
        if (AFileIndex == -1) alignment = Engine().Stream(0, 0).st->codecpar->block_align;
      });
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  // The copied stream must have had its block alignment set to 0.
  EXPECT_EQ(alignment, 0);
}

// --- Chapters ---------------------------------------------------------------

TEST_F(SetupTest, ChaptersOfTheFirstInputAreCutToTheRecordingTime) {
  const std::string metadata = folder_.File("chapters.txt");
  {
    std::ofstream out(metadata);
    // Two chapters in milliseconds: one from 0 to 1000 and two from 1000 to 2000.
    out << ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=one\n"
           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=two\n";
  }
  const std::string input = folder_.File("chapters.mkv");
  ASSERT_TRUE(MakeMedia(
      "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 -i '" + metadata + "' -map_metadata 1 -c:v mpeg4", input));
  ASSERT_TRUE(engine_->OpenInputFile(input)) << engine_->LastErrMsg();
  // With -t 0.5, only chapter one starts inside the recording.
  Set({{"vcodec", "copy"}, {"t", "0.5"}});
  OpenOutput("out.mkv");
  Run();
  EXPECT_TRUE(engine_->Finished()) << engine_->FatalMessage();
  const auto output = Reopen(folder_.File("out.mkv"));
  ASSERT_TRUE(output);
  ASSERT_EQ(output->nb_chapters, 1u);
  const AVChapter& chapter = *output->chapters[0];
  // Chapter one is cut from 1000 ms down to the recording end: 500 ms.
  EXPECT_EQ(media::ff::avutil.av_rescale_q(chapter.end, chapter.time_base, AVRational{1, 1000}), 500);
  const AVDictionaryEntry* title = media::ff::avutil.av_dict_get(chapter.metadata, "title", nullptr, 0);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->value, "one");
}

// --- Destroying a running engine -------------------------------------------

TEST_F(SetupTest, DestroyingARunningEngineStopsItFirst) {
  OpenInput("clip.avi");
  // -re reads the input at its own speed, so the copy lasts long enough to be destroyed mid-run.
  Set({{"re", ""}, {"vcodec", "copy"}, {"acodec", "copy"}});
  OpenOutput("out.mkv");
  platform::Event progressed;
  bool finished = true;
  // Signals as soon as the run is known to be under way.
  engine_->SetOnProgress(
      [&](TCustomFFmpeg*, int32_t, int32_t, int32_t, float, float, int64_t, int64_t, int64_t) { progressed.Set(); });
  // Replaces the counting callback from SetUp, and also records whether the engine reported itself
  // finished.
  engine_->SetOnTerminate([&](TCustomFFmpeg* ASender) {
    finished = static_cast<TCustomFFmpeg*>(ASender)->Finished();
    ++terminations_;
  });
  engine_->SetReportInterval(50000);
  // A live weak pointer shows that a thread was started.
  const std::weak_ptr<platform::Thread> thread = engine_->StartConvert(true);
  ASSERT_FALSE(thread.expired());
  // Waits up to five seconds for the first progress report, pumping meanwhile so the callback can
  // be delivered.
  ASSERT_TRUE(platform::WaitPumping(progressed, std::chrono::milliseconds(5000)));
  // Destroying the engine must stop the thread first; the task ends once and not as finished.
  engine_.reset();
  EXPECT_EQ(terminations_, 1);
  EXPECT_FALSE(finished);
  // The output was finished (a stop still writes the trailer).
  const auto output = Reopen(folder_.File("out.mkv"));
  ASSERT_TRUE(output);
  // The stopped output still opens with both streams, so the trailer was written before the engine
  // went away.
  EXPECT_EQ(output->nb_streams, 2u);
}

}  // namespace
}  // namespace engine::testing

// Option records applied to a task's engine: the codec list, targets, the
// fields that always overwrite, times, and the per-stream lines of an output.

#include <gtest/gtest.h>

#include "encoder/ff_encoder.h"
#include "encoder/ffmpeg_task.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;

// A TFFmpeg whose per-media-type codec option sets can be read back, so a test can check what
// ApplyOutputRecord wrote into the engine and not only the record's own fields.
class TInspectableTask : public TFFmpeg {
 public:
  using TFFmpeg::TFFmpeg;
  // Reads one integer option from the codec option set for AType with av_opt_get_int; value starts
  // at 0, so a read that does not fill it returns 0.
  int64_t CodecOption(AVMediaType AType, const char* AName) {
    int64_t value = 0;
    media::ff::avutil.av_opt_get_int(FOptions.avcodec_opts[AType].get(), AName, 0, &value);
    return value;
  }
};

class OptionApplyTest : public EncoderTest {
 protected:
  // The task is made once the libraries are loaded: its options start from
  // their tables.
  void SetUp() override {
    EncoderTest::SetUp();
    task_ = std::make_unique<TInspectableTask>(4, &encoder_);
  }
  // Declared before task_, so it is destroyed after the task that holds its address.
  TCustomEncoder encoder_;
  std::unique_ptr<TInspectableTask> task_;
};

TEST_F(OptionApplyTest, CodecLinesOfTheTextBecomeTheDefaultsAndOtherLinesApply) {
  TOutputOptions options;
  // The vcodec line becomes the video codec name in the engine options and is not applied as a
  // codec option, while b lands in the video codec options as 500000.
  options.ExtOptions = "vcodec=mpeg4<CRLF>b=500000";
  task_->ApplyOutputRecord(options);
  EXPECT_EQ(task_->Options().Fvideo_codec_name, "mpeg4");
  EXPECT_EQ(task_->CodecOption(AVMEDIA_TYPE_VIDEO, "b"), 500000);
}

TEST_F(OptionApplyTest, ADiscTargetKeepsItsOwnBitRates) {
  TOutputOptions options;
  options.AudioBitrate = 128000;
  options.VideoBitrate = 100000;
  options.TargetType = ttDVD;
  options.NormType = ntPAL;
  task_->ApplyOutputRecord(options);
  EXPECT_EQ(task_->CodecOption(AVMEDIA_TYPE_AUDIO, "b"), 448000);
  // The DVD target sets its own rates: 448000 for sound, a video rate other than the record's
  // 100000, and ac3 as the sound codec.
  EXPECT_NE(task_->CodecOption(AVMEDIA_TYPE_VIDEO, "b"), 100000);
  EXPECT_EQ(task_->Options().Faudio_codec_name, "ac3");

  // A fresh task, because the first one already holds the DVD target's values; with ttIgnore the
  // record's two rates arrive unchanged.
  TInspectableTask plain{4, &encoder_};
  options.TargetType = ttIgnore;
  plain.ApplyOutputRecord(options);
  EXPECT_EQ(plain.CodecOption(AVMEDIA_TYPE_AUDIO, "b"), 128000);
  EXPECT_EQ(plain.CodecOption(AVMEDIA_TYPE_VIDEO, "b"), 100000);
}

TEST_F(OptionApplyTest, FlagsOnlySetAndAssignedFieldsAlwaysOverwrite) {
  TOutputOptions options;
  // Each line sets a value that the record's own fields then decide: sync methods go back to 0 and
  // -1, languages to empty and input sync to off, while the an flag, once set, stays set.
  options.ExtOptions = "an=<CRLF>async=5<CRLF>vsync=2<CRLF>alang=eng<CRLF>vlang=fre<CRLF>slang=ger<CRLF>isync=";
  task_->ApplyOutputRecord(options);
  const engine::TEngineOptions& o = task_->Options();
  EXPECT_TRUE(o.Faudio_disable);  // DisableAudio False does not undo "an"
  EXPECT_EQ(o.Faudio_sync_method, 0);
  EXPECT_EQ(o.Fvideo_sync_method, -1);
  EXPECT_EQ(o.Faudio_language, "");
  EXPECT_EQ(o.Fvideo_language, "");
  EXPECT_EQ(o.Fsubtitle_language, "");
  EXPECT_FALSE(o.Finput_sync);
}

TEST_F(OptionApplyTest, TimesAndStampOfTheOutput) {
  TOutputOptions options;
  options.TimeLength = 30000000;
  options.TimeStart = 1500000;
  task_->ApplyOutputRecord(options);
  // TimeLength fills both the recording limit and the total output duration.
  EXPECT_EQ(task_->Options().Frecording_time, 30000000);
  EXPECT_EQ(task_->Options().FTotalOutputDuration, 30000000);
  EXPECT_EQ(task_->Options().Fstart_time, 1500000);
  EXPECT_EQ(task_->Options().Frecording_timestamp, 0);  // TimeStamp -1: no stamp

  // TimeStamp 0, not the default -1, gives a stamp of the current time in seconds, within 2 s;
  // with no TimeLength the recording time stays at INT64_MAX.
  TInspectableTask stamped{4, &encoder_};
  TOutputOptions now;
  now.Info.TimeStamp = 0;
  stamped.ApplyOutputRecord(now);
  EXPECT_NEAR(static_cast<double>(stamped.Options().Frecording_timestamp), static_cast<double>(std::time(nullptr)), 2);
  EXPECT_EQ(stamped.Options().Frecording_time, INT64_MAX);
}

TEST_F(OptionApplyTest, InputTextTakesTimeStartAndIgnoresStreamLines) {
  // Only TIMESTART is taken by name; newvideo and vf stay as input text and add no video filter.
  const TInputOptions options = InputOptionsFromText("TIMESTART=5000000<CRLF>newvideo=<CRLF>vf=hflip");
  task_->ApplyInputRecord(options);
  EXPECT_EQ(task_->Options().Fstart_time, 5000000);
  EXPECT_TRUE(task_->Options().Fvfilters.empty());
}

TEST_F(OptionApplyTest, ARefusedLineRaisesAndAnEmptyLineIsRefused) {
  TOutputOptions options;
  options.ExtOptions = "nosuchoption=1";
  EXPECT_THROW(task_->ApplyOutputRecord(options), std::exception);
  // The doubled <CRLF> makes an empty line, which is refused just as an unknown option name is.
  EXPECT_THROW(task_->ApplyExtOptions("a=1<CRLF><CRLF>b=2", true), std::exception);
}

// The streams that newvideo adds take the codec lines in order, after the
// output's own stream took the record's codec (or the first line).
TEST_F(OptionApplyTest, AddedStreamsTakeTheCodecLinesInOrder) {
  struct Case {
    const char* videoCodec;
    const char* codecs;  // of the output's video streams, in order
  };
  const Case cases[] = {{"", "mpeg4 mpeg4 mpeg2video"}, {"mpeg1video", "mpeg1video mpeg4 mpeg2video"}};
  for (const Case& c : cases) {
    TCustomEncoder encoder;
    const int index = encoder.AddTask(Fixture("clip.mp4"));
    ASSERT_EQ(index, 0) << encoder.LastErrMsg();
    TOutputOptions options;
    options.VideoCodec = c.videoCodec;
    options.DisableAudio = true;
    options.TimeLength = 200000;
    options.ExtOptions = "vcodec=mpeg4<CRLF>newvideo=<CRLF>vcodec=mpeg2video<CRLF>newvideo=";
    // Each case writes its own file, named after the record's codec or "none" when it is empty.
    const std::string out = Out(std::string("streams-") + (c.videoCodec[0] ? c.videoCodec : "none") + ".mkv");
    ASSERT_TRUE(encoder.SetOutputFile(index, out, &options)) << encoder.LastErrMsg();
    // The test expects Start(0) to run the conversion before it returns, so the task is already
    // terminated on the next line without waiting on the main thread.
    encoder.Start(0);
    ASSERT_TRUE(encoder.Terminated());
    ASSERT_TRUE(encoder.Task(0).Finished()) << encoder.Task(0).FatalMessage();
    std::string expected;
    // Turns the space-separated list into ProbeStreams' form, e.g. "mpeg4 mpeg4 mpeg2video" into
    // "video:mpeg4 video:mpeg4 video:mpeg2video"; sound is disabled, so no audio entry is
    // expected.
    for (const char* p = c.codecs; *p;) {
      const char* end = p;
      while (*end && *end != ' ') ++end;
      expected += (expected.empty() ? "" : " ") + std::string("video:") + std::string(p, end);
      p = *end ? end + 1 : end;
    }
    EXPECT_EQ(testing::ProbeStreams(out), expected) << c.videoCodec;
  }
}

}  // namespace
}  // namespace encoder

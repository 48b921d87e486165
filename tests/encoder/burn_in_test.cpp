// Subtitles burned into the picture (TOutputOptions::BurnIn): a black clip
// whose cue at 0.5–1.0 s must show as bright pixels in the lower half of
// exactly the frames of its interval (one frame either way), whatever text
// format holds it, from the film or from a file beside it, through a cut
// start, a frame rate change and a video that would have been copied; and
// the refusals in words.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "encoder/burn_in_record.h"
#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder::testing {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The cue drawn, and a later one in the stream before it (so that the
// stream's place among the film's subtitle streams matters).
constexpr char kCue[] = "1\n00:00:00,500 --> 00:00:01,000\nWWW WWW\n\n";
constexpr char kLateCue[] = "1\n00:00:01,500 --> 00:00:01,900\nLLL LLL\n\n";

std::string Quoted(const std::string& APath) {
  std::string quoted = "'";
  for (char c : APath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The bright pixels (luma above 200) in the lower half of each frame of APath.
std::vector<int> BrightPerFrame(const std::string& APath) {
  const std::string command = "ffmpeg -nostdin -v error -i " + Quoted(APath) + " -f rawvideo -pix_fmt gray -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<int> counts;
  std::vector<unsigned char> frame(static_cast<size_t>(kWidth) * kHeight);
  while (pipe && fread(frame.data(), 1, frame.size(), pipe.get()) == frame.size()) {
    int count = 0;
    for (size_t i = frame.size() / 2; i < frame.size(); ++i) count += frame[i] > 200 ? 1 : 0;
    counts.push_back(count);
  }
  return counts;
}

struct TBurnCase {
  const char* name;
  const char* container;  // of the film
  const char* scodec;     // of its two subtitle streams
  int64_t timeStart = AV_NOPTS_VALUE;
  const char* frameRate = "";
  const char* videoCodec = "mpeg4";
  double fps = 25;    // of the output
  double from = 0.5;  // the cue in the output's time
  double to = 1.0;
};

void PrintTo(const TBurnCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class BurnInTest : public EncoderTest {
 protected:
  std::string WriteText(const std::string& AName, const char* AText) {
    std::ofstream(dir_ / AName, std::ios::binary) << AText;
    return Out(AName);
  }
  // A 2-second black clip (MPEG-4 Part 2, 25 fps) with two subtitle streams
  // of AScodec: the late cue, then the cue.
  std::string Film(const std::string& AContainer, const std::string& AScodec) {
    const std::string film = Out("film." + AContainer);
    const std::string command = "ffmpeg -nostdin -v error -f lavfi -i color=black:s=320x240:r=25:d=2 -i " +
                                Quoted(WriteText("late.srt", kLateCue)) + " -i " + Quoted(WriteText("cue.srt", kCue)) +
                                " -map 0:v -map 1 -map 2 -c:v mpeg4 -q:v 2 -c:s " + AScodec + " -y " + Quoted(film);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return film;
  }
  TOutputOptions Output(const TTrackMap& ABurnIn) {
    TOutputOptions options;
    InitOutputOptions(options);
    options.VideoCodec = "mpeg4";
    options.VideoBitrate = 1000000;
    options.DisableSubtitle = true;
    options.BurnIn = ABurnIn;
    return options;
  }
  // Runs the task of AFilm (with ASide as its second input when given) into
  // AOutput; the task's failure message, empty when it finished.
  std::string Run(const std::string& AFilm, const std::string& ASide, TOutputOptions AOutput,
                  const std::string& AOutputName) {
    TCustomEncoder encoder;
    const int index = encoder.AddTask(AFilm);
    EXPECT_EQ(index, 0) << encoder.LastErrMsg();
    if (!ASide.empty()) EXPECT_TRUE(encoder.AddInputFile(index, ASide)) << encoder.LastErrMsg();
    EXPECT_TRUE(encoder.SetOutputFile(index, AOutputName, &AOutput)) << encoder.LastErrMsg();
    encoder.Start(0);
    EXPECT_TRUE(encoder.Terminated());
    return encoder.Task(0).Finished() ? std::string() : encoder.Task(0).FatalMessage() + " ";
  }
  // Every frame of APath within [AFrom + 1 frame, ATo - 1 frame] shows the
  // cue; none outside [AFrom - 1 frame, ATo + 1 frame] does.
  void ExpectCue(const std::string& APath, double AFps, double AFrom, double ATo) {
    const std::vector<int> bright = BrightPerFrame(APath);
    ASSERT_GT(bright.size(), static_cast<size_t>(AFps * 1.2)) << "the clip is there";
    const double frame = 1.0 / AFps;
    const double slack = frame / 10;
    for (size_t i = 0; i < bright.size(); ++i) {
      const double time = static_cast<double>(i) * frame;
      if (time >= AFrom + frame - slack && time <= ATo - frame + slack) {
        EXPECT_GT(bright[i], 30) << "frame " << i << " at " << time << " s shows the cue";
      } else if (time <= AFrom - frame + slack || time >= ATo + frame - slack) {
        EXPECT_EQ(bright[i], 0) << "frame " << i << " at " << time << " s shows nothing";
      }
    }
  }
};

class BurnInCaseTest : public BurnInTest, public ::testing::WithParamInterface<TBurnCase> {};

TEST_P(BurnInCaseTest, TheCueShowsOnTheFramesOfItsInterval) {
  const TBurnCase& c = GetParam();
  const std::string film = Film(c.container, c.scodec);
  TOutputOptions output = Output({AVMEDIA_TYPE_SUBTITLE, 0, 2});
  output.TimeStart = c.timeStart;
  output.FrameRate = c.frameRate;
  output.VideoCodec = c.videoCodec;
  const std::string out = Out("out.mp4");
  ASSERT_EQ(Run(film, "", output, out), "");
  ExpectCue(out, c.fps, c.from, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BurnInCaseTest,
    ::testing::Values(TBurnCase{"SubRip", "mkv", "srt"}, TBurnCase{"Ass", "mkv", "ass"},
                      TBurnCase{"WebVtt", "mkv", "webvtt"}, TBurnCase{"MovText", "mp4", "mov_text"},
                      TBurnCase{"CutStart", "mkv", "srt", 300000, "", "mpeg4", 25, 0.2, 0.7},
                      TBurnCase{"FrameRateCeiling", "mkv", "srt", AV_NOPTS_VALUE, "10", "mpeg4", 10},
                      TBurnCase{"CutStartAndRate", "mkv", "srt", 300000, "10", "mpeg4", 10, 0.2, 0.7},
                      TBurnCase{"CopiedVideoIsConverted", "mkv", "srt", AV_NOPTS_VALUE, "", "copy"}),
    [](const ::testing::TestParamInfo<TBurnCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(BurnInTest, SideFileWithAnyNameIsDrawn) {
  const std::string film = Film("mkv", "srt");
  const std::string side = WriteText("-it's: a, b; [c] =d\\e 中文.srt", kCue);
  const std::string out = Out("side.mp4");
  ASSERT_EQ(Run(film, side, Output({AVMEDIA_TYPE_SUBTITLE, 1, 0}), out), "");
  ExpectCue(out, 25, 0.5, 1.0);
}

TEST_F(BurnInTest, StreamsThatCannotBeDrawnFailTheTaskInWords) {
  const std::string film = Film("mkv", "srt");
  const struct {
    TTrackMap burnIn;
    const char* reason;
  } cases[] = {
      {{AVMEDIA_TYPE_SUBTITLE, 0, 0}, "stream 0 is not a subtitle stream"},
      {{AVMEDIA_TYPE_SUBTITLE, 0, 7}, "has no stream 7"},
      {{AVMEDIA_TYPE_SUBTITLE, 3, 0}, "the task has no input 3"},
  };
  for (const auto& c : cases) {
    const std::string message = Run(film, "", Output(c.burnIn), Out("refused.mp4"));
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("Cannot burn subtitles in"), std::string::npos) << message;
  }
}

TEST(BurnInRecordTest, ACopiedVideoIsConvertedOnlyWhenSubtitlesAreBurnedIn) {
  TOutputOptions copied;
  InitOutputOptions(copied);
  copied.VideoCodec = "copy";
  copied.VideoTag = "hvc1";
  copied.ExtOptions = "vbsf=mpeg4_unpack_bframes\nmetadata=title=x\n";
  EXPECT_EQ(BurnInRecord(copied).VideoCodec, "copy");
  copied.BurnIn = {AVMEDIA_TYPE_SUBTITLE, 1, 0};
  const TOutputOptions burned = BurnInRecord(copied);
  EXPECT_EQ(burned.VideoCodec, "");
  EXPECT_EQ(burned.VideoTag, "");
  EXPECT_EQ(burned.ExtOptions, "metadata=title=x\n");
  copied.VideoCodec = "";
  copied.ExtOptions = "VCodec=copy\nvtag=avc1\n";
  EXPECT_EQ(BurnInRecord(copied).ExtOptions, "vtag=avc1\n") << "a copy asked in the option text too";
  copied.ExtOptions = "vcodec=libx264\nvbsf=h264_mp4toannexb\n";
  EXPECT_EQ(BurnInRecord(copied).ExtOptions, copied.ExtOptions) << "a converted video keeps its own";
}

}  // namespace
}  // namespace encoder::testing

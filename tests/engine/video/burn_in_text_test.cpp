// The filters that draw a text subtitle file into the pictures: file names
// that mean something to the filter-graph syntax reach the "subtitles"
// filter as they are (a graph is built from the text and the cue must show),
// and the pictures' times are shifted to the file's and back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "engine/video/burn_in_text.h"
#include "engine/video/graph_parts.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/engine/video_test_support.h"
#include "tests/media/media_libraries.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;
using media::ff::avfilter;
using media::ff::avutil;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr char kCue[] = "1\n00:00:00,500 --> 00:00:01,000\nWWW WWW\n\n";

// Pixels brighter than 200 in the lower half of APicture.
int BrightBelow(const AVFrame& APicture) {
  int count = 0;
  for (int y = APicture.height / 2; y < APicture.height; ++y) {
    for (int x = 0; x < APicture.width; ++x) count += Luma(APicture, x, y) > 200 ? 1 : 0;
  }
  return count;
}

class BurnInTextTest : public media::testing::MediaLibrariesTest {
 protected:
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    dir_ = fs::temp_directory_path() / ("vask-burn-text-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteCue(const std::string& AName) {
    const fs::path path = dir_ / AName;
    std::ofstream(path, std::ios::binary) << kCue;
    return path.string();
  }

  // Builds buffer → ATextt → sink; an error code, or 0.
  int Build(const std::string& AText) {
    graph_.reset(avfilter.avfilter_graph_alloc());
    const std::string args =
        "video_size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":pix_fmt=0:time_base=1/1000000";
    int result = CreateFilter(*graph_, &source_, "buffer", "src", args);
    const AVPixelFormat format = AV_PIX_FMT_YUV420P;
    if (result >= 0) result = CreateSink(*graph_, &sink_, std::span<const AVPixelFormat>(&format, 1));
    if (result >= 0) result = JoinWithText(*graph_, AText, source_, sink_);
    if (result >= 0) result = avfilter.avfilter_graph_config(graph_.get(), nullptr);
    return result;
  }

  // The bright pixels below the middle of a black picture at ASeconds once
  // through the graph.
  int BrightAt(double ASeconds) {
    media::FramePtr picture = FlatPicture(kWidth, kHeight, 16);
    picture->pts = static_cast<int64_t>(ASeconds * 1000000);
    EXPECT_GE(avfilter.av_buffersrc_add_frame_flags(source_, picture.get(), 0), 0);
    media::FramePtr out = media::MakeFrame();
    EXPECT_GE(avfilter.av_buffersink_get_frame(sink_, out.get()), 0);
    EXPECT_EQ(out->pts, static_cast<int64_t>(ASeconds * 1000000)) << "the times go on as they came";
    return BrightBelow(*out);
  }

  fs::path dir_;
  media::FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
};

TEST_F(BurnInTextTest, TwoLevelsOfEscapingGiveTheValueBack) {
  const std::string value = " -it's: a, b; [c] =d\\e\t中文\n ";
  const std::string text = EscapeFilterValue(EscapeFilterValue(value));
  const char* cursor = text.c_str();
  // The graph's reading of a filter's options, then the filter's reading of one value.
  media::AvMemPtr<char> options(avutil.av_get_token(&cursor, "[],;"));
  EXPECT_EQ(*cursor, '\0') << "the graph reads the whole value as one filter's options";
  const char* inner = options.get();
  media::AvMemPtr<char> read(avutil.av_get_token(&inner, ":"));
  EXPECT_EQ(*inner, '\0');
  EXPECT_EQ(std::string(read.get()), value);
}

struct TNameCase {
  const char* name;
  const char* file;
};

void PrintTo(const TNameCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class BurnInFileNameTest : public BurnInTextTest, public ::testing::WithParamInterface<TNameCase> {};

// A name the syntax misreads opens another file (or none) and the graph
// fails, or draws nothing; one that injects a filter or an option does
// likewise, since the file it names exists only under its whole name.
TEST_P(BurnInFileNameTest, DrawsTheCueOfTheFileNamed) {
  TBurnInSource source;
  source.FileName = WriteCue(GetParam().file);
  ASSERT_EQ(Build(BurnInFilterText(source)), 0) << BurnInFilterText(source);
  EXPECT_EQ(BrightAt(0.2), 0);
  EXPECT_GT(BrightAt(0.7), 50);
  EXPECT_EQ(BrightAt(1.2), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BurnInFileNameTest,
    ::testing::Values(TNameCase{"Plain", "film.srt"}, TNameCase{"LeadingDash", "-film.srt"},
                      TNameCase{"Quote", "it's.srt"}, TNameCase{"ColonCommaSemicolon", "a:b,c;d.srt"},
                      TNameCase{"BracketsEquals", "[in]x=y[out].srt"}, TNameCase{"Backslash", "back\\slash.srt"},
                      TNameCase{"Spaces", " spaced out .srt"}, TNameCase{"Chinese", "电影 字幕.srt"},
                      TNameCase{"InjectsAFilter", "x.srt,drawbox=c=white:t=fill"},
                      TNameCase{"InjectsAnOption", "x.srt:si=3:charenc=CP1252"},
                      TNameCase{"Everything", "-it's: a, b; [c] =d\\e 中文.srt"}),
    [](const ::testing::TestParamInfo<TNameCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(BurnInTextTest, ShiftedPicturesMeetTheCueAtTheFilesTime) {
  TBurnInSource source;
  source.FileName = WriteCue("shifted.srt");
  source.Shift = 400000;  // a picture at 0.3 s is at 0.7 s of the file
  ASSERT_EQ(Build(BurnInFilterText(source)), 0) << BurnInFilterText(source);
  EXPECT_GT(BrightAt(0.3), 50);
  EXPECT_EQ(BrightAt(0.7), 0);
  source.Shift = -400000;
  ASSERT_EQ(Build(BurnInFilterText(source)), 0) << BurnInFilterText(source);
  EXPECT_EQ(BrightAt(0.3), 0);
  EXPECT_GT(BrightAt(1.1), 50);
}

TEST_F(BurnInTextTest, MissingFileFailsTheGraph) {
  TBurnInSource source;
  source.FileName = (dir_ / "absent.srt").string();
  EXPECT_LT(Build(BurnInFilterText(source)), 0);
}

}  // namespace
}  // namespace engine::testing

// Filter texts that name the system's own filters: how a text is cut into
// library graphs and native stages, and the stream's graph built from such a
// text (sizes, pictures through it, rebuilding, refusals).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/video/filter_chain_plan.h"
#include "media/filters/native_filter_registry.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {
namespace {

// --- cutting the text ---

struct TStageText {
  // A native stage expected from the plan: the filter's name, its arguments, and the library text
  // that follows it up to the next native filter.
  const char* name;
  const char* args;
  const char* text;
};

// head is the library text before the first native filter, and ok says whether the text is taken
// at all.
struct TPlanCase {
  const char* name;
  const char* text;
  bool ok;
  const char* head;
  std::vector<TStageText> stages;
};

void PrintTo(const TPlanCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class FilterChainPlanTest : public ::testing::TestWithParam<TPlanCase> {};

TEST_P(FilterChainPlanTest, CutsTheTextAtNativeFilters) {
  const TPlanCase& c = GetParam();
  // The lookup answers kAbsent for every name, so only the three registered filters are native
  // here.
  media::TNativeFilterRegistry registry([](const char*) { return media::TLibraryFilterName::kAbsent; });
  registry.Register(media::NativeHueFilter());
  registry.Register(media::NativeEqFilter());
  registry.Register(media::RotateFilter());
  TFilterChainPlan plan;
  std::string why;
  ASSERT_EQ(PlanFilterChain(c.text, registry, plan, why), c.ok) << why;
  if (!c.ok) {
    // A refusal quotes the whole text it was given.
    EXPECT_EQ(why, std::string("Native video filters can only be used in a plain chain of filters separated by "
                               "commas: \"") + c.text + "\"");
    return;
  }
  EXPECT_EQ(plan.head, c.head);
  ASSERT_EQ(plan.stages.size(), c.stages.size());
  for (size_t i = 0; i < c.stages.size(); ++i) {
    EXPECT_STREQ(plan.stages[i].record->name, c.stages[i].name);
    EXPECT_EQ(plan.stages[i].args, c.stages[i].args);
    EXPECT_EQ(plan.stages[i].text, c.stages[i].text);
  }
}

// several_in_a_row shows that spaces around names are trimmed and that adjacent native stages get
// empty text. instance_name drops "@one" from the name. A comma that is quoted or
// backslash-escaped is no cut, so "nativehue" inside drawtext's text is not a stage. Labels pass
// only when no native filter is named, while labels, branches or a semicolon next to one are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterChainPlanTest,
    ::testing::Values(
        TPlanCase{"between_library_filters", "scale=320:240,nativehue=20:30,hflip", true, "scale=320:240",
                  {{"nativehue", "20:30", "hflip"}}},
        TPlanCase{"alone", "nativeeq=0:100", true, "", {{"nativeeq", "0:100", ""}}},
        TPlanCase{"several_in_a_row", " nativehue , nativeeq=1:2,rotate=90,hflip,vflip", true, "",
                  {{"nativehue", "", ""}, {"nativeeq", "1:2", ""}, {"rotate", "90", "hflip,vflip"}}},
        TPlanCase{"instance_name", "hflip,nativeeq@one=5", true, "hflip", {{"nativeeq", "5", ""}}},
        TPlanCase{"library_only", "hflip,vflip", true, "hflip,vflip", {}},
        TPlanCase{"labels_without_native_filters", "[in]hflip[out]", true, "[in]hflip[out]", {}},
        TPlanCase{"quoted_comma_is_no_cut", "drawtext=text='a,nativehue',hflip", true,
                  "drawtext=text='a,nativehue',hflip", {}},
        TPlanCase{"escaped_comma_is_no_cut", "drawtext=text=a\\,nativehue,nativeeq=0:1", true,
                  "drawtext=text=a\\,nativehue", {{"nativeeq", "0:1", ""}}},
        TPlanCase{"labelled", "[in]nativehue=10[out]", false, "", {}},
        TPlanCase{"two_branches", "split[a][b];[a]nativeeq[c];[b][c]hstack", false, "", {}},
        TPlanCase{"semicolon", "nativehue;hflip", false, "", {}}),
    [](const ::testing::TestParamInfo<TPlanCase>& AInfo) { return std::string(AInfo.param.name); });

// --- the stream's graph ---

class NativeGraphTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    // These are registered in the shared registry before each test so the stream's texts can name
    // them; rotate is not registered here.
    media::NativeFilters().Register(media::NativeEqFilter());
    media::NativeFilters().Register(media::NativeHueFilter());
  }

  TVideoEncoding Encoding(int AWidth, int AHeight) {
    TVideoEncoding encoding;
    encoding.width = AWidth;
    encoding.height = AHeight;
    encoding.open = false;
    return encoding;
  }
};

struct TNativeGraphCase {
  const char* name;
  const char* text;
  int outWidth, outHeight;
  // left is sampled at 2, 2 and right at the far corner, width - 3 and height - 3.
  uint8_t left, right;  // luma of the picture's halves after the text
  // This is U sample 1, 1.
  uint8_t chroma;       // of every U sample
};

void PrintTo(const TNativeGraphCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class NativeGraphCaseTest : public NativeGraphTest, public ::testing::WithParamInterface<TNativeGraphCase> {};

// The input is 320x240 with a left half of luma 200 and a right one of 50,
// chroma 100; the encoder takes yuv420p.
TEST_P(NativeGraphCaseTest, PicturesGoThroughTheWholeChain) {
  const TNativeGraphCase& c = GetParam();
  TVideoInput input(320, 240);
  TVideoOutput output(folder_.File("chain.nut"), Encoding(320, 240), input);
  output.ost.avfilter = c.text;
  ASSERT_EQ(video_->ConfigureVideoFilters(input.stream, output.ost), 0);
  EXPECT_EQ(output.ost.enc_ctx->width, c.outWidth);
  EXPECT_EQ(output.ost.enc_ctx->height, c.outHeight);
  media::FramePtr picture =
      MakePicture(320, 240, [](int AX, int) { return AX < 160 ? uint8_t{200} : uint8_t{50}; });
  // The U and V planes of a 320x240 4:2:0 picture are 160x120, set to 100.
  for (int plane = 1; plane < 3; ++plane) {
    for (int y = 0; y < 120; ++y) std::fill_n(picture->data[plane] + y * picture->linesize[plane], 160, 100);
  }
  // pts is cleared to -1 before each pull, so the check shows the pull restores it from the
  // filtered picture.
  for (int64_t pts : {0, 40000}) {
    input.stream.pts = pts;
    ASSERT_GE(video_->PushFilterPicture(input.stream, output.ost, *picture), 0);
    input.stream.pts = -1;
    // 1 means a picture came out; the later 0 means none is left after it.
    ASSERT_EQ(video_->PullFilterPicture(input.stream, output.ost), 1);
    EXPECT_EQ(input.stream.pts, pts);
    const AVFrame& filtered = *output.ost.picref;
    ASSERT_EQ(filtered.width, c.outWidth);
    ASSERT_EQ(filtered.height, c.outHeight);
    EXPECT_EQ(filtered.format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(Luma(filtered, 2, 2), c.left);
    EXPECT_EQ(Luma(filtered, c.outWidth - 3, c.outHeight - 3), c.right);
    EXPECT_EQ(filtered.data[1][filtered.linesize[1] + 1], c.chroma);
    EXPECT_EQ(video_->PullFilterPicture(input.stream, output.ost), 0);
  }
}

// equaliser_alone turns 200 into 255 and 50 into 0. hflip mirrors the halves, so left becomes 0.
// nativehue=0:-100 makes chroma 128. crop 100x50 at the origin keeps only the bright left half, so
// both samples read 200. format=gray drops chroma, and the result converted to yuv420p carries
// 128.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeGraphCaseTest,
    ::testing::Values(
        TNativeGraphCase{"equaliser_alone", "nativeeq=0:100", 320, 240, 255, 0, 100},
        TNativeGraphCase{"between_scale_and_hflip", "scale=160:120,nativeeq=0:100,hflip", 160, 120, 0, 255, 100},
        TNativeGraphCase{"grey_then_equaliser", "nativehue=0:-100,nativeeq=0:100", 320, 240, 255, 0, 128},
        TNativeGraphCase{"library_after_both", "nativehue=0:-100 , nativeeq=0:0,crop=100:50:0:0", 100, 50, 200, 200,
                         128},
        TNativeGraphCase{"format_conversion_before", "format=gray,nativehue=0:0", 320, 240, 200, 50, 128}),
    [](const ::testing::TestParamInfo<TNativeGraphCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(NativeGraphTest, ATextTheChainCannotTakeFailsWithErrorOpeningFilters) {
  const struct {
    const char* text;
    // An empty line checks no log line, as for the unknown library filter below.
    const char* line;  // logged by the engine or the filter, "" for none of ours
  } kCases[] = {
      {"[in]nativehue=10[out]",
       "Native video filters can only be used in a plain chain of filters separated by commas: "
       "\"[in]nativehue=10[out]\""},
      {"hflip,nativeeq=abc", "failed to parsing parameters: 'abc' is not a valid integer value"},
      {"nativehue=0:0:987654321", "failed to parsing parameters: '987654321' is not a registered value handle"},
      {"nativeeq=0:50,nosuchfilter", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TVideoInput input(320, 240);
    TVideoOutput output(folder_.File("bad.nut"), Encoding(320, 240), input);
    output.ost.avfilter = c.text;
    LoggedTexts();
    try {
      video_->OpenVideoFilters(input.stream, output.ost);
      ADD_FAILURE() << "no failure";
    } catch (const FFmpegException& e) {
      // Every refusal, whether by the plan, a native filter's parsing or the library, surfaces as
      // this same message.
      EXPECT_EQ(e.Message(), "Error opening filters!");
    }
    if (*c.line == 0) continue;
    bool found = false;
    // ends_with allows a prefix on the logged line.
    for (const std::string& line : LoggedTexts()) found = found || line.ends_with(c.line);
    EXPECT_TRUE(found) << c.line;
  }
}

// Pictures of a new size rebuild the whole chain, native stages included.
TEST_F(NativeGraphTest, ANewPictureSizeRebuildsTheChain) {
  TVideoInput input(320, 240);
  TVideoOutput output(folder_.File("rebuilt.nut"), Encoding(320, 240), input);
  output.ost.avfilter = "nativeeq=0:100,hflip";
  ASSERT_EQ(video_->ConfigureVideoFilters(input.stream, output.ost), 0);
  int64_t pts = 0;
  // The size goes 320x240, then 176x144, then back, and each change rebuilds the chain.
  for (const auto& [width, height] : {std::pair{320, 240}, std::pair{176, 144}, std::pair{320, 240}}) {
    input.SetGeometry(width, height);
    media::FramePtr picture =
        MakePicture(width, height, [width](int AX, int) { return AX < width / 2 ? uint8_t{200} : uint8_t{50}; });
    input.stream.pts = pts;
    pts += 40000;
    ASSERT_GE(video_->PushFilterPicture(input.stream, output.ost, *picture), 0);
    ASSERT_EQ(video_->PullFilterPicture(input.stream, output.ost), 1);
    const AVFrame& filtered = *output.ost.picref;
    // The output stays at the encoder's 320 wide even for 176x144 pictures.
    ASSERT_EQ(filtered.width, 320);
    EXPECT_EQ(Luma(filtered, 2, 2), 0);      // the dark half, mirrored and darkened
    EXPECT_EQ(Luma(filtered, 317, 2), 255);  // the bright half
  }
  // After two rebuilds there is still one native stage, so stages do not pile up.
  EXPECT_EQ(output.ost.native_chain.stages.size(), 1u);
}

}  // namespace
}  // namespace engine::testing

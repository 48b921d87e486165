// Pictures of an input tagged with a display matrix (phones record portrait
// video as a landscape stream with a rotation tag) come out upright: turned
// and mirrored as the ffmpeg program shows them, at the turned size when no
// size is asked, and without the tag. The option autorotate=0 keeps them as
// stored; a stream copy keeps the tag.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/generated_media.h"
#include "tests/engine/run_test_support.h"
#include "tests/engine/stream_probe.h"

namespace engine::testing {
namespace {

constexpr double kUprightSsim = 0.9;  // ours against the ffmpeg program's picture

// One second of a moving test picture, 320x180, stored without a tag.
std::string PlainClip() {
  return GeneratedMedia("autorotate-plain.mp4",
                        "-f lavfi -i testsrc2=size=320x180:rate=25 -t 1 -c:v libx264 -pix_fmt yuv420p");
}

// The plain clip copied with the ffmpeg program's "rotate" tag, which the
// mp4 muxer writes as a display matrix.
std::string RotateTagged(int ADegrees) {
  if (ADegrees == 0) return PlainClip();
  return GeneratedMedia("autorotate-rotate" + std::to_string(ADegrees) + ".mp4",
                        "-i '" + PlainClip() + "' -c copy -metadata:s:v:0 rotate=" + std::to_string(ADegrees));
}

// The plain clip with the matrix of its track header set to a b c d (whole
// numbers: x' = a x + c y, y' = b x + d y), which the mp4 demuxer hands out
// as the stream's display matrix. The ffmpeg program has no option to write
// a mirroring matrix.
void WriteMatrixTagged(const std::string& APath, const std::array<int, 4>& AMatrix) {
  std::vector<char> bytes = FileBytes(PlainClip());
  const std::string box = "tkhd";
  const auto found = std::search(bytes.begin(), bytes.end(), box.begin(), box.end());
  ASSERT_NE(found, bytes.end());
  // After the type: version and flags, two times, track id, a reserved
  // word, duration, eight reserved bytes, layer, group, volume, reserved.
  const size_t matrix = static_cast<size_t>(found - bytes.begin()) + box.size() + 40;
  ASSERT_LE(matrix + 36, bytes.size());
  const auto fixed = [](int AValue) { return AValue * 65536; };
  const std::array<int32_t, 9> values = {fixed(AMatrix[0]), fixed(AMatrix[1]), 0, fixed(AMatrix[2]),
                                         fixed(AMatrix[3]), 0, 0, 0, 1 << 30};
  for (size_t i = 0; i < values.size(); ++i) {
    const auto value = static_cast<uint32_t>(values[i]);
    for (size_t b = 0; b < 4; ++b) bytes[matrix + i * 4 + b] = static_cast<char>(value >> (24 - 8 * b));
  }
  std::ofstream(APath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ffprobe's display matrix of the first video stream: its rotation, or
// empty when the stream has none.
std::string ProbedRotation(const std::string& APath) {
  const TCommandResult run = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries stream_side_data=side_data_type,rotation -of compact '" +
      APath + "' 2>/dev/null");
  std::string rotation;
  ForEachCompactLine(run.output, [&](const std::string&, std::map<std::string, std::string>& AFields) {
    if (AFields["side_data_type"] == "Display Matrix") rotation = AFields["rotation"].empty() ? "?" : AFields["rotation"];
  });
  return rotation;
}

// The SSIM ("All") of the first video stream of AOurs against the ffmpeg
// program's own decoding of AReference (which shows a tagged input as
// tagged) through AReferenceFilter; -1 when it cannot be measured (pictures
// of different sizes among others).
double SsimAgainstFfmpeg(const std::string& AOurs, const std::string& AReference, const std::string& AReferenceFilter) {
  const std::string reference = AReferenceFilter.empty() ? "[1:v]null[ref]" : "[1:v]" + AReferenceFilter + "[ref]";
  const TCommandResult run = RunCommand("ffmpeg -nostdin -v info -i '" + AOurs + "' -i '" + AReference +
                                        "' -lavfi '" + reference + ";[0:v][ref]ssim' -f null - 2>&1");
  std::smatch match;
  if (run.status != 0 || !std::regex_search(run.output, match, std::regex("All:([0-9.]+)"))) return -1;
  return std::stod(match[1]);
}

class AutorotateTest : public RunTest {
 protected:
  // AOutput's video stream is AWidth x AHeight and carries no display matrix.
  void ExpectUntaggedVideoOfSize(const std::string& AOutput, int AWidth, int AHeight) {
    const std::map<int, TStreamProbe> streams = ProbeStreams(AOutput);
    const TStreamProbe* video = StreamOfKind(streams, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, AWidth);
    EXPECT_EQ(video->height, AHeight);
    EXPECT_EQ(ProbedRotation(AOutput), "") << "the output carries no display matrix";
  }

  // AInput converted to H.264 in MP4 with AOptions set before the output.
  std::string Converted(const std::string& AInput, const std::vector<std::pair<std::string, std::string>>& AOptions) {
    const std::string output = File("upright.mp4");
    std::vector<TTaskStep> steps = {In(AInput), Opt("vcodec", "libx264")};
    for (const auto& [name, value] : AOptions) steps.push_back(Opt(name, value));
    steps.push_back(Out(output));
    Convert(steps);
    return output;
  }
};

struct TTagCase {
  const char* name;
  int rotate;                 // the ffmpeg program's rotate tag, or -1 for a matrix
  std::array<int, 4> matrix;  // a b c d of the track header when rotate is -1
  int width, height;          // as the ffmpeg program shows the input
};

void PrintTo(const TTagCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class AutorotateTagTest : public AutorotateTest, public ::testing::WithParamInterface<TTagCase> {};

TEST_P(AutorotateTagTest, OutputIsUprightAtTheTurnedSizeWithoutTag) {
  const TTagCase& c = GetParam();
  std::string input = RotateTagged(c.rotate);
  if (c.rotate < 0) {
    input = File("tagged.mp4");
    WriteMatrixTagged(input, c.matrix);
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_EQ(ProbedRotation(input).empty(), c.rotate == 0) << "the input's tag";

  const std::string output = Converted(input, {});
  ASSERT_FALSE(HasFatalFailure());
  ExpectUntaggedVideoOfSize(output, c.width, c.height);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GE(SsimAgainstFfmpeg(output, input, ""), kUprightSsim);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, AutorotateTagTest,
    ::testing::Values(TTagCase{"untagged", 0, {}, 320, 180}, TTagCase{"rotate_90", 90, {}, 180, 320},
                      TTagCase{"rotate_180", 180, {}, 320, 180}, TTagCase{"rotate_270", 270, {}, 180, 320},
                      TTagCase{"mirrored", -1, {-1, 0, 0, 1}, 320, 180},
                      TTagCase{"mirrored_upside_down", -1, {1, 0, 0, -1}, 320, 180},
                      TTagCase{"mirrored_across_the_diagonal", -1, {0, 1, 1, 0}, 180, 320},
                      TTagCase{"mirrored_across_the_other_diagonal", -1, {0, -1, -1, 0}, 180, 320}),
    [](const ::testing::TestParamInfo<TTagCase>& AInfo) { return std::string(AInfo.param.name); });

struct TOptionCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> options;
  int width, height;
  bool plainReference;          // the reference is the untagged clip (pictures as stored)
  const char* referenceFilter;  // applied to the reference as the ffmpeg program shows it
};

void PrintTo(const TOptionCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class AutorotateOptionTest : public AutorotateTest, public ::testing::WithParamInterface<TOptionCase> {};

// The clip tagged 90 degrees with options that bear on the turn.
TEST_P(AutorotateOptionTest, TurnComesBeforeScalingAndTheFilterText) {
  const TOptionCase& c = GetParam();
  const std::string input = RotateTagged(90);
  const std::string output = Converted(input, c.options);
  ASSERT_FALSE(HasFatalFailure());
  ExpectUntaggedVideoOfSize(output, c.width, c.height);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GE(SsimAgainstFfmpeg(output, c.plainReference ? PlainClip() : input, c.referenceFilter), kUprightSsim);
}

INSTANTIATE_TEST_SUITE_P(
    Options, AutorotateOptionTest,
    ::testing::Values(TOptionCase{"autorotate_off", {{"autorotate", "0"}}, 320, 180, true, ""},
                      TOptionCase{"autorotate_on", {{"autorotate", "1"}}, 180, 320, false, ""},
                      TOptionCase{"size_given", {{"s", "90x160"}}, 90, 160, false, "scale=90:160"},
                      TOptionCase{"size_given_across", {{"s", "320x180"}}, 320, 180, false, "scale=320:180"},
                      TOptionCase{"filter_text_after_the_turn", {{"vf", "crop=180:160:0:0"}}, 180, 160, false,
                                  "crop=180:160:0:0"},
                      TOptionCase{"off_with_a_size", {{"autorotate", "0"}, {"s", "160x90"}}, 160, 90, true,
                                  "scale=160:90"}),
    [](const ::testing::TestParamInfo<TOptionCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(AutorotateTest, StreamCopyKeepsTheTag) {
  const std::string output = File("copy.mp4");
  Convert({In(RotateTagged(90)), Opt("vcodec", "copy"), Out(output)});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ProbedRotation(output), ProbedRotation(RotateTagged(90)));
  EXPECT_NE(ProbedRotation(output), "");
}

TEST_F(AutorotateTest, OptionIsTakenByTheNextVideoStreamOnly) {
  // Two outputs of one task: the option set before the first does not carry
  // over to the second.
  const std::string first = File("first.mp4");
  const std::string second = File("second.mp4");
  Convert({In(RotateTagged(270)), Opt("vcodec", "libx264"), Opt("autorotate", "0"), Out(first),
           Opt("vcodec", "libx264"), Out(second)});
  ASSERT_FALSE(HasFatalFailure());
  const std::map<int, TStreamProbe> firstStreams = ProbeStreams(first);
  const std::map<int, TStreamProbe> secondStreams = ProbeStreams(second);
  const TStreamProbe* kept = StreamOfKind(firstStreams, "video");
  const TStreamProbe* turned = StreamOfKind(secondStreams, "video");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(std::make_pair(kept->width, kept->height), std::make_pair(320, 180));
  EXPECT_EQ(std::make_pair(turned->width, turned->height), std::make_pair(180, 320));
}

}  // namespace
}  // namespace engine::testing

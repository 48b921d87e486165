// --set framerate= takes a decimal or a fraction as the profile's rate
// ceiling: 29.97 is the NTSC 30000/1001, so a 30 or 60 fps input comes out
// at exactly that rate, an input at it keeps it, and a slower one keeps its own.

#include <string>

#include "tests/cli/cli_test_support.h"
#include "tests/engine/generated_media.h"

namespace engine::testing {
namespace {

// A one-second H.264 clip with sound at ARate, made by the ffmpeg program.
std::string ClipAt(const std::string& AName, const std::string& ARate) {
  return GeneratedMedia("rate-" + AName + ".mp4", "-f lavfi -i testsrc2=size=320x240:rate=" + ARate +
                                                      " -f lavfi -i sine=sample_rate=44100 -t 1 -c:v libx264 "
                                                      "-preset ultrafast -pix_fmt yuv420p -c:a aac");
}

// ffprobe's AField of the first video stream ("r_frame_rate", "avg_frame_rate").
std::string VideoField(const std::string& APath, const std::string& AField) {
  const TCommandResult run = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=" + AField +
                                        " -of default=nw=1:nk=1 '" + APath + "'");
  std::string value = run.output;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

double Value(const std::string& ARate) {
  const size_t slash = ARate.find('/');
  if (slash == std::string::npos) return 0;
  const double denominator = std::stod(ARate.substr(slash + 1));
  return denominator > 0 ? std::stod(ARate.substr(0, slash)) / denominator : 0;
}

class CliFrameRateTest : public CliTest {};

TEST_F(CliFrameRateTest, ADecimalRateIsTheCeilingItStandsFor) {
  const struct {
    const char* name;
    const char* input;  // the clip's rate
    const char* set;
    const char* output;  // as ffprobe gives it
  } cases[] = {
      {"30", "30", "29.97", "30000/1001"},
      {"60", "60", "29.97", "30000/1001"},
      {"25", "25", "29.97", "25/1"},
      {"ntsc", "30000/1001", "29.97", "30000/1001"},
      {"30", "30", "30000/1001", "30000/1001"},
      {"60", "60", "23.976", "24000/1001"},
      {"25", "25", "12.5", "25/2"},
  };
  for (const auto& c : cases) {
    const std::string trace = std::string(c.input) + " fps under " + c.set;
    SCOPED_TRACE(trace);
    const std::string folder = std::string(c.name) + "-" + std::to_string(&c - cases);
    const std::string input = ClipAt(c.name, c.input);
    const TCommandResult run =
        Run("-p 15-android-phone.pf -q -o " + Out(folder) + " --set framerate=" + c.set + " " + Quoted(input));
    ASSERT_EQ(run.status, 0) << run.output << errors_;
    const std::string output = folder_.File(folder + "/rate-" + c.name + ".mp4");
    EXPECT_EQ(VideoField(output, "r_frame_rate"), c.output);
    EXPECT_NEAR(Value(VideoField(output, "avg_frame_rate")), Value(c.output), 0.05);
  }
}

}  // namespace
}  // namespace engine::testing

// Phone clips and older formats through the device profiles of the
// command-line host come out as they were filmed: the displayed shape kept
// (of the picture area where the frame has a fixed size), upright, never
// larger than the input's displayed size, at their own rate up to the
// profile's, and HDR tone-mapped as the ffmpeg program's zscale/tonemap
// chain does it, tagged BT.709.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <string>

#include "tests/cli/cli_test_support.h"
#include "tests/engine/generated_media.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kUprightSsim = 0.9;
constexpr double kToneMapSsim = 0.97;
constexpr const char* kToneMap =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

struct TSource {
  const char* name;
  int width, height;  // as displayed (turned, square pixels)
  double rate;
  bool turned;        // stored with a rotation tag
  bool hdr;
};

void PrintTo(const TSource& ASource, std::ostream* AOut) { *AOut << ASource.name; }

const TSource kSources[] = {
    {"portrait", 1080, 1920, 30, false, false}, {"tag90", 1080, 1920, 30, true, false},
    {"tag180", 1920, 1080, 30, true, false},    {"tag270", 1080, 1920, 30, true, false},
    {"sd25", 640, 480, 25, false, false},       {"pal169", 1024, 576, 25, false, false},
    {"film", 640, 360, 24000.0 / 1001, false, false}, {"hfr60", 640, 360, 60, false, false},
    {"small", 320, 240, 25, false, false},      {"hlg", 640, 360, 25, false, true},
    {"pq", 640, 360, 25, false, true},
};

std::string Clip(const std::string& AName, const std::string& AArguments) {
  return GeneratedMedia("picture-" + AName, AArguments);
}

// A half-second clip of the source with sound, made by the ffmpeg program.
std::string SourceClip(const TSource& ASource) {
  const std::string name = ASource.name;
  const auto picture = [](const std::string& ASize, const std::string& ARate) {
    return "-f lavfi -i testsrc2=size=" + ASize + ":rate=" + ARate + " -f lavfi -i sine=sample_rate=44100 -t 0.5";
  };
  const std::string x264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac";
  const std::string hevc10 =
      " -vf format=yuv420p10le -c:v libx265 -preset ultrafast -x265-params log-level=error -c:a aac "
      "-color_primaries bt2020 -colorspace bt2020nc -color_trc ";
  if (name == "portrait") return Clip("portrait.mp4", picture("1080x1920", "30") + x264);
  if (name.starts_with("tag")) {
    const std::string landscape = Clip("landscape.mp4", picture("1920x1080", "30") + x264);
    return Clip(name + ".mp4", "-i '" + landscape + "' -c copy -metadata:s:v:0 rotate=" + name.substr(3));
  }
  if (name == "sd25") return Clip("sd25.mp4", picture("640x480", "25") + x264);
  if (name == "pal169") return Clip("pal169.mpg", picture("720x576", "25") + " -c:v mpeg2video -aspect 16:9 -c:a mp2");
  if (name == "film") return Clip("film.mp4", picture("640x360", "24000/1001") + x264);
  if (name == "hfr60") return Clip("hfr60.mp4", picture("640x360", "60") + x264);
  if (name == "small") return Clip("small.mp4", picture("320x240", "25") + x264);
  if (name == "hlg") return Clip("hlg.mp4", picture("640x360", "25") + hevc10 + "arib-std-b67");
  return Clip("pq.mp4", picture("640x360", "25") + hevc10 + "smpte2084");
}

struct TDevice {
  const char* name;
  const char* profile;  // a shipped profile's file, or empty for the DVD target's
  int boxWidth, boxHeight;
  double rate;
  bool fixedFrame;        // the frame has exactly the box's size
  double frameAspect;     // its display shape when fixed; 0 for square pixels
};

void PrintTo(const TDevice& ADevice, std::ostream* AOut) { *AOut << ADevice.name; }

const TDevice kDevices[] = {
    {"AndroidPhone", "15-android-phone.pf", 1280, 720, 30, false, 0},
    {"IPhone", "14-apple-iphone.pf", 1280, 720, 30, false, 0},
    {"Psp", "05-sony-psp.pf", 480, 272, 30, false, 0},
    {"Mobile3gp", "04-mobile-3gp.pf", 176, 144, 15, true, 0},
    {"PalDvdTarget", "", 720, 576, 25, true, 16.0 / 9.0},
};

// ffprobe's fields of the first video stream.
std::map<std::string, std::string> VideoFields(const std::string& APath) {
  const TCommandResult run = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries stream=width,height,sample_aspect_ratio,r_frame_rate,"
      "color_primaries,color_transfer,color_space:stream_side_data=rotation -of default=nw=1 '" + APath + "'");
  std::map<std::string, std::string> fields;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (const size_t equals = line.find('='); equals != std::string::npos) {
      fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return fields;
}

double Ratio(const std::string& AText, char ASeparator) {
  const size_t at = AText.find(ASeparator);
  if (at == std::string::npos) return 0;
  const double denominator = std::stod(AText.substr(at + 1));
  return denominator > 0 ? std::stod(AText.substr(0, at)) / denominator : 0;
}

// The area of the output's pictures that is not black border (cropdetect).
std::pair<int, int> PictureArea(const std::string& APath) {
  const TCommandResult run = RunCommand("ffmpeg -nostdin -i '" + APath +
                                        "' -vf cropdetect=limit=16:round=2:reset=0 -f null - 2>&1");
  std::smatch match;
  std::string last;
  const std::regex crop("crop=([0-9]+):([0-9]+):");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), crop); it != std::sregex_iterator(); ++it) {
    last = it->str();
  }
  if (!std::regex_search(last, match, crop)) return {0, 0};
  return {std::stoi(match[1]), std::stoi(match[2])};
}

// SSIM of the output's pictures against the ffmpeg program's own decoding
// of AInput (upright, as it shows tagged input) through AFilter and scaled
// to the output's size; -1 when it cannot be measured.
double SsimAgainstFfmpeg(const std::string& AOutput, const std::string& AInput, const std::string& AFilter,
                         int AWidth, int AHeight) {
  const std::string reference = "[1:v]" + AFilter + (AFilter.empty() ? "" : ",") + "scale=" + std::to_string(AWidth) +
                                ":" + std::to_string(AHeight) + ",format=yuv420p[ref]";
  const TCommandResult run = RunCommand("ffmpeg -nostdin -v info -i '" + AOutput + "' -i '" + AInput + "' -lavfi '" +
                                        reference + ";[0:v]format=yuv420p[ours];[ours][ref]ssim' -f null - 2>&1");
  std::smatch match;
  if (run.status != 0 || !std::regex_search(run.output, match, std::regex("All:([0-9.]+)"))) return -1;
  return std::stod(match[1]);
}

class CliPictureTest : public CliTest, public ::testing::WithParamInterface<TDevice> {
 protected:
  // The profile argument of ADevice: a shipped profile, or one of the
  // test's own that asks for the PAL DVD target.
  std::string ProfileArgument(const TDevice& ADevice) {
    if (*ADevice.profile) return ADevice.profile;
    const std::string path = folder_.File("pal-dvd.pf");
    std::ofstream(path) << "PAL DVD[QUENDAR]PAL DVD[QUENDAR]mpg[QUENDAR]mpg[QUENDAR]mpeg2video|mpeg2video|1"
                           "[QUENDAR]6000k|6000k|1[QUENDAR]25|25|1[QUENDAR]720x576|720x576|1[QUENDAR]1"
                           "[QUENDAR]ac3|ac3|1[QUENDAR]192k|192k|1[QUENDAR]48000|48000|1[QUENDAR]2|2|1"
                           "[QUENDAR]1[QUENDAR]target=pal-dvd";
    return Quoted(path);
  }
};

TEST_P(CliPictureTest, ClipsComeOutAsFilmed) {
  const TDevice& device = GetParam();
  for (const TSource& source : kSources) {
    SCOPED_TRACE(source.name);
    const std::string input = SourceClip(source);
    const TCommandResult run =
        Run("-p " + ProfileArgument(device) + " -y -o " + Out(device.name) + " " + Quoted(input));
    ASSERT_EQ(run.status, 0) << errors_;
    const std::string ext = *device.profile ? (device.fixedFrame ? ".3gp" : ".mp4") : ".mpg";
    const std::string output = folder_.File(std::string(device.name) + "/" +
                                            fs::path(input).stem().string() + ext);
    auto fields = VideoFields(output);
    const int width = std::stoi(fields["width"]);
    const int height = std::stoi(fields["height"]);
    const double sampleAspect = fields["sample_aspect_ratio"] == "N/A" ? 1 : Ratio(fields["sample_aspect_ratio"], ':');
    const double inputShape = static_cast<double>(source.width) / source.height;
    EXPECT_EQ(fields["rotation"], "") << "no rotation tag";
    if (device.fixedFrame) {
      EXPECT_EQ(width, device.boxWidth);
      EXPECT_EQ(height, device.boxHeight);
      EXPECT_NEAR(Ratio(fields["r_frame_rate"], '/'), device.rate, 0.01);
      // The tone-mapped test picture has dark edges that look like border.
      if (source.hdr) continue;
      const auto [areaWidth, areaHeight] = PictureArea(output);
      ASSERT_GT(areaHeight, 0);
      EXPECT_NEAR(areaWidth * sampleAspect / areaHeight / inputShape, 1.0, 0.02)
          << areaWidth << "x" << areaHeight << " of " << width << "x" << height << " (a 2-pixel step is 1.5 %)";
      continue;  // the checks below compare whole frames
    }
    EXPECT_NEAR(width * sampleAspect / height / inputShape, 1.0, 0.01) << width << "x" << height;
    EXPECT_LE(width, std::min(device.boxWidth, source.width));
    EXPECT_LE(height, std::min(device.boxHeight, source.height));
    EXPECT_NEAR(Ratio(fields["r_frame_rate"], '/'), std::min(source.rate, device.rate), 0.01);
    if (source.hdr) {
      EXPECT_EQ(fields["color_primaries"], "bt709");
      EXPECT_EQ(fields["color_transfer"], "bt709");
      EXPECT_EQ(fields["color_space"], "bt709");
    }
    if (source.turned || source.name == std::string("portrait")) {
      EXPECT_GE(SsimAgainstFfmpeg(output, input, "", width, height), kUprightSsim) << "upright";
    }
    if (source.hdr) EXPECT_GE(SsimAgainstFfmpeg(output, input, kToneMap, width, height), kToneMapSsim);
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, CliPictureTest, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<TDevice>& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
}  // namespace engine::testing

/*
 * Checks the conversion profiles shipped in the source tree's data/profile folder against a table
 * of what each target device needs. One test compares the folder's file names with the table's
 * rows. A parameterized suite converts a fixture clip with each profile and checks the result's
 * container, codecs, size, H.264 profile and level, pixel format and audio format with ffprobe. A
 * second suite runs the command-line converter on a clip that already fits each device and checks
 * that the output stays within the device's limits. MP4-family outputs are also walked box by box
 * to check that the index comes before the media data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

#include "settings/profile_folder.h"
#include "settings/video_profile.h"
#include "tests/app/profile_conversion.h"

namespace fs = std::filesystem;

namespace {

// What a device needs from a file, stated apart from the profile files.
struct TDeviceNeeds {
  const char* file;         // profile file name
  const char* container;    // ffprobe format_name
  const char* video;        // codec_name
  const char* videoProfile; // "" when not H.264
  int level;                // H.264 level_idc, 0 when not checked
  const char* videoTag;     // codec_tag_string, "" when not checked
  int width, height;        // 0: the source's size
  // ffprobe codec_name of the first audio stream.
  const char* audio;
  // Checked exactly in the conversion test. In the copy test the sample rate only has to be one of
  // the profile's choices, and channels is an upper bound.
  int sampleRate, channels;
};

// ffprobe gives this one format_name for the whole MP4 family, so every MP4-family row expects
// exactly this string; the tests also compare against it to decide when to check the box order.
constexpr const char* kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";

// A function-local static, built once and shared by the folder test and both parameterized suites.
// The rows must be in the order ListProfileFiles returns, because the first test compares the two
// vectors element by element.
const std::vector<TDeviceNeeds>& ShippedDevices() {
  static const std::vector<TDeviceNeeds> devices = {
      {"01-avi-player.pf", "avi", "mpeg4", "", 0, "XVID", 0, 0, "mp3", 44100, 2},
      {"02-windows-media.pf", "asf", "wmv2", "", 0, "", 640, 480, "wmav2", 44100, 2},
      {"03-web-video.pf", "matroska,webm", "vp8", "", 0, "", 640, 360, "vorbis", 44100, 2},
      {"04-mobile-3gp.pf", kMp4, "h263", "", 0, "", 176, 144, "aac", 22050, 1},
      {"05-sony-psp.pf", kMp4, "h264", "Main", 21, "avc1", 480, 272, "aac", 48000, 2},
      {"06-playstation-3.pf", kMp4, "h264", "High", 41, "avc1", 1920, 1080, "aac", 48000, 2},
      {"07-xbox-360.pf", kMp4, "h264", "High", 41, "avc1", 1280, 720, "aac", 48000, 2},
      {"08-kindle-fire.pf", kMp4, "h264", "Main", 31, "avc1", 1024, 600, "aac", 44100, 2},
      {"09-ipod-classic.pf", kMp4, "h264", "Constrained Baseline", 30, "avc1", 640, 480, "aac", 44100, 2},
      {"10-ipad.pf", kMp4, "h264", "Main", 31, "avc1", 1280, 720, "aac", 48000, 2},
      {"11-phone-tablet-full-hd.pf", kMp4, "h264", "High", 40, "avc1", 1920, 1080, "aac", 48000, 2},
      {"12-recent-phone-hevc.pf", kMp4, "hevc", "", 0, "hvc1", 1920, 1080, "aac", 48000, 2},
      {"13-android-low-end.pf", kMp4, "h264", "Constrained Baseline", 30, "avc1", 480, 360, "aac", 44100, 2},
      {"14-apple-iphone.pf", kMp4, "h264", "Main", 31, "avc1", 1280, 720, "aac", 44100, 2},
      {"15-android-phone.pf", kMp4, "h264", "Main", 31, "avc1", 1280, 720, "aac", 44100, 2},
  };
  return devices;
}

// VASK_SOURCE_DIR is a build-time macro, so the profiles are read from the source tree itself.
std::string ShippedFolder() { return std::string(VASK_SOURCE_DIR) + "/data/profile"; }

// Runs the command through the shell and returns everything it wrote to standard output. It
// returns an empty string when popen fails and drops the exit status, so a caller that needs the
// status appends "echo status=$?" to the command.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  // Reads in 4 KiB chunks until fread returns 0, so output of any length is kept whole.
  for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, read);
  pclose(pipe);
  return output;
}

// ffprobe's "key=value" lines for the format and the first stream of a kind.
std::map<std::string, std::string> ProbeEntries(const std::string& path, const std::string& select) {
  // The path goes in single quotes for the shell, and select picks the stream, e.g.
  // "-select_streams v:0". With nw=1 every line is a bare key=value, without section headers.
  const std::string output = RunCommand("ffprobe -v error " + select +
                                 " -show_entries format=format_name:stream=codec_name,profile,level,pix_fmt,"
                                 "codec_tag_string,width,height,sample_rate,channels -of default=nw=1 '" +
                                 path + "'");
  // emplace does not overwrite, so if a key appears twice its first value is kept.
  std::map<std::string, std::string> entries;
  size_t start = 0;
  while (start < output.size()) {
    // When no newline follows, find returns npos and min ends the last line at the end of the
    // output.
    const size_t end = std::min(output.find('\n', start), output.size());
    const std::string line = output.substr(start, end - start);
    // Lines without "=" are skipped, and the value keeps everything after the first "=".
    if (const size_t equals = line.find('='); equals != std::string::npos) {
      entries.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    start = end + 1;
  }
  return entries;
}

// The types of the top-level boxes of an MP4-family file, in file order.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> boxes;
  // Each step reads a box header of size and type, records the type and jumps ahead by the size.
  const auto fileSize = static_cast<uint64_t>(fs::file_size(path));
  for (uint64_t at = 0; at + 8 <= fileSize;) {
    unsigned char head[16] = {};
    file.seekg(static_cast<std::streamoff>(at));
    file.read(reinterpret_cast<char*>(head), 16);
    // The first four bytes are a big-endian 32-bit size; e.g. 00 00 00 20 gives 32.
    uint64_t size = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
    // A size of 1 means a 64-bit size follows the type, in bytes 8 to 15.
    if (size == 1) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | head[i];
    } else if (size == 0) {
      // A size of 0 means the box runs to the end of the file.
      size = fileSize - at;
    }
    // The type is bytes 4 to 7 taken as four characters, e.g. "moov" or "mdat".
    boxes.emplace_back(reinterpret_cast<char*>(head + 4), 4);
    // A size below the 8-byte header would move the walk backwards or not at all, so the walk
    // stops here, with this box's type already recorded.
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// An MP4-family file has its index (moov) before its media data (mdat), so
// that a device plays it while it is still arriving.
void ExpectIndexFirst(const std::string& path) {
  const std::vector<std::string> boxes = TopLevelBoxes(path);
  // Only the first box of each type counts.
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  // The ASSERT returns from this helper only; the calling test goes on with its remaining checks.
  ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end()) << ::testing::PrintToString(boxes);
  EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "index after the media data";
}

TEST(ShippedProfilesTest, EveryShippedProfileHasItsDeviceRow) {
  std::vector<std::string> shipped;
  // Compared in order, so a profile without its row, a row without its file, or rows in a
  // different order all fail.
  for (const std::string& path : settings::ListProfileFiles(ShippedFolder())) {
    shipped.push_back(fs::path(path).filename().string());
  }
  std::vector<std::string> listed;
  for (const TDeviceNeeds& device : ShippedDevices()) listed.emplace_back(device.file);
  EXPECT_EQ(shipped, listed);
}

// Makes gtest print a parameter as its file name instead of the struct's raw bytes.
void PrintTo(const TDeviceNeeds& device, std::ostream* out) { *out << device.file; }

class ShippedProfileConversion : public ::testing::TestWithParam<TDeviceNeeds> {};

TEST_P(ShippedProfileConversion, ClipConvertsToWhatTheDevicePlays) {
  const TDeviceNeeds& device = GetParam();
  TVideoProfile profile;
  profile.LoadProfileFromFile(ShippedFolder() + "/" + device.file);
  EXPECT_FALSE(profile.GetProfileName().empty());
  EXPECT_FALSE(profile.GetChineseProfileName().empty());

  // The process id in the folder name keeps runs that happen at the same time apart.
  const fs::path folder = fs::temp_directory_path() / ("vask-shipped-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string output = (folder / ("clip." + profile.GetProfileExt())).string();
  apptest::ConvertForProfile(profile, std::string(VASK_FIXTURES_DIR) + "/clip.mp4", output);
  // A fatal failure inside ConvertForProfile ends the test here, before any probe of an output
  // that may not exist.
  if (HasFatalFailure()) return;

  auto video = ProbeEntries(output, "-select_streams v:0");
  auto audio = ProbeEntries(output, "-select_streams a:0");
  EXPECT_EQ(video["format_name"], device.container);
  EXPECT_EQ(video["codec_name"], device.video);
  // A table width or height of 0 means the source's size, which this test takes to be 320x240 for
  // the fixture clip.
  EXPECT_EQ(video["width"], std::to_string(device.width ? device.width : 320));
  EXPECT_EQ(video["height"], std::to_string(device.height ? device.height : 240));
  // An empty string in the table turns this check off: its first character is the terminator.
  if (*device.videoTag) {
    EXPECT_EQ(video["codec_tag_string"], device.videoTag);
  }
  EXPECT_EQ(audio["codec_name"], device.audio);
  EXPECT_EQ(audio["sample_rate"], std::to_string(device.sampleRate));
  EXPECT_EQ(audio["channels"], std::to_string(device.channels));
  if (std::string(device.audio) == "aac") {
    EXPECT_EQ(audio["profile"], "LC");
  }
  if (std::string(device.video) == "h264" || std::string(device.video) == "hevc") {
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
  }
  if (*device.videoProfile) {
    EXPECT_EQ(video["profile"], device.videoProfile);
    EXPECT_EQ(video["level"], std::to_string(device.level));
  }
  // Wrapping kMp4 in a std::string makes this a text comparison, not a comparison of two char
  // pointers.
  if (device.container == std::string(kMp4)) ExpectIndexFirst(output);
  fs::remove(output);
}

// gtest parameter names may hold only letters, digits and underscores: "05-sony-psp.pf" becomes
// "05_sony_psp".
std::string DeviceTestName(const ::testing::TestParamInfo<TDeviceNeeds>& info) {
  std::string name = info.param.file;
  name = name.substr(0, name.find('.'));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Devices, ShippedProfileConversion, ::testing::ValuesIn(ShippedDevices()), DeviceTestName);

// The order of the H.264 profiles a device names, the smallest first.
int H264Rank(const std::string& profile) {
  const char* const kOrder[] = {"Constrained Baseline", "Baseline", "Main", "High"};
  for (int rank = 0; rank < 4; ++rank) {
    // Constrained Baseline and Baseline both rank 1, Main 2 and High 3, so a Baseline output
    // passes where a device names Constrained Baseline. Any unlisted profile ranks 99 and fails
    // every bound.
    if (profile == kOrder[rank]) return rank == 0 ? 1 : rank;
  }
  return 99;
}

// A second of small H.264 Constrained Baseline 1.3 with AAC-LC, 44.1 kHz
// stereo: what every H.264 device of the list plays as it is.
std::string FittingClip(const fs::path& folder) {
  const std::string clip = (folder / "fits.mp4").string();
  // The lavfi sources make the clip without any fixture file: one second of a 25 fps test pattern
  // and a sine tone. Its level 1.3 lies below every H.264 level in the table.
  const std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=44100 "
      "-t 1 -c:v libx264 -preset veryfast -profile:v baseline -level 1.3 -b:v 300k -pix_fmt yuv420p "
      "-c:a aac -b:a 96k -ac 2 '" + clip + "'";
  // A failure to make the clip is not fatal here; the test goes on and then fails on the missing
  // output.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return clip;
}

class ShippedProfilePassThrough : public ::testing::TestWithParam<TDeviceNeeds> {};

// Through the command-line host a clip that fits is copied where the device
// plays it, and the output still meets every need of the device: the
// limits hold for copies as they do for conversions.
TEST_P(ShippedProfilePassThrough, CopiedOutputsMeetTheDeviceNeeds) {
  const TDeviceNeeds& device = GetParam();
  const fs::path folder = fs::temp_directory_path() / ("vask-copied-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string clip = FittingClip(folder);
  TVideoProfile profile;
  profile.LoadProfileFromFile(ShippedFolder() + "/" + device.file);
  // Runs the converter with the profile, the output folder and the clip, each quoted for the
  // shell. The appended echo puts the exit status into the output, since RunCommand drops it.
  const std::string result = RunCommand(std::string(VASK_BIN_DIR) + "/vaskconverter-cli -q -y -p '" + ShippedFolder() +
                                  "/" + device.file + "' -o '" + folder.string() + "/out' '" + clip +
                                  "'; echo status=$?");
  ASSERT_NE(result.find("status=0\n"), std::string::npos) << result;
  const bool h264 = std::string(device.video) == "h264";
  // "video copied" must appear for exactly the H.264 devices, and not for the others, whose codec
  // differs from the clip's.
  EXPECT_EQ(result.find("video copied") != std::string::npos, h264) << result;
  const std::string output = (folder / ("out/fits." + profile.GetProfileExt())).string();
  auto video = ProbeEntries(output, "-select_streams v:0");
  auto audio = ProbeEntries(output, "-select_streams a:0");
  EXPECT_EQ(video["format_name"], device.container);
  EXPECT_EQ(video["codec_name"], device.video);
  if (*device.videoTag) {
    EXPECT_EQ(video["codec_tag_string"], device.videoTag);
  }
  // For a copy only upper bounds apply: the output may keep the clip's smaller size, lower profile
  // and lower level.
  EXPECT_LE(std::stoi(video["width"]), device.width ? device.width : 320);
  EXPECT_LE(std::stoi(video["height"]), device.height ? device.height : 240);
  if (h264 || std::string(device.video) == "hevc") {
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
  }
  if (*device.videoProfile) {
    EXPECT_LE(H264Rank(video["profile"]), H264Rank(device.videoProfile)) << video["profile"];
    EXPECT_LE(std::stoi(video["level"]), device.level);
  }
  EXPECT_EQ(audio["codec_name"], device.audio);
  // Semicolons around both the list and the value make find match a whole entry: in
  // ";22050;44100;48000;", ";44100;" matches but ";4410;" does not.
  const std::string rates = ";" + profile.GetAudioSampleRateAll() + ";";
  EXPECT_NE(rates.find(";" + audio["sample_rate"] + ";"), std::string::npos) << audio["sample_rate"] << rates;
  EXPECT_LE(std::stoi(audio["channels"]), device.channels);
  if (std::string(device.audio) == "aac") {
    EXPECT_EQ(audio["profile"], "LC");
  }
  if (device.container == std::string(kMp4)) ExpectIndexFirst(output);
  // Removes the whole folder, clip included, where the conversion test removes only its output.
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Devices, ShippedProfilePassThrough, ::testing::ValuesIn(ShippedDevices()), DeviceTestName);

}  // namespace

// The list of video files the program offers to open (data/video-types.txt):
// each type's demuxer is in the FFmpeg libraries, and a file of each type
// that the ffmpeg program can make is opened by that demuxer and by the
// probe, with its picture.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/decode/ff_decoder.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

using testing::MediaLibrariesTest;

struct TVideoTypeLine {
  std::string Extension;
  std::string Demuxer;
};

std::vector<TVideoTypeLine> VideoTypeLines() {
  std::ifstream file(std::string(VASK_SOURCE_DIR) + "/data/video-types.txt");
  std::vector<TVideoTypeLine> lines;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TVideoTypeLine type;
    fields >> type.Extension >> type.Demuxer;
    lines.push_back(type);
  }
  return lines;
}

// Whether the comma-separated names of a demuxer ("mov,mp4,m4a,3gp,...")
// hold AName.
bool NamesHold(const std::string& ANames, const std::string& AName) {
  return ("," + ANames + ",").find("," + AName + ",") != std::string::npos;
}

// What the ffmpeg program needs, beyond its defaults for the extension, to
// write a short clip of each type it can make (H.263 in 3GP takes only its
// own picture sizes; an M4V file is an MPEG-4 file under another name).
const std::map<std::string, std::string>& ClipArguments() {
  static const std::map<std::string, std::string> arguments = {
      {"avi", ""},    {"mpg", ""},  {"mpeg", ""}, {"wmv", ""},  {"asf", ""},
      {"3gp", "-s 176x144"},        {"3g2", "-s 176x144"},      {"mp4", ""},
      {"m4v", "-f mp4"},            {"mkv", ""},  {"mov", ""},  {"vob", ""},
      {"webm", "-deadline realtime"},             {"flv", ""},  {"ogv", ""},
      {"ogg", ""},    {"ts", ""},   {"m2ts", ""}, {"mts", ""},  {"rm", ""},
      {"swf", ""}};
  return arguments;
}

class VideoTypesTest : public MediaLibrariesTest {};

TEST_F(VideoTypesTest, EachTypeHasItsDemuxer) {
  const std::vector<TVideoTypeLine> lines = VideoTypeLines();
  ASSERT_FALSE(lines.empty());
  for (const TVideoTypeLine& type : lines) {
    EXPECT_NE(ff::avformat.av_find_input_format(type.Demuxer.c_str()), nullptr)
        << type.Extension << ": no demuxer " << type.Demuxer;
  }
}

TEST_F(VideoTypesTest, AClipOfEachTypeOpensWithItsDemuxerAndPicture) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg program";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vask-types-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const TVideoTypeLine& type : VideoTypeLines()) {
    const auto arguments = ClipArguments().find(type.Extension);
    if (arguments == ClipArguments().end()) continue;  // a type the ffmpeg program does not write
    SCOPED_TRACE(type.Extension);
    const std::string clip = (folder / ("clip." + type.Extension)).string();
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=d=0.4:s=128x96:r=25 " +
                                arguments->second + " '" + clip + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    AVFormatContext* context = nullptr;
    ASSERT_GE(ff::avformat.avformat_open_input(&context, clip.c_str(), nullptr, nullptr), 0);
    const InputFormatContextPtr owned(context);
    EXPECT_TRUE(NamesHold(context->iformat->name, type.Demuxer)) << "opened by " << context->iformat->name;

    TFFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(clip)) << probe.LastErrMsg();
    EXPECT_EQ(probe.VideoStreamCount(), 1);
    probe.CloseFile();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace media

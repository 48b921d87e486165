// The records a device profile and an input give a task: thousand-suffixed
// numbers, output names, thread shares, the profile's output record, and
// the input's size that a profile of size "auto" gives its outputs (the
// size the picture is displayed at: a stream tagged to be shown a quarter
// turn round gives its width and height swapped).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "encoder/option_text.h"
#include "encoder/profile_output_records.h"
#include "media/decode/ff_decoder.h"
#include "media/loader/ff_loader.h"
#include "platform/exceptions.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder::testing {
namespace {

using ProfileOutputRecordsTest = EncoderTest;

TEST_F(ProfileOutputRecordsTest, SourceFrameSizeIsTheDisplayedSize) {
  const std::string plain = Out("plain.mp4");
  const std::string make = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x180:rate=25 -t 0.2 -c:v libx264 "
                           "-pix_fmt yuv420p -y '" + plain + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  // The ffmpeg program of this release writes its rotate tag as a turn
  // counter-clockwise: the probe reports the clockwise turn that shows it.
  const struct {
    int tag;
    int rotation;
    const char* size;
  } cases[] = {{0, 0, "320x180"}, {90, 270, "180x320"}, {180, 180, "320x180"}, {270, 90, "180x320"}};
  TFFDecoder probe;
  for (const auto& c : cases) {
    const std::string tagged = Out("tagged" + std::to_string(c.tag) + ".mp4");
    const std::string copy = "ffmpeg -nostdin -v error -i '" + plain + "' -c copy -metadata:s:v:0 rotate=" +
                             std::to_string(c.tag) + " -y '" + tagged + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0) << copy;
    ASSERT_TRUE(probe.LoadFile(tagged)) << tagged;
    EXPECT_EQ(probe.GetFirstVideoStreamInfo().Rotation, c.rotation) << c.tag;
    probe.CloseFile();
    EXPECT_EQ(SourceFrameSize(probe, tagged, "auto"), c.size) << c.tag;
    EXPECT_EQ(SourceFrameSize(probe, tagged, "-1"), c.size) << c.tag;
    EXPECT_EQ(SourceFrameSize(probe, tagged, "640x480"), "640x480") << "a size of its own stays";
  }
}

TEST(OutputRecords, KKStrToIntReadsTheThousandSuffix) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"128k", 128000}, {"128K", 128000}, {"44100", 44100}, {"-1", -1}, {"2", 2}, {"0k", 0}};
  for (const auto& c : cases) EXPECT_EQ(KKStrToInt(c.text), c.value) << c.text;
  for (const char* bad : {"", "k", "12x", "1.5k", "3000000k", "auto"}) {
    EXPECT_THROW(KKStrToInt(bad), platform::EConvertError) << bad;
  }
}

TEST(OutputRecords, OutputFileNameTakesTheProfileExtension) {
  const struct {
    const char* folder;
    const char* input;
    const char* name;
  } cases[] = {
      {"/out", "/videos/movie.avi", "/out/movie.3gp"},
      {"/out/", "/videos/movie.avi", "/out/movie.3gp"},     // no doubled separator
      {"/out", "/videos/movie", "/out/movie.3gp"},          // no extension: appended
      {"/out", "/videos/my.holiday.mp4", "/out/my.holiday.3gp"},
      {"/out", "/v.d/movie", "/out/movie.3gp"},             // a point in a folder name is no extension
      {"/out", "movie.avi", "/out/movie.3gp"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputFileName(c.folder, c.input, "3gp"), c.name) << c.input;
}

TEST(OutputRecords, ThreadsShareTheCoresOutAtLeastOneEach) {
  const struct {
    unsigned cores;
    int rows, threads;
  } cases[] = {{2, 1, 2}, {8, 1, 8}, {8, 3, 2}, {2, 4, 1}, {4, 4, 1}, {0, 1, 1}, {16, 5, 3}};
  for (const auto& c : cases) EXPECT_EQ(ThreadsPerTask(c.cores, c.rows), c.threads) << c.cores << "/" << c.rows;
}

TProfileOutputValues Profile(const std::string& audioCodec, const std::string& extOptions) {
  return {"mpeg4", "512k", "25", "auto", audioCodec, "2", "44100", "128k", "mp4", extOptions, "44100"};
}

TEST(OutputRecords, ProfileRecordCarriesValuesAacRuleThreadsAndExtraText) {
  const TOutputOptions options = ProfileOutputOptions(Profile("aac", "movflags=+faststart"), 2);
  EXPECT_EQ(options.VideoCodec, "mpeg4");
  EXPECT_EQ(options.VideoBitrate, 512000);
  EXPECT_EQ(options.FrameRate, "25");
  EXPECT_EQ(options.FrameSize, "auto");
  EXPECT_EQ(options.AudioChannels, 2);
  EXPECT_EQ(options.AudioSampleRate, 44100);
  EXPECT_EQ(options.AudioBitrate, 128000);
  EXPECT_EQ(options.FileExt, "mp4");
  EXPECT_EQ(options.ForceFormat, "");  // the extension chooses the format
  const std::vector<TOptionLine> lines = ParseOptionText(options.ExtOptions);
  const std::vector<TOptionLine> expected = {
      {"strict", "experimental"}, {"threads", "2"}, {"movflags", "+faststart"}};
  EXPECT_EQ(lines, expected);

  // Only the exact text "aac" asks for the experimental encoder.
  for (const char* codec : {"AAC", "libfaac", "mp3"}) {
    const TOutputOptions other = ProfileOutputOptions(Profile(codec, ""), 1);
    EXPECT_EQ(other.ExtOptions, "threads=1") << codec;
  }
  TProfileOutputValues unset = Profile("mp3", "");
  unset.AudioChannels = "-1";
  EXPECT_EQ(ProfileOutputOptions(unset, 1).AudioChannels, -1);
  unset.VideoBitrate = "fast";
  EXPECT_THROW(ProfileOutputOptions(unset, 1), platform::EConvertError);
}

// The profile's frame rate reaches the record as the fraction it stands for,
// which the engine's "r" option takes exactly; a text that is no rate stays
// as it is, for the engine to name.
TEST(OutputRecords, TheFrameRateGoesToTheRecordAsAFraction) {
  for (const auto& [typed, record] : {std::pair{"25", "25"}, {"29.97", "30000/1001"}, {"23.976", "24000/1001"},
                                      {"59.94", "60000/1001"}, {"12.5", "25/2"}, {"60000/2002", "30000/1001"},
                                      {"", ""}, {"fast", "fast"}}) {
    TProfileOutputValues values = Profile("mp3", "");
    values.FrameRate = typed;
    EXPECT_EQ(ProfileOutputOptions(values, 1).FrameRate, record) << typed;
  }
}

TEST(OutputRecords, SourceFrameSizeComesFromTheFirstVideoStream) {
  media::TFFLoader& loader = media::FFLoaderInstance();
  loader.SetLibraryPath("");
  ASSERT_TRUE(loader.Load(media::EncoderLibraries)) << loader.LastErrMsg();
  TFFDecoder probe;
  const struct {
    const char* file;
    const char* profileSize;
    const char* size;
  } cases[] = {
      {"pal-720x576.mpg", "auto", "720x576"},
      {"pal-720x576.mpg", "-1", "720x576"},
      {"odd-321x241.avi", "auto", "321x241"},
      {"pal-720x576.mpg", "320x240", "320x240"},  // a size of its own stays
      {"audio-only.mp3", "auto", "auto"},         // no video stream
      {"text.mkv", "auto", "auto"},               // not a media file
      {"no-such-file.avi", "-1", "-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SourceFrameSize(probe, Fixture(std::string(c.file)), c.profileSize), c.size) << c.file << " " << c.profileSize;
    EXPECT_EQ(probe.FileHandle(), nullptr) << "the probe's file is closed";
  }
}

}  // namespace
}  // namespace encoder::testing

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/decode/ff_decoder.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

using testing::MediaLibrariesTest;
using testing::RecordingLogger;

std::string Fixture(const std::string& AName) { return std::string(VASK_FIXTURES_DIR) + "/" + AName; }

constexpr int64_t kMs = 1000;  // microseconds

class DecodeTest : public MediaLibrariesTest {
 protected:
  void Load(const char* AFile) { ASSERT_TRUE(probe_.LoadFile(Fixture(AFile))) << probe_.LastErrMsg(); }

  // The positions of every picture left to decode, in milliseconds.
  std::vector<int64_t> DecodeAll() {
    std::vector<int64_t> positions;
    while (probe_.Decode()) positions.push_back(probe_.Position() / kMs);
    return positions;
  }

  // Mean brightness of the bitmap's middle pixel (24-bit: blue, green, red).
  int MiddleBrightness() {
    EXPECT_TRUE(probe_.CopyToBitmap()) << probe_.LastErrMsg();
    const platform::Bitmap* bitmap = probe_.GetBitmapPtr();
    if (!bitmap) return -1;
    const uint8_t* pixel = bitmap->ScanLine(bitmap->Height() / 2) + 3 * (bitmap->Width() / 2);
    return (pixel[0] + pixel[1] + pixel[2]) / 3;
  }

  RecordingLogger log_;
  TFFDecoder probe_;
};

TEST_F(DecodeTest, DecodesEveryPictureInOrderUntilTheEnd) {
  const struct {
    const char* file;
    int width, height;
  } kCases[] = {
      {"clip.avi", 320, 240}, {"clip.mp4", 320, 240}, {"clip.mkv", 320, 240}, {"clip.wmv", 320, 240},
      {"clip.rm", 320, 240},  {"pal-720x576.mpg", 720, 576}, {"odd-321x241.avi", 321, 241},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    Load(c.file);
    const std::vector<int64_t> positions = DecodeAll();
    ASSERT_EQ(positions.size(), 50u);
    EXPECT_EQ(positions.front(), 0);  // from the start of the file, whatever its start time
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GT(positions[i], positions[i - 1]) << i;
    EXPECT_NEAR((positions.back() - positions.front()) / 49.0, 40, 1.5);
    EXPECT_TRUE(probe_.Eof());
    EXPECT_FALSE(probe_.Decode());
    EXPECT_EQ(probe_.FrameInfo().Width, c.width);
    EXPECT_EQ(probe_.FrameInfo().Height, c.height);
    ASSERT_TRUE(probe_.CopyToBitmap()) << probe_.LastErrMsg();
    EXPECT_EQ(probe_.GetBitmapPtr()->Width(), c.width);
    EXPECT_EQ(probe_.GetBitmapPtr()->Height(), c.height);
    EXPECT_EQ(probe_.GetBitmapPtr()->BitsPerPixel(), 24);
  }
}

// The sync clip is black but for pictures 13, 31 and 44, which are white.
TEST_F(DecodeTest, BitmapsShowTheDecodedPictures) {
  Load("flash-click.mp4");
  std::vector<int> white;
  for (int n = 0; probe_.Decode(); ++n) {
    EXPECT_EQ(probe_.GetBitmapPtr(), nullptr);  // until the picture is copied
    const int brightness = MiddleBrightness();
    if (brightness > 200) white.push_back(n);
    else EXPECT_LT(brightness, 40) << n;
  }
  EXPECT_EQ(white, (std::vector<int>{13, 31, 44}));
}

TEST_F(DecodeTest, KeyFramesForwardAndBack) {
  Load("clip.avi");  // key frames every 12 pictures
  std::vector<int64_t> keys;
  while (probe_.DecodeNextKeyFrame()) {
    EXPECT_TRUE(probe_.FrameInfo().KeyFrame);
    keys.push_back(probe_.Position() / kMs);
  }
  EXPECT_EQ(keys, (std::vector<int64_t>{0, 520, 1000, 1480, 1960}));

  ASSERT_TRUE(probe_.Seek(0));
  while (probe_.Decode() && probe_.Position() < 1200 * kMs) {
  }
  ASSERT_EQ(probe_.Position(), 1200 * kMs);
  ASSERT_TRUE(probe_.DecodePreviousKeyFrame());
  EXPECT_EQ(probe_.Position(), 1000 * kMs);
  ASSERT_TRUE(probe_.DecodePreviousKeyFrame());
  EXPECT_EQ(probe_.Position(), 520 * kMs);
  ASSERT_TRUE(probe_.DecodePreviousKeyFrame());
  EXPECT_EQ(probe_.Position(), 0);
  EXPECT_FALSE(probe_.DecodePreviousKeyFrame());  // nothing before the first
  EXPECT_EQ(probe_.Position(), 0);
  EXPECT_TRUE(probe_.CopyToBitmap());
  ASSERT_TRUE(probe_.Decode());  // the picture after the first, as before the attempt
  EXPECT_EQ(probe_.Position(), 80 * kMs);
}

// One step back from the picture after a flash shows the flash again, and
// the step forward returns to where it was. The clip has a single key frame,
// so the step back decodes from the start.
TEST_F(DecodeTest, StepBackOnePicture) {
  Load("flash-click.mp4");
  for (int n = 0; n <= 14; ++n) ASSERT_TRUE(probe_.Decode());
  EXPECT_EQ(probe_.Position(), 560 * kMs);
  EXPECT_LT(MiddleBrightness(), 40);

  ASSERT_TRUE(probe_.DecodePreviousFrame());
  EXPECT_EQ(probe_.Position(), 520 * kMs);
  EXPECT_GT(MiddleBrightness(), 200);
  ASSERT_TRUE(probe_.DecodePreviousFrame());
  EXPECT_EQ(probe_.Position(), 480 * kMs);

  ASSERT_TRUE(probe_.Decode());
  EXPECT_EQ(probe_.Position(), 520 * kMs);
  ASSERT_TRUE(probe_.Decode());
  EXPECT_EQ(probe_.Position(), 560 * kMs);
  ASSERT_TRUE(probe_.Decode());
  EXPECT_EQ(probe_.Position(), 600 * kMs);
}

TEST_F(DecodeTest, SeekMovesToTheKeyFrameAtOrBefore) {
  const struct {
    const char* file;
    int64_t seekMs;
    int64_t fromMs, toMs;  // where the next picture may lie
  } kCases[] = {
      {"clip.avi", 1200, 1000, 1000}, {"clip.avi", 1000, 1000, 1000}, {"clip.avi", 0, 0, 0},
      {"clip.avi", 1960, 1960, 1960}, {"flash-click.mp4", 1240, 0, 0}, {"clip.mov", 1000, 960, 960},
      // A file that starts at 46 ms, whose demuxer finds the key frame by its index.
      {"clip.wmv", 1000, 480, 960},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.seekMs));
    Load(c.file);
    ASSERT_TRUE(probe_.Decode());
    ASSERT_TRUE(probe_.Seek(c.seekMs * kMs)) << probe_.LastErrMsg();
    ASSERT_TRUE(probe_.Decode());
    EXPECT_TRUE(probe_.FrameInfo().KeyFrame);
    EXPECT_GE(probe_.Position() / kMs, c.fromMs);
    EXPECT_LE(probe_.Position() / kMs, c.toMs);
  }
  // Nothing to seek to past the end: the reason names the file.
  Load("clip.avi");
  EXPECT_FALSE(probe_.Seek(5000 * kMs, 0));
  EXPECT_EQ(probe_.LastErrMsg().rfind(Fixture("clip.avi") + ": seek: ", 0), 0u) << probe_.LastErrMsg();
}

// Sound of channel 0 (16-bit interleaved): its pitch from the zero crossings
// of its middle second.
double PitchOfFirstChannel(const std::vector<uint8_t>& AWave, int AChannels, int ARate) {
  std::vector<int16_t> samples(AWave.size() / 2);
  std::memcpy(samples.data(), AWave.data(), samples.size() * 2);
  int crossings = 0;
  const size_t from = static_cast<size_t>(ARate) / 2 * AChannels;
  const size_t to = std::min(samples.size(), from + static_cast<size_t>(ARate) * AChannels);
  for (size_t i = from + AChannels; i < to; i += AChannels) {
    if ((samples[i - AChannels] < 0) != (samples[i] < 0)) ++crossings;
  }
  return crossings / 2.0 * ARate * AChannels / static_cast<double>(to - from);
}

TEST_F(DecodeTest, ReadAudioConvertsToTheDesiredShape) {
  const struct {
    const char* file;
    int channels, rate;
    bool pureFirstChannel;  // the first channel carries only the 440 Hz tone
  } kCases[] = {
      {"clip.avi", 2, 44100, true},       {"clip.avi", 2, 22050, true},        {"clip.mkv", 1, 44100, false},
      {"clip.3gp", 2, 48000, true},       {"audio-only.mp3", 2, 8000, true},   {"surround-5.1.mp4", 2, 44100, false},
      {"pcm-u8.avi", 2, 44100, true},     {"clip.rm", 1, 16000, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.rate));
    Load(c.file);
    probe_.SetDesireAudioChannels(c.channels);
    probe_.SetDesireAudioSampleRate(c.rate);
    std::vector<uint8_t> wave;
    uint8_t chunk[4000];
    for (int read; (read = probe_.ReadAudio(chunk, sizeof chunk)) > 0;) {
      wave.insert(wave.end(), chunk, chunk + read);
      if (read < static_cast<int>(sizeof chunk)) EXPECT_TRUE(probe_.Eof());
    }
    EXPECT_EQ(probe_.ReadAudio(chunk, sizeof chunk), 0);
    EXPECT_EQ(probe_.WaveInfo().Channels, c.channels);
    EXPECT_EQ(probe_.WaveInfo().SampleRate, c.rate);
    EXPECT_EQ(probe_.WaveInfo().SampleFormat, AV_SAMPLE_FMT_S16);
    const double seconds = wave.size() / (2.0 * c.channels * c.rate);
    EXPECT_NEAR(seconds, 2.0, 0.1);
    if (c.pureFirstChannel) EXPECT_NEAR(PitchOfFirstChannel(wave, c.channels, c.rate), 440, 440 * 0.03);
  }
}

// Pictures and sound read in turn each get all of theirs.
TEST_F(DecodeTest, PicturesAndSoundMayBeReadInTurn) {
  Load("clip.avi");
  uint8_t chunk[1764];  // 10 ms of the default sound
  int pictures = 0;
  int64_t bytes = 0;
  for (bool more = true; more;) {
    more = false;
    if (probe_.Decode()) {
      ++pictures;
      more = true;
    }
    for (int i = 0; i < 4; ++i) {
      const int read = probe_.ReadAudio(chunk, sizeof chunk);
      if (read > 0) more = true;
      bytes += std::max(read, 0);
    }
  }
  EXPECT_EQ(pictures, 50);
  EXPECT_NEAR(bytes / (4.0 * 44100), 2.0, 0.1);
}

TEST_F(DecodeTest, DecodingWithoutSuchAStreamFailsWithItsMessage) {
  EXPECT_FALSE(probe_.Decode());
  EXPECT_EQ(probe_.LastErrMsg(), "file not loaded.");
  Load("audio-only.mp3");
  EXPECT_FALSE(probe_.Decode());
  EXPECT_EQ(probe_.LastErrMsg(), "no video stream.");
  EXPECT_FALSE(probe_.Decode(0));
  EXPECT_EQ(probe_.LastErrMsg(), "stream #0 is not video stream.");
  EXPECT_FALSE(probe_.CopyToBitmap());
  EXPECT_EQ(probe_.GetBitmapPtr(), nullptr);
  Load("video-only.mp4");
  uint8_t chunk[16];
  EXPECT_EQ(probe_.ReadAudio(chunk, sizeof chunk), -1);
  EXPECT_EQ(probe_.LastErrMsg(), "no audio stream.");
  EXPECT_EQ(probe_.DecodeAudio(3), -1);
  EXPECT_EQ(probe_.LastErrMsg(), "stream index #3 is invalid.");
}

}  // namespace
}  // namespace media

// The damage an input carries, as the end of its task reports it: a
// transport stream with spots of noise (broken/noise-spots.ts) converted
// has pictures repaired, on one decoding thread or several; copied, its
// corrupt packets are counted as copied; an MP4 with noise, whose demuxer
// flags nothing, has the pictures its decoder concealed or rejected
// counted; intact clips report nothing, converted or copied.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/engine/generated_media.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;
using testing::WaitUntil;

const char* const kDamaged = "broken/noise-spots.ts";

class DamageCountTest : public EncoderTest {
 protected:
  // Converts AInput (decoding on AThreads threads) into AOutput, each
  // stream with its codec or "copy"; the task's end.
  TTerminateInfo Convert(const std::string& AInput, const std::string& AOutput, const std::string& AVideo,
                         const std::string& AAudio, int AThreads = 1) {
    TCustomEncoder encoder;
    TTerminateInfo taskEnd;
    bool runEnded = false;
    encoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) {
      if (AInfo.TaskIndex == 0) taskEnd = AInfo;
      runEnded = runEnded || AInfo.TaskIndex == -1;
    };
    const int index = encoder.AddTask(AInput, "threads=" + std::to_string(AThreads));
    EXPECT_EQ(index, 0) << encoder.LastErrMsg();
    TOutputOptions options;
    options.VideoCodec = AVideo;
    options.AudioCodec = AAudio;
    EXPECT_TRUE(encoder.SetOutputFile(index, Out(AOutput), &options)) << encoder.LastErrMsg();
    encoder.Start(1);
    EXPECT_TRUE(WaitUntil([&] { return runEnded; }, 90)) << "the run did not end";
    EXPECT_TRUE(taskEnd.Finished) << AInput << ": " << taskEnd.ExceptionMsg;
    return taskEnd;
  }
};

TEST_F(DamageCountTest, AConvertedDamagedStreamHasItsPicturesRepaired) {
  // Decoding on several threads hands pictures out before their
  // concealment marks them: the damaged packets still count.
  for (const int threads : {1, 2}) {
    SCOPED_TRACE("decoding threads: " + std::to_string(threads));
    const TDamage damage =
        Convert(Fixture(kDamaged), "converted" + std::to_string(threads) + ".avi", "mpeg4", "mp2", threads).Damage;
    EXPECT_GT(damage.RepairedPictures, 0);
    EXPECT_GE(damage.RepairedPictures, damage.CorruptPackets) << "every damaged picture packet was repaired";
    EXPECT_GT(damage.CorruptPackets, 0);
    EXPECT_EQ(damage.CopiedCorruptPackets, 0);
    EXPECT_FALSE(damage.Copied());
  }
}

TEST_F(DamageCountTest, ACopiedDamagedStreamHasItsCorruptPacketsCounted) {
  const struct {
    const char* name;
    const char* output;
    const char* audio;
  } cases[] = {
      {"both copied", "copied.ts", "copy"},
      {"pictures copied, sound converted", "copied.mkv", "libvorbis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TDamage damage = Convert(Fixture(kDamaged), c.output, "copy", c.audio).Damage;
    EXPECT_GT(damage.CopiedCorruptPackets, 0);
    EXPECT_TRUE(damage.Copied());
    EXPECT_EQ(damage.CorruptPackets, damage.CopiedCorruptPackets) << "only the picture packets are damaged";
    EXPECT_EQ(damage.RepairedPictures, 0) << "nothing decoded the pictures";
  }
}

// MP4 has no continuity counters: only the decoder sees the damage.
TEST_F(DamageCountTest, PicturesTheDecoderRepairsCountWithoutCorruptPackets) {
  const std::string damaged = Out("noise.mp4");
  std::filesystem::copy_file(Fixture("clip.mp4"), damaged);
  {
    std::fstream file(damaged, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(damaged) * 2 / 5));
    std::mt19937 noise(1005);
    for (int i = 0; i < 800; ++i) file.put(static_cast<char>(noise() & 0xff));
    ASSERT_TRUE(file.good());
  }
  const TDamage damage = Convert(damaged, "converted.avi", "mpeg4", "mp2").Damage;
  EXPECT_GT(damage.RepairedPictures, 0);
  EXPECT_EQ(damage.CorruptPackets, 0);
}

TEST_F(DamageCountTest, IntactClipsReportNoDamage) {
  // A transport stream made like the damaged one, without the noise.
  const std::string intactTs = engine::testing::GeneratedMedia(
      "intact-h264.ts",
      "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=sample_rate=8000:duration=2 "
      "-c:v libx264 -preset veryfast -profile:v main -b:v 200k -pix_fmt yuv420p -c:a aac -b:a 16k -f mpegts");
  const struct {
    std::string input;
    const char* copyTo;  // a container that takes both streams as they are
  } cases[] = {
      {Fixture("clip.mp4"), ".mkv"},
      {Fixture("clip.mpg"), ".mpg"},
      {Fixture("clip.mkv"), ".mkv"},
      {intactTs, ".ts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string name = std::to_string(&c - cases);
    for (const bool copy : {false, true}) {
      const TDamage damage = copy ? Convert(c.input, "copied" + name + c.copyTo, "copy", "copy").Damage
                                  : Convert(c.input, "converted" + name + ".avi", "mpeg4", "mp2", 2).Damage;
      EXPECT_FALSE(damage.Any()) << (copy ? "copied: " : "converted: ") << damage.RepairedPictures << " pictures, "
                                 << damage.CorruptPackets << " packets";
      EXPECT_FALSE(damage.Copied());
    }
  }
}

}  // namespace
}  // namespace encoder

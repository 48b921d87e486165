// Streams that the device already plays go through the command-line host
// unchanged: the copied pictures decode to exactly the input's, sound stays
// with the picture (from MPEG-TS start offsets too), a clip that breaks one
// limit of the device has only that stream converted, and --no-copy or a
// --set value has the stream converted.

#include <filesystem>
#include <string>

#include "tests/cli/cli_test_support.h"
#include "tests/engine/generated_media.h"
#include "tests/engine/stream_probe.h"
#include "tests/engine/sync_events.h"
#include "tests/media/media_libraries.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAndroid = "15-android-phone.pf";
constexpr const char* kIphone = "14-apple-iphone.pf";
constexpr const char* kPsp = "05-sony-psp.pf";

// Half a second of moving pictures with a tone, made by the ffmpeg program
// with the video and audio arguments given.
std::string Clip(const std::string& AName, const std::string& ASize, const std::string& ARate,
                 const std::string& AVideo, const std::string& AAudio, const std::string& APicture = "") {
  return GeneratedMedia("copy-" + AName, "-f lavfi -i testsrc2=size=" + ASize + ":rate=" + ARate + APicture +
                                             " -f lavfi -i sine=frequency=440:sample_rate=48000 -t 0.5 " + AVideo +
                                             " " + AAudio);
}

std::string H264(const std::string& AProfile, const std::string& ALevel, const std::string& ARate = "800k",
                 const std::string& AFormat = "yuv420p") {
  return "-c:v libx264 -preset veryfast -profile:v " + AProfile + " -level " + ALevel + " -b:v " + ARate +
         " -pix_fmt " + AFormat;
}

std::string Aac(int ARate, int AChannels = 2) {
  return "-c:a aac -b:a 128k -ar " + std::to_string(ARate) + " -ac " + std::to_string(AChannels);
}

// The MD5 of the decoded stream AKind ("v" or "a") of a file, as the ffmpeg program gives it.
std::string DecodedMd5(const std::string& APath, const char* AKind) {
  return RunCommand("ffmpeg -nostdin -v error -i '" + APath + "' -map 0:" + AKind + " -f md5 - 2>&1").output;
}

class CliPassThroughTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    media::TFFLoader& loader = media::FFLoaderInstance();
    loader.SetLibraryPath("");
    ASSERT_TRUE(loader.Load(media::EncoderLibraries)) << loader.LastErrMsg();
  }

  // Converts AInput for AProfile into the folder AFolder; the result line.
  std::string Convert(const std::string& AProfile, const std::string& AInput, const std::string& AFolder,
                      const std::string& AMore = "") {
    const TCommandResult run = Run("-q -p " + AProfile + " -o " + Out(AFolder) + " " + AMore + " " + Quoted(AInput));
    EXPECT_EQ(run.status, 0) << run.output << errors_;
    return run.output;
  }
  std::string Output(const std::string& AFolder, const std::string& AInput) const {
    return folder_.File(AFolder + "/" + fs::path(AInput).stem().string() + ".mp4");
  }
};

TEST_F(CliPassThroughTest, AClipThatFitsTheDeviceIsCopiedUnchanged) {
  const struct {
    const char* profile;
    std::string input;
  } cases[] = {
      {kAndroid, Clip("android.mp4", "640x360", "30", H264("main", "3.1"), Aac(44100))},
      {kIphone, Clip("iphone.mp4", "960x540", "25", H264("main", "3.1"), Aac(48000))},
      {kPsp, Clip("psp.mp4", "480x272", "30", H264("main", "2.1", "500k"), Aac(48000))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string line = Convert(c.profile, c.input, c.profile);
    EXPECT_NE(line.find("; video copied, audio copied)"), std::string::npos) << line;
    const std::string output = Output(c.profile, c.input);
    EXPECT_EQ(DecodedMd5(output, "v"), DecodedMd5(c.input, "v"));
    EXPECT_EQ(DecodedMd5(output, "a"), DecodedMd5(c.input, "a"));
    const auto streams = ProbeStreams(output);
    const TStreamProbe* video = StreamOfKind(streams, "video");
    const TStreamProbe* audio = StreamOfKind(streams, "audio");
    ASSERT_TRUE(video && audio);
    EXPECT_NEAR(video->Duration(), 0.5, 0.05);
    EXPECT_NEAR(audio->Duration(), 0.5, 0.05);
  }
}

// A copied picture cannot be turned: it keeps its rotation tag and players
// turn it. It fits the box as it is shown (360x640 in 1280x720).
TEST_F(CliPassThroughTest, ACopiedPictureKeepsItsRotationTag) {
  const std::string landscape = Clip("landscape.mp4", "640x360", "30", H264("main", "3.1"), Aac(44100));
  const std::string turned = GeneratedMedia("copy-turned.mp4", "-i '" + landscape + "' -c copy -metadata:s:v:0 rotate=90");
  const TCommandResult plan = Run("-p " + std::string(kAndroid) + " -o " + Out("plan") + " --dry-run " + Quoted(turned));
  EXPECT_NE(plan.output.find("picture: 360x640 portrait (turned 270°), 30 fps, copied\n"), std::string::npos)
      << plan.output;
  const std::string line = Convert(kAndroid, turned, "turned");
  EXPECT_NE(line.find("; video copied, audio copied)"), std::string::npos) << line;
  const std::string rotation = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation "
                                          "-of csv=p=0 '" + Output("turned", turned) + "'").output;
  EXPECT_EQ(rotation, RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation "
                                 "-of csv=p=0 '" + turned + "'").output);
  EXPECT_NE(rotation, "");
}

// HEVC is written to MP4 under the tag players ask for, whatever the input's.
TEST_F(CliPassThroughTest, CopiedHevcIsTaggedHvc1) {
  const std::string input =
      Clip("hevc.mp4", "640x360", "30", "-c:v libx265 -preset ultrafast -x265-params log-level=error -b:v 800k "
                                        "-pix_fmt yuv420p -tag:v hev1", Aac(48000));
  const std::string line = Convert("12-recent-phone-hevc.pf", input, "hevc");
  EXPECT_NE(line.find("; video copied, audio copied)"), std::string::npos) << line;
  const std::string output = Output("hevc", input);
  EXPECT_EQ(RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=codec_tag_string -of csv=p=0 '" +
                       output + "'").output,
            "hvc1\n");
  EXPECT_EQ(DecodedMd5(output, "v"), DecodedMd5(input, "v"));
}

// Each clip breaks one limit of the device: that stream is converted to
// what the device takes and the other one is copied.
TEST_F(CliPassThroughTest, AStreamThatBreaksOneLimitIsConvertedAndTheOtherCopied) {
  const std::string fitVideo = H264("main", "3.1");
  const std::string fitAudio = Aac(44100);
  const struct {
    const char* name;
    const char* profile;
    std::string input;
    const char* way;  // the dry run's line for the converted stream
  } cases[] = {
      {"level 4.2", kAndroid, Clip("level42.mp4", "640x360", "30", H264("main", "4.2"), fitAudio),
       "video converted: level 4.2 above 3.1"},
      {"1080p for a 720p box", kAndroid, Clip("1080p.mp4", "1920x1080", "30", H264("main", "3.1"), fitAudio),
       "video converted: size 1920x1080 outside 1280x720"},
      {"60 fps", kAndroid, Clip("60fps.mp4", "640x360", "60", fitVideo, fitAudio),
       "video converted: 60 fps above 30"},
      {"High for a Main device", kAndroid, Clip("high.mp4", "640x360", "30", H264("high", "3.1"), fitAudio),
       "video converted: profile High above Main"},
      {"10-bit", kAndroid,
       Clip("10bit.mp4", "640x360", "30", H264("high10", "3.1", "800k", "yuv420p10le"), fitAudio),
       "video converted: profile High 10 above Main"},
      {"3 x the bit rate", kAndroid,
       Clip("6mbit.mp4", "640x360", "30", H264("main", "3.1", "6000k") + " -maxrate 6000k -bufsize 2000k", fitAudio,
            ",noise=alls=80:allf=t"),
       "video converted: bit rate "},
      {"AC-3", kAndroid, Clip("ac3.mp4", "640x360", "30", fitVideo, "-c:a ac3 -ac 2"),
       "audio converted: codec ac3, not aac"},
      {"5.1", kAndroid, Clip("51.mp4", "640x360", "30", fitVideo, Aac(48000, 6)),
       "audio converted: 6 channels above 2"},
      {"44.1 kHz where 48 kHz is the only rate", kPsp,
       Clip("psp441.mp4", "480x272", "30", H264("main", "2.1", "500k"), fitAudio),
       "audio converted: 44100 Hz, not 48000 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommandResult plan = Run("-p " + std::string(c.profile) + " -o " + Out("plan") + " --dry-run " +
                                    Quoted(c.input));
    EXPECT_NE(plan.output.find(std::string("\n") + c.way), std::string::npos) << plan.output;
    const bool videoConverted = std::string(c.way).starts_with("video");
    const std::string line = Convert(c.profile, c.input, c.name);
    EXPECT_NE(line.find(videoConverted ? "video converted, audio copied)" : "video copied, audio converted)"),
              std::string::npos)
        << line;
    const std::string output = Output(c.name, c.input);
    const auto streams = ProbeStreams(output);
    const TStreamProbe* video = StreamOfKind(streams, "video");
    const TStreamProbe* audio = StreamOfKind(streams, "audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->kind, "video:h264");
    EXPECT_EQ(audio->kind, "audio:aac");
    EXPECT_LE(video->width, 1280);
    EXPECT_LE(video->FrameRate(), 30.5);
    EXPECT_LE(audio->channels, 2);
    // The copied stream decodes as the input's does.
    const char* copied = videoConverted ? "a" : "v";
    EXPECT_EQ(DecodedMd5(output, copied), DecodedMd5(c.input, copied));
  }
}

// MPEG-TS holds AAC with ADTS headers and H.264 in Annex B form and starts
// its clock far from zero; copied into MP4 both play to the end, and a
// flash is still shown when its click sounds, with the sound copied or
// converted.
TEST_F(CliPassThroughTest, CopiesFromMpegTsPlayAndStayInSync) {
  const std::string sync = Fixture("flash-click.mp4");
  const std::string mainVideo = "-map 0 -c:v libx264 -preset veryfast -profile:v main -level 3.0 -b:v 200k";
  const struct {
    const char* name;
    std::string input;
    const char* ways;
  } cases[] = {
      {"ts, both copied", GeneratedMedia("copy-sync.ts", "-i '" + sync + "' " + mainVideo + " -c:a copy -f mpegts"),
       "video copied, audio copied)"},
      {"ts, mp2 sound", GeneratedMedia("copy-sync-mp2.ts", "-i '" + sync + "' " + mainVideo + " -c:a mp2 -f mpegts"),
       "video copied, audio converted)"},
      {"mp4, ac3 sound", GeneratedMedia("copy-sync-ac3.mp4", "-i '" + sync + "' " + mainVideo + " -c:a ac3"),
       "video copied, audio converted)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = fs::path(c.input).extension().string().substr(1) + std::to_string(&c - cases);
    const std::string line = Convert(kAndroid, c.input, folder);
    EXPECT_NE(line.find(c.ways), std::string::npos) << line;
    const std::string output = Output(folder, c.input);
    const TCommandResult probe = RunCommand("ffprobe -v error -show_format '" + output + "' 2>&1 >/dev/null");
    EXPECT_EQ(probe.output, "");
    const TCommandResult play = RunCommand("ffmpeg -nostdin -v error -i '" + output + "' -f null - 2>&1");
    EXPECT_EQ(play.output, "");
    EXPECT_EQ(DecodedMd5(output, "v"), DecodedMd5(c.input, "v"));
    ExpectInSync(FindEvents(output));
  }
}

TEST_F(CliPassThroughTest, NoCopyAndSetValuesHaveTheStreamConverted) {
  const std::string input = Clip("android.mp4", "640x360", "30", H264("main", "3.1"), Aac(44100));
  const struct {
    const char* more;
    const char* video;
    const char* audio;
  } cases[] = {
      {"", "video copied\n", "audio copied\n"},
      {"--no-copy", "video converted: pass-through is off\n", "audio converted: pass-through is off\n"},
      {"--set vbitrate=1500k", "video converted: video values set for this run\n", "audio copied\n"},
      {"--set size=640x360", "video converted: video values set for this run\n", "audio copied\n"},
      {"--set samplerate=48000", "video copied\n", "audio converted: sound values set for this run\n"},
      // The profile's own values, written otherwise, change nothing.
      {"--set vbitrate=2000000 --set channels=2", "video copied\n", "audio copied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.more);
    const TCommandResult plan =
        Run("-p " + std::string(kAndroid) + " -o " + Out("plan") + " --dry-run " + c.more + " " + Quoted(input));
    ASSERT_EQ(plan.status, 0) << errors_;
    EXPECT_NE(plan.output.find(c.video), std::string::npos) << plan.output;
    EXPECT_NE(plan.output.find(c.audio), std::string::npos) << plan.output;
  }
  const std::string line = Convert(kAndroid, input, "nocopy", "--no-copy");
  EXPECT_EQ(line.find("copied"), std::string::npos) << line;
  EXPECT_NE(DecodedMd5(Output("nocopy", input), "v"), DecodedMd5(input, "v"));
}

}  // namespace
}  // namespace engine::testing

// Bitmap subtitles burned into the picture (TOutputOptions::BurnIn naming a
// DVD subtitle stream): a black clip whose white block shown 0.5–1.0 s must
// appear at its place, scaled with the picture, on exactly the frames of its
// interval (one frame either way), through a cut start and a frame rate
// change, from the film or from a file beside it; a packet of garbage stops
// the drawing with a note while the film converts to its end. The DVD subtitles are made here by the library's own
// encoder from bitmaps, then put beside the film's pictures by ffmpeg.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "encoder/ff_encoder.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder::testing {
namespace {

using media::ff::avcodec;
using media::ff::avformat;
using media::ff::avutil;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Where the block stands on the film's 320x240 canvas.
struct TBox {
  int left, top, right, bottom;  // right and bottom outside
};
constexpr TBox kBlock{60, 160, 260, 200};

// One subtitle of the generated stream, in milliseconds; a garbage packet
// in place of a subtitle when AGarbage.
struct TDvdCue {
  int64_t from;
  int64_t to;
  bool garbage = false;
};

std::string Quoted(const std::string& APath) {
  std::string quoted = "'";
  for (char c : APath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A subtitle of one bitmap rectangle, kBlock, in white (palette colour 1)
// on transparent black (colour 0).
media::SubtitlePtr BlockSubtitle(int64_t ALength) {
  media::SubtitlePtr subtitle = media::MakeSubtitle();
  subtitle->end_display_time = static_cast<uint32_t>(ALength);
  subtitle->rects = static_cast<AVSubtitleRect**>(avutil.av_mallocz(sizeof(AVSubtitleRect*)));
  subtitle->rects[0] = static_cast<AVSubtitleRect*>(avutil.av_mallocz(sizeof(AVSubtitleRect)));
  subtitle->num_rects = 1;
  AVSubtitleRect& rect = *subtitle->rects[0];
  rect.type = SUBTITLE_BITMAP;
  rect.x = kBlock.left;
  rect.y = kBlock.top;
  rect.w = kBlock.right - kBlock.left;
  rect.h = kBlock.bottom - kBlock.top;
  rect.nb_colors = 4;
  rect.linesize[0] = rect.w;
  rect.data[0] = static_cast<uint8_t*>(avutil.av_malloc(static_cast<size_t>(rect.w * rect.h)));
  std::memset(rect.data[0], 1, static_cast<size_t>(rect.w * rect.h));
  rect.data[1] = static_cast<uint8_t*>(avutil.av_mallocz(AVPALETTE_SIZE));
  reinterpret_cast<uint32_t*>(rect.data[1])[1] = 0xFFFFFFFF;
  return subtitle;
}

// The packet of ACue: the encoder's, or bytes that tell their own length
// (a whole DVD subtitle to a reader) and hold nothing a decoder can use.
bool CuePacket(AVCodecContext& AEncoder, const TDvdCue& ACue, AVPacket& APacket) {
  std::vector<uint8_t> bytes(64);
  if (ACue.garbage) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    bytes[0] = 0;
    bytes[1] = static_cast<uint8_t>(bytes.size());
  } else {
    bytes.resize(65536);
    const int size = avcodec.avcodec_encode_subtitle(&AEncoder, bytes.data(), static_cast<int>(bytes.size()),
                                                     BlockSubtitle(ACue.to - ACue.from).get());
    if (size <= 0) return false;
    bytes.resize(static_cast<size_t>(size));
  }
  if (avcodec.av_new_packet(&APacket, static_cast<int>(bytes.size())) < 0) return false;
  std::memcpy(APacket.data, bytes.data(), bytes.size());
  APacket.pts = APacket.dts = ACue.from;
  APacket.duration = ACue.to - ACue.from;
  return true;
}

// A Matroska file of one DVD subtitle stream (320x240 canvas) holding ACues.
bool WriteDvdSubtitles(const std::string& APath, const std::vector<TDvdCue>& ACues) {
  const AVCodec* codec = avcodec.avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
  media::CodecContextPtr encoder(avcodec.avcodec_alloc_context3(codec));
  if (!codec || !encoder) return false;
  encoder->width = kWidth;
  encoder->height = kHeight;
  encoder->time_base = {1, 1000};
  if (avcodec.avcodec_open2(encoder.get(), codec, nullptr) < 0) return false;
  AVFormatContext* context = nullptr;
  if (avformat.avformat_alloc_output_context2(&context, nullptr, "matroska", APath.c_str()) < 0) return false;
  media::OutputFormatContextPtr output(context);
  AVStream* stream = avformat.avformat_new_stream(context, nullptr);
  if (!stream || avcodec.avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0) return false;
  stream->time_base = {1, 1000};
  if (avformat.avio_open2(&context->pb, APath.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr) < 0) return false;
  if (avformat.avformat_write_header(context, nullptr) < 0) return false;
  for (const TDvdCue& cue : ACues) {
    media::PacketPtr packet = media::MakePacket();
    if (!packet || !CuePacket(*encoder, cue, *packet)) return false;
    packet->time_base = stream->time_base;
    if (avformat.av_interleaved_write_frame(context, packet.get()) < 0) return false;
  }
  return avformat.av_write_trailer(context) >= 0;
}

// What one frame shows: its bright pixels (luma above 160) and their box.
struct TBright {
  int count = 0;
  TBox box{1 << 20, 1 << 20, -1, -1};
};

std::vector<TBright> BrightPerFrame(const std::string& APath, int AWidth, int AHeight) {
  const std::string command = "ffmpeg -nostdin -v error -i " + Quoted(APath) + " -f rawvideo -pix_fmt gray -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<TBright> frames;
  std::vector<unsigned char> frame(static_cast<size_t>(AWidth) * AHeight);
  while (pipe && fread(frame.data(), 1, frame.size(), pipe.get()) == frame.size()) {
    TBright bright;
    for (int y = 0; y < AHeight; ++y) {
      for (int x = 0; x < AWidth; ++x) {
        if (frame[static_cast<size_t>(y * AWidth + x)] <= 160) continue;
        ++bright.count;
        bright.box = {std::min(bright.box.left, x), std::min(bright.box.top, y), std::max(bright.box.right, x + 1),
                      std::max(bright.box.bottom, y + 1)};
      }
    }
    frames.push_back(bright);
  }
  return frames;
}

struct TBitmapCase {
  const char* name;
  int64_t timeStart = AV_NOPTS_VALUE;
  const char* frameRate = "";
  const char* frameSize = "";
  double fps = 25;    // of the output
  double from = 0.5;  // the block in the output's time
  double to = 1.0;
  int width = kWidth;  // of the output
  int height = kHeight;
};

void PrintTo(const TBitmapCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class BitmapBurnInTest : public EncoderTest {
 protected:
  // A 2-second black clip (MPEG-4 Part 2, 25 fps) with a DVD subtitle
  // stream of ACues as its stream 1.
  std::string Film(const std::vector<TDvdCue>& ACues) {
    const std::string subtitles = Out("dvd.mkv");
    EXPECT_TRUE(WriteDvdSubtitles(subtitles, ACues));
    const std::string film = Out("film.mkv");
    const std::string command = "ffmpeg -nostdin -v error -f lavfi -i color=black:s=320x240:r=25:d=2 -i " +
                                Quoted(subtitles) + " -map 0:v -map 1 -c:v mpeg4 -q:v 2 -c:s copy -y " + Quoted(film);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return film;
  }
  TOutputOptions Output() {
    TOutputOptions options;
    InitOutputOptions(options);
    options.VideoCodec = "mpeg4";
    options.VideoBitrate = 2000000;
    options.DisableSubtitle = true;
    options.BurnIn = {AVMEDIA_TYPE_SUBTITLE, 0, 1, "", ""};
    return options;
  }
  // AFilm (with ASide as its second input when given) converted into
  // AOutputName with AOutput; the task's end.
  TTerminateInfo Convert(const std::string& AFilm, const TOutputOptions& AOutput, const std::string& AOutputName,
                         const std::string& ASide = "") {
    TCustomEncoder encoder;
    std::vector<TInputOptions> side(ASide.empty() ? 0 : 1);
    if (!ASide.empty()) side[0].FileName = ASide;
    EXPECT_EQ(encoder.AddTaskOpenedAtStart(AFilm, TInputOptions{}, AOutputName, AOutput, side), 0)
        << encoder.LastErrMsg();
    return testing::RunToEnd(encoder);
  }
  // Every frame of AFrames within [AFrom + 1 frame, ATo - 1 frame] shows
  // ABox (a pixel either way); none outside [AFrom - 1 frame, ATo + 1
  // frame] shows anything.
  static void ExpectBlock(const std::vector<TBright>& AFrames, double AFps, double AFrom, double ATo, TBox ABox) {
    ASSERT_GT(AFrames.size(), static_cast<size_t>(AFps * 1.2)) << "the clip is there";
    const double frame = 1.0 / AFps;
    const double slack = frame / 10;
    const int area = (ABox.right - ABox.left) * (ABox.bottom - ABox.top);
    for (size_t i = 0; i < AFrames.size(); ++i) {
      const double time = static_cast<double>(i) * frame;
      const TBright& bright = AFrames[i];
      if (time >= AFrom + frame - slack && time <= ATo - frame + slack) {
        EXPECT_GT(bright.count, area * 9 / 10) << "frame " << i << " at " << time << " s shows the block";
        EXPECT_NEAR(bright.box.left, ABox.left, 1) << "frame " << i;
        EXPECT_NEAR(bright.box.top, ABox.top, 1) << "frame " << i;
        EXPECT_NEAR(bright.box.right, ABox.right, 1) << "frame " << i;
        EXPECT_NEAR(bright.box.bottom, ABox.bottom, 1) << "frame " << i;
      } else if (time <= AFrom - frame + slack || time >= ATo + frame - slack) {
        EXPECT_EQ(bright.count, 0) << "frame " << i << " at " << time << " s shows nothing";
      }
    }
  }
};

class BitmapBurnInCaseTest : public BitmapBurnInTest, public ::testing::WithParamInterface<TBitmapCase> {};

TEST_P(BitmapBurnInCaseTest, TheBlockShowsInPlaceOnTheFramesOfItsInterval) {
  const TBitmapCase& c = GetParam();
  const std::string film = Film({{500, 1000}});
  TOutputOptions output = Output();
  output.TimeStart = c.timeStart;
  output.FrameRate = c.frameRate;
  output.FrameSize = c.frameSize;
  const std::string out = Out("out.mp4");
  const TTerminateInfo end = Convert(film, output, out);
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  EXPECT_TRUE(end.TrackNotes.empty()) << end.TrackNotes[0];
  const double scaleX = static_cast<double>(c.width) / kWidth;
  const double scaleY = static_cast<double>(c.height) / kHeight;
  const TBox box{static_cast<int>(kBlock.left * scaleX), static_cast<int>(kBlock.top * scaleY),
                 static_cast<int>(kBlock.right * scaleX), static_cast<int>(kBlock.bottom * scaleY)};
  ExpectBlock(BrightPerFrame(out, c.width, c.height), c.fps, c.from, c.to, box);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapBurnInCaseTest,
    ::testing::Values(TBitmapCase{"Plain"}, TBitmapCase{"CutStart", 300000, "", "", 25, 0.2, 0.7},
                      TBitmapCase{"FrameRate", AV_NOPTS_VALUE, "10", "", 10},
                      TBitmapCase{"CutStartAndRate", 300000, "10", "", 10, 0.2, 0.7},
                      TBitmapCase{"ScaledDown", AV_NOPTS_VALUE, "", "160x120", 25, 0.5, 1.0, 160, 120}),
    [](const ::testing::TestParamInfo<TBitmapCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(BitmapBurnInTest, AFileBesideTheFilmIsReadForItsSubtitlesAlone) {
  const std::string film = Out("plain.mkv");
  const std::string command = "ffmpeg -nostdin -v error -f lavfi -i color=black:s=320x240:r=25:d=2 -c:v mpeg4 -y " +
                              Quoted(film);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string side = Out("side dvd.mkv");
  ASSERT_TRUE(WriteDvdSubtitles(side, {{500, 1000}}));
  TOutputOptions output = Output();
  output.BurnIn = {AVMEDIA_TYPE_SUBTITLE, 1, 0, "", ""};
  output.TimeStart = 300000;
  const std::string out = Out("side.mp4");
  const TTerminateInfo end = Convert(film, output, out, side);
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  ExpectBlock(BrightPerFrame(out, kWidth, kHeight), 25, 0.2, 0.7, kBlock);
}

TEST_F(BitmapBurnInTest, AGarbagePacketStopsTheDrawingWithANoteAndTheFilmGoesOn) {
  const std::string film = Film({{500, 1000}, {1200, 1300, true}, {1500, 1900}});
  const std::string out = Out("broken.mp4");
  const TTerminateInfo end = Convert(film, Output(), out);
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  ASSERT_EQ(end.TrackNotes.size(), 1u);
  EXPECT_EQ(end.TrackNotes[0].rfind("subtitles #0:1 burned in stopped at 0:00:01: ", 0), 0u) << end.TrackNotes[0];
  // The block before the garbage shows; the one after it does not.
  const std::vector<TBright> frames = BrightPerFrame(out, kWidth, kHeight);
  ASSERT_GE(frames.size(), 49u) << "the whole film";
  ExpectBlock(frames, 25, 0.5, 1.0, kBlock);
}

}  // namespace
}  // namespace encoder::testing

// The video output path: frame-rate synchronisation, the frame limit, stop
// requests, scaling and geometry changes, forced key frames, the encoder's
// statistics, and the failures of the path.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include "engine/shared_routines.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {
namespace {

// A frame limit no case reaches.
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

// Returns each line of the file at APath. A file that cannot be opened gives an empty list.
std::vector<std::string> Lines(const std::string& APath) {
  std::ifstream in(APath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps the logged lines that start with "***" (rfind at 0 is a prefix test). These are the lines
// that report duplicates and drops.
std::vector<std::string> SyncLines(const std::vector<std::string>& ALogged) {
  std::vector<std::string> lines;
  for (const std::string& line : ALogged) {
    if (line.rfind("***", 0) == 0) lines.push_back(line);
  }
  return lines;
}

struct TSyncCase {
  const char* name;
  int method;              // Fvideo_sync_method
  const char* muxer;       // "nut" takes variable frame rates, "avi" does not
  // For example, 2.5 means halfway between output slots 2 and 3.
  std::vector<double> in;  // input times, in output frame periods
  int32_t max_frames;
  std::vector<int64_t> out;  // times of the written packets, in frame periods
  int32_t dup;
  int32_t drop;
  std::vector<std::string> logged;  // the synchronisation lines at verbosity 3
  double duration = 0;              // of each picture, in frame periods; 0: unknown
  std::vector<int> shown;           // when given, the picture (by index in) each output frame shows
};

// Cases show under their name.
void PrintTo(const TSyncCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class VideoSyncTest : public VideoTest, public ::testing::WithParamInterface<TSyncCase> {};

// Feeds one flat picture per input time, then checks the packets written, the duplicate and drop
// counts, the byte count and the logged lines.
TEST_P(VideoSyncTest, EncodesEachPictureAsOftenAsTheClockAsks) {
  const TSyncCase& c = GetParam();
  TVideoInput input(64, 48);
  TVideoEncoding encoding;
  encoding.muxer = c.muxer;
  const std::string path = folder_.File(std::string("sync.") + c.muxer);
  TVideoOutput output(path, encoding, input);
  video_->Fvideo_sync_method = c.method;
  video_->Fmax_frames[0] = c.max_frames;
  video_->Fverbose = 3;
  LoggedTexts();
  for (size_t i = 0; i < c.in.size(); ++i) {
    // Each picture's luma is 40 + 10·i, so a decoded frame names its source picture: a mean of 70
    // gives (70 − 40) / 10 = 3.
    media::FramePtr picture = FlatPicture(64, 48, static_cast<uint8_t>(40 + 10 * i));
    Output(output, input, *picture, c.in[i], c.duration);
  }
  output.Finish(*video_);
  if (!c.shown.empty()) {
    std::vector<int> shown;
    for (const media::FramePtr& frame : DecodeVideo(path)) {
      shown.push_back(static_cast<int>(std::lround((MeanLuma(*frame, 0, 64) - 40) / 10)));
    }
    EXPECT_EQ(shown, c.shown);
  }

  const std::vector<TWrittenPacket> packets = ReadVideoPackets(path);
  EXPECT_EQ(PtsOf(packets), c.out);
  EXPECT_EQ(video_->Fnb_frames_dup, c.dup);
  EXPECT_EQ(video_->Fnb_frames_drop, c.drop);
  // The flag is set when at least one picture was duplicated or dropped.
  EXPECT_EQ(video_->FShowDupOrDrop, c.dup + c.drop > 0);
  // frame_number counts every encoded frame, including duplicates.
  EXPECT_EQ(output.ost.frame_number, static_cast<int32_t>(c.out.size()));
  int64_t bytes = 0;
  for (const TWrittenPacket& packet : packets) bytes += packet.size;
  // The engine's byte count must equal the sum of the sizes of the written packets.
  EXPECT_EQ(video_->Fvideo_size, bytes);
  EXPECT_EQ(SyncLines(LoggedTexts()), c.logged);
}

// Worked examples. In constant_rate_rides_out_jitter, 1.4 and 1.6 still take slots 1 and 2, so
// nothing is duplicated or dropped. In the 0.7-periods-early drop, 2.3 comes after slot 2 is taken
// and is dropped, so slot 3 shows picture 4. In no_synchronisation, 7.4 is written at 7 and 4.6 at
// 5. In frame_limit_cuts_a_duplication, the picture at 8 asks for slots 3 to 7 as duplicates, so
// five are counted even though the limit of 5 lets only slots 3 and 4 through.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoSyncTest,
    ::testing::Values(
        // Without a known duration a picture lasts one period: a late one
        // fills the slots up to its own.
        TSyncCase{"constant_rate_fills_a_gap_up_to_the_late_picture", 1, "nut", {0, 1, 2, 6}, kNoLimit,
                  {0, 1, 2, 3, 4, 5, 6}, 3, 0, {"*** 3 dup!"}, 0, {}},
        TSyncCase{"constant_rate_drops_a_picture_1_2_periods_early", 1, "nut", {0, 1, 2, 3, 2.8, 4}, kNoLimit,
                  {0, 1, 2, 3, 4}, 0, 1, {"*** drop!"}, 0, {}},
        TSyncCase{"constant_rate_drops_a_picture_0_7_periods_early", 1, "nut", {0, 1, 2, 2.3, 3}, kNoLimit,
                  {0, 1, 2, 3}, 0, 1, {"*** drop!"}, 0, {0, 1, 2, 4}},
        TSyncCase{"constant_rate_rides_out_jitter", 1, "nut", {0, 1.4, 1.6, 3}, kNoLimit, {0, 1, 2, 3}, 0, 0, {}, 0,
                  {}},
        // 25 to 30 frames per second: each slot shows the picture on screen
        // at about its time, never one from more than half a period later.
        TSyncCase{"constant_rate_25_to_30_fps",
                  1,
                  "nut",
                  {0, 1.2, 2.4, 3.6, 4.8, 6, 7.2, 8.4, 9.6, 10.8},
                  kNoLimit,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                  2,
                  0,
                  {"*** 1 dup!", "*** 1 dup!"},
                  1.2,
                  {0, 1, 2, 2, 3, 4, 5, 6, 7, 7, 8, 9}},
        TSyncCase{"constant_rate_30_to_25_fps",
                  1,
                  "nut",
                  {0, 5 / 6.0, 10 / 6.0, 2.5, 20 / 6.0, 25 / 6.0, 5, 35 / 6.0, 40 / 6.0, 7.5, 50 / 6.0, 55 / 6.0},
                  kNoLimit,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                  0,
                  2,
                  {"*** drop!", "*** drop!"},
                  5 / 6.0,
                  {0, 1, 2, 4, 5, 6, 7, 8, 10, 11}},
        TSyncCase{"no_synchronisation_follows_the_input_clock", 0, "nut", {0, 1, 4, 7.4}, kNoLimit, {0, 1, 4, 7}, 0,
                  0, {}, 0, {}},
        TSyncCase{"no_synchronisation_never_drops_an_early_picture", 0, "nut", {0, 3, 4, 4.6}, kNoLimit,
                  {0, 3, 4, 5}, 0, 0, {}, 0, {}},
        TSyncCase{"variable_rate_jumps_for_a_late_picture", 2, "nut", {0, 1, 2.7, 3.75}, kNoLimit, {0, 1, 3, 4}, 0,
                  0, {}, 0, {}},
        TSyncCase{"variable_rate_drops_a_picture_0_65_periods_early", 2, "nut", {0, 1, 2, 2.35, 3}, kNoLimit,
                  {0, 1, 2, 3}, 0, 1, {"*** drop!"}, 0, {}},
        TSyncCase{"automatic_is_variable_for_a_muxer_that_takes_it", -1, "nut", {0, 1, 2, 6}, kNoLimit,
                  {0, 1, 2, 6}, 0, 0, {}, 0, {}},
        TSyncCase{"automatic_is_constant_for_other_muxers", -1, "avi", {0, 1, 2, 6}, kNoLimit,
                  {0, 1, 2, 3, 4, 5, 6}, 3, 0, {"*** 3 dup!"}, 0, {}},
        TSyncCase{"frame_limit_of_ten", 1, "nut", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 0, {}, 0, {}},
        TSyncCase{"frame_limit_cuts_a_duplication", 1, "nut", {0, 1, 2, 8}, 5, {0, 1, 2, 3, 4}, 5, 0,
                  {"*** 5 dup!"}, 0, {}}),
    [](const ::testing::TestParamInfo<TSyncCase>& AInfo) { return std::string(AInfo.param.name); });

// Times 0, 4 and 2: the picture at 4 fills slots 1 to 3 (three duplicates) and the picture at 2
// comes after slot 4 is taken and is dropped. At verbosity 2 neither is logged.
TEST_F(VideoTest, SynchronisationIsQuietBelowVerbosityThree) {
  TVideoInput input(64, 48);
  TVideoOutput output(folder_.File("quiet.nut"), TVideoEncoding{}, input);
  video_->Fvideo_sync_method = 1;
  video_->Fverbose = 2;
  media::FramePtr picture = FlatPicture(64, 48, 90);
  for (double t : {0.0, 4.0, 2.0}) Output(output, input, *picture, t);
  EXPECT_EQ(video_->Fnb_frames_dup, 3);
  EXPECT_EQ(video_->Fnb_frames_drop, 1);
  EXPECT_TRUE(SyncLines(LoggedTexts()).empty());
}

// Output returns a positive size for each frame it encodes. Once two frames are written, the third
// call returns 0 and adds no bytes.
TEST_F(VideoTest, FrameLimitReturnsNothingOnceReached) {
  TVideoInput input(64, 48);
  TVideoOutput output(folder_.File("limit.nut"), TVideoEncoding{}, input);
  video_->Fvideo_sync_method = 1;
  video_->Fmax_frames[0] = 2;
  media::FramePtr picture = FlatPicture(64, 48, 90);
  EXPECT_GT(Output(output, input, *picture, 0), 0);
  EXPECT_GT(Output(output, input, *picture, 1), 0);
  const int64_t bytes = video_->Fvideo_size;
  EXPECT_EQ(Output(output, input, *picture, 2), 0);
  EXPECT_EQ(video_->Fvideo_size, bytes);
  EXPECT_EQ(output.ost.frame_number, 2);
}

// The hook runs once per encoded frame with its frame number.
TEST_F(VideoTest, StopEndsADuplicationAtOnce) {
  TVideoInput input(64, 48);
  const std::string path = folder_.File("stop.nut");
  TVideoOutput output(path, TVideoEncoding{}, input);
  video_->Fvideo_sync_method = 1;
  std::vector<int32_t> hooked;
  video_->SetOnOutputFrameHook([&](TCustomFFmpeg*, const media::TPicture&, int32_t, int32_t AFrameNumber, int32_t,
                                   int32_t, int64_t) {
    hooked.push_back(AFrameNumber);
    // A stop arrives while the second duplicate is being made.
    if (AFrameNumber == 3) video_->FBroken.store(true);
  });
  media::FramePtr picture = FlatPicture(64, 48, 90);
  Output(output, input, *picture, 0);
  Output(output, input, *picture, 6);  // six copies asked
  EXPECT_EQ(hooked, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(output.ost.frame_number, 3);
  // All five duplicates asked for by the picture at 6 are still counted, though only three frames
  // were written.
  EXPECT_EQ(video_->Fnb_frames_dup, 5);
  output.Finish(*video_);
  EXPECT_EQ(PtsOf(ReadVideoPackets(path)), (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(VideoTest, StartTimeShiftsTheInputClock) {
  TVideoInput input(64, 48);
  const std::string path = folder_.File("start.nut");
  TVideoOutput output(path, TVideoEncoding{}, input);
  video_->Fvideo_sync_method = 0;
  // 2000000 on the engine's clock is 50 input frame periods, so times 50, 51 and 53 are written at
  // 0, 1 and 3.
  video_->Fstart_time = 2000000;  // 50 frames
  media::FramePtr picture = FlatPicture(64, 48, 90);
  for (double t : {50.0, 51.0, 53.0}) Output(output, input, *picture, t);
  output.Finish(*video_);
  EXPECT_EQ(PtsOf(ReadVideoPackets(path)), (std::vector<int64_t>{0, 1, 3}));
}

// times is the text passed to ParseForcedKeyFrames, in seconds. keys are the times, in frame
// periods, of the packets that must be key frames.
struct TForcedCase {
  const char* name;
  const char* times;
  int pictures;
  std::vector<int64_t> keys;
};

// Cases show under their name.
void PrintTo(const TForcedCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class ForcedKeyFrameTest : public VideoTest, public ::testing::WithParamInterface<TForcedCase> {};

TEST_P(ForcedKeyFrameTest, ForcedTimesBecomeKeyFramesEachOnce) {
  const TForcedCase& c = GetParam();
  TVideoInput input(32, 32);
  TVideoEncoding encoding;
  encoding.width = encoding.height = 32;
  const std::string path = folder_.File("keys.nut");
  TVideoOutput output(path, encoding, input);
  // Fills the stream's list of forced times from the text. The index into that list must reach its
  // count by the end.
  ParseForcedKeyFrames(c.times, output.ost, *output.ost.enc_ctx);
  video_->Fvideo_sync_method = 1;
  for (int i = 0; i < c.pictures; ++i) {
    // The content changes with i, so pictures differ from one another.
    media::FramePtr picture = MakePicture(32, 32, [i](int x, int y) { return static_cast<uint8_t>(16 + (x + y + i) % 200); });
    Output(output, input, *picture, i);
  }
  output.Finish(*video_);
  std::vector<int64_t> keys;
  for (const TWrittenPacket& packet : ReadVideoPackets(path)) {
    if (packet.key) keys.push_back(packet.pts);
  }
  EXPECT_EQ(keys, c.keys);
  EXPECT_EQ(output.ost.forced_kf_index, output.ost.forced_kf_count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForcedKeyFrameTest,
    ::testing::Values(TForcedCase{"seconds_0_5_10_at_25_fps", "0,5,10", 260, {0, 125, 250}},
                      // Both times fall on frame 13 (12.5 and 13 frame periods):
                      // each forces one frame, that one and the next.
                      TForcedCase{"two_times_on_one_frame", "0.5,0.52", 20, {0, 13, 14}}),
    [](const ::testing::TestParamInfo<TForcedCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(VideoTest, ScalesToTheEncoderAndRebuildsTheScalerWhenTheInputChanges) {
  TVideoInput input(64, 48);
  TVideoEncoding small;
  small.width = 32;
  small.height = 24;
  const std::string smallPath = folder_.File("small.nut");
  TVideoOutput scaled(smallPath, small, input);
  video_->Fvideo_sync_method = 1;
  LoggedTexts();

  media::FramePtr first = HalfBrightPicture(64, 48);
  Output(scaled, input, *first, 0);
  // 64x48 differs from the encoder's 32x24, so scaling is switched on.
  EXPECT_EQ(scaled.ost.video_resample, 1);
  input.SetGeometry(80, 60);
  media::FramePtr second = HalfBrightPicture(80, 60);
  Output(scaled, input, *second, 1);
  EXPECT_TRUE(Logged("Input stream #0.0 frame changed from size:64x48 fmt:yuv420p to size:80x60 fmt:yuv420p"));
  // The scaler's recorded input size follows the new 80x60 picture.
  EXPECT_EQ(scaled.ost.resample_width, 80);
  EXPECT_EQ(scaled.ost.resample_height, 60);
  // The source pictures are left as they were.
  EXPECT_EQ(Luma(*first, 0, 0), 235);
  EXPECT_EQ(Luma(*second, 79, 59), 16);
  scaled.Finish(*video_);

  const std::vector<media::FramePtr> decoded = DecodeVideo(smallPath);
  ASSERT_EQ(decoded.size(), 2u);
  for (const media::FramePtr& picture : decoded) {
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 24);
    // Bright left half, dark right half: a scaler still made for 64x48 would
    // move the edge for the 80x60 picture.
    EXPECT_GT(MeanLuma(*picture, 0, 14), 200);
    EXPECT_LT(MeanLuma(*picture, 18, 32), 50);
  }
}

TEST_F(VideoTest, OddPictureSizesAreScaledToTheEncoder) {
  TVideoInput input(321, 241);
  TVideoEncoding encoding;
  encoding.width = 320;
  encoding.height = 240;
  const std::string path = folder_.File("odd.nut");
  TVideoOutput output(path, encoding, input);
  video_->Fvideo_sync_method = 1;
  for (int i = 0; i < 3; ++i) {
    media::FramePtr picture = HalfBrightPicture(321, 241);
    Output(output, input, *picture, i);
  }
  output.Finish(*video_);
  const std::vector<media::FramePtr> decoded = DecodeVideo(path);
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0]->width, 320);
  EXPECT_EQ(decoded[0]->height, 240);
  // The 321-wide picture is bright up to about column 160 of the 320-wide result. Columns 150 to
  // 170 straddle the edge and are left out.
  EXPECT_GT(MeanLuma(*decoded[2], 0, 150), 200);
  EXPECT_LT(MeanLuma(*decoded[2], 170, 320), 50);
}

TEST_F(VideoTest, OddSizedFixtureDecodesIntoAnEvenEncoder) {
  // Decodes the first five pictures of a real odd-sized file and encodes them into a 320x240
  // encoder.
  media::InputFormatContextPtr input = OpenMediaFile(Fixture("odd-321x241.avi"));
  ASSERT_TRUE(input);
  const int videoIndex =
      media::ff::avformat.av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ASSERT_GE(videoIndex, 0);
  const AVCodecParameters& parameters = *input->streams[videoIndex]->codecpar;
  const AVCodec* codec = media::ff::avcodec.avcodec_find_decoder(parameters.codec_id);
  TVideoInput source(parameters.width, parameters.height);
  source.stream.dec_ctx.reset(media::ff::avcodec.avcodec_alloc_context3(codec));
  media::ff::avcodec.avcodec_parameters_to_context(source.stream.dec_ctx.get(), &parameters);
  // The decoder is built from the stream's own parameters, so its width must be the file's 321.
  ASSERT_GE(media::ff::avcodec.avcodec_open2(source.stream.dec_ctx.get(), codec, nullptr), 0);
  ASSERT_EQ(source.stream.dec_ctx->width, 321);

  TVideoEncoding encoding;
  encoding.width = 320;
  encoding.height = 240;
  const std::string path = folder_.File("fixture.nut");
  TVideoOutput output(path, encoding, source);
  video_->Fvideo_sync_method = 1;
  std::vector<std::pair<int, int>> hookSizes;
  // Records the size of each bitmap given to the input hook.
  video_->SetOnInputVideoHook([&](TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t, int64_t, bool&, bool&) {
    hookSizes.emplace_back(ABitmap.Width(), ABitmap.Height());
  });
  media::PacketPtr packet = media::MakePacket();
  media::FramePtr picture = media::MakeFrame();
  int pictures = 0;
  // Stops after five pictures, or when the file ends.
  while (pictures < 5 && media::ff::avformat.av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == videoIndex &&
        media::ff::avcodec.avcodec_send_packet(source.stream.dec_ctx.get(), packet.get()) >= 0) {
      while (pictures < 5 && media::ff::avcodec.avcodec_receive_frame(source.stream.dec_ctx.get(), picture.get()) >= 0) {
        // Each decoded picture goes through PrepareInputPicture before it is output.
        video_->PrepareInputPicture(source.stream, *picture);
        Output(output, source, *picture, pictures++);
        // Unreferenced so the same frame can take the next decoded picture. The packet below is
        // treated the same way after each read.
        media::ff::avutil.av_frame_unref(picture.get());
      }
    }
    media::ff::avcodec.av_packet_unref(packet.get());
  }
  output.Finish(*video_);
  ASSERT_EQ(pictures, 5);
  // The hook sees every picture at its decoded 321x241, even though the encoder is 320x240.
  EXPECT_EQ(hookSizes, (std::vector<std::pair<int, int>>(5, {321, 241})));
  const std::vector<media::FramePtr> decoded = DecodeVideo(path);
  ASSERT_EQ(decoded.size(), 5u);
  EXPECT_EQ(decoded[4]->width, 320);
  EXPECT_EQ(decoded[4]->height, 240);
}

// One failure case: the input's pixel format, the encoder's pixel format and width, and the
// message the run must fail with.
struct TFailureCase {
  const char* name;
  AVPixelFormat decoded;  // the input's pixel format
  AVPixelFormat encoder;  // the encoder's pixel format (the encoder is not opened)
  int width;              // the encoder's width
  const char* message;
};

// Cases show under their name.
void PrintTo(const TFailureCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class VideoFailureTest : public VideoTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(VideoFailureTest, FailsTheRunWithItsMessage) {
  const TFailureCase& c = GetParam();
  TVideoInput input(64, 48, c.decoded);
  TVideoEncoding encoding;
  encoding.open = false;
  TVideoOutput output(folder_.File("failure.nut"), encoding, input);
  // The unopened encoder's format and width are set directly, one per case.
  output.ost.enc_ctx->pix_fmt = c.encoder;
  output.ost.enc_ctx->width = c.width;
  video_->Fvideo_sync_method = 1;
  media::FramePtr picture = FlatPicture(64, 48, 90);
  try {
    Output(output, input, *picture, 0);
    ADD_FAILURE() << "no failure";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
  // No frame is counted when the output fails.
  EXPECT_EQ(output.ost.frame_number, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoFailureTest,
    ::testing::Values(
        TFailureCase{"no_temporary_picture", AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE, 32,
                     "Cannot allocate temp picture, check pix fmt"},
        TFailureCase{"no_scaler_for_the_input", AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV420P, 32,
                     "Cannot get resampling context"},
        TFailureCase{"encoder_not_open", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, 64, "Video encoding failed"}),
    [](const ::testing::TestParamInfo<TFailureCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(VideoTest, PassOneWritesTheEncoderStatisticsOfEveryFrame) {
  TVideoInput input(64, 48);
  TVideoEncoding encoding;
  encoding.flags = AV_CODEC_FLAG_PASS1;
  TVideoOutput output(folder_.File("pass1.nut"), encoding, input);
  const std::string log = folder_.File("pass-0.log");
  // The test opens the log file itself and closes it (the reset below) before reading it back.
  output.ost.logfile.reset(std::fopen(log.c_str(), "wb"));
  ASSERT_TRUE(output.ost.logfile);
  video_->Fvideo_sync_method = 1;
  for (int i = 0; i < 4; ++i) {
    media::FramePtr picture = FlatPicture(64, 48, static_cast<uint8_t>(50 + 20 * i));
    Output(output, input, *picture, i);
  }
  output.Finish(*video_);
  output.ost.logfile.reset();
  const std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 4u);
  // One line per encoded frame, each starting with "in:".
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("in:", 0), 0u) << line;
}

TEST_F(VideoTest, StatisticsLineOfEveryEncodedFrame) {
  TVideoInput input(64, 48);
  TVideoEncoding encoding;
  // With the PSNR flag, each statistics line carries a PSNR value.
  encoding.flags = AV_CODEC_FLAG_PSNR;
  TVideoOutput output(folder_.File("stats.nut"), encoding, input);
  video_->Fvideo_sync_method = 1;
  video_->Fvstats_filename = folder_.File("vstats.log");
  std::vector<int> sizes;
  for (int i = 0; i < 3; ++i) {
    media::FramePtr picture = MakePicture(64, 48, [i](int x, int y) { return static_cast<uint8_t>(16 + (x * y + i) % 200); });
    const int size = Output(output, input, *picture, i);
    ASSERT_GT(size, 0);
    sizes.push_back(size);
    // Called once per frame with the size Output returned, so each line's f_size must equal that
    // size.
    video_->WriteVideoStats(output.Context(), output.ost, size);
  }
  EXPECT_GT(output.ost.coded_frame.quality, 0);
  video_->ReleaseVideoOutput();  // closes the file
  const std::vector<std::string> lines = Lines(video_->Fvstats_filename);
  ASSERT_EQ(lines.size(), 3u);
  const std::regex pattern(
      R"(frame= +(\d+) q= \d+\.\d PSNR= +[\d.]+ f_size= +(\d+) s_size= +\d+kB time= (\d+\.\d{3}) )"
      R"(br= +[\d.]+kbits/s avg_br= +[\d.]+kbits/s type= ([IP]))");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, pattern)) << lines[i];
    EXPECT_EQ(std::stoi(match[1]), static_cast<int>(i) + 1);
    EXPECT_EQ(std::stoi(match[2]), sizes[i]);
    // The time is the end of the frame's period at 25 frames per second: frame 1 gives 0.040 and
    // frame 3 gives 0.120.
    EXPECT_NEAR(std::stod(match[3]), 0.04 * static_cast<double>(i + 1), 1e-9);
    // The first frame is a key frame (I), and the rest are P.
    EXPECT_EQ(match[4], i == 0 ? "I" : "P");
  }
}

TEST_F(VideoTest, StatisticsFileThatCannotBeOpenedFailsTheRun) {
  TVideoInput input(64, 48);
  TVideoOutput output(folder_.File("stats.nut"), TVideoEncoding{}, input);
  // The directory does not exist, so the file cannot be opened. The message names the path.
  video_->Fvstats_filename = folder_.File("missing/vstats.log");
  try {
    video_->WriteVideoStats(output.Context(), output.ost, 100);
    ADD_FAILURE() << "no failure";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), "fopen fail: " + video_->Fvstats_filename);
  }
}

TEST_F(VideoTest, DrainingTwiceWritesNothingMore) {
  TVideoInput input(64, 48);
  const std::string path = folder_.File("drain.nut");
  TVideoOutput output(path, TVideoEncoding{}, input);
  video_->Fvideo_sync_method = 1;
  media::FramePtr picture = FlatPicture(64, 48, 90);
  Output(output, input, *picture, 0);
  video_->DrainVideoEncoder(output.Context(), output.ost);
  // The encoder is already drained, so the second call returns 0. The file holds only the single
  // encoded picture.
  EXPECT_EQ(video_->DrainVideoEncoder(output.Context(), output.ost), 0);
  output.Finish(*video_);
  EXPECT_EQ(ReadVideoPackets(path).size(), 1u);
}

}  // namespace
}  // namespace engine::testing

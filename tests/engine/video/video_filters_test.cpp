// The filter graph of an encoded video stream: how it is built from the
// stream's filter text, what it does to the encoder's size, format and aspect
// ratio, feeding and draining it, and the encoded result in filter mode.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/format.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {
namespace {

// A demuxer stream for an input record (the graph reads its aspect ratio).
class TInputStreamHolder {
 public:
  // Allocates a format context, adds one stream to it, and points the input record's stream at
  // that stream. The stream's sample aspect ratio is set to AAspect, whose default {0, 1} is the
  // library's value for an unknown ratio.
  explicit TInputStreamHolder(TVideoInput& AInput, AVRational AAspect = {0, 1}) {
    context_.reset(media::ff::avformat.avformat_alloc_context());
    AInput.stream.st = media::ff::avformat.avformat_new_stream(context_.get(), nullptr);
    AInput.stream.st->sample_aspect_ratio = AAspect;
  }

 private:
  // Owns the context that AInput.stream.st points into. Each test declares the holder straight
  // after its input and keeps it to the end, so that pointer stays valid while the graph reads it.
  media::OutputFormatContextPtr context_;  // only holds the stream
};

// An encoder of this size and format for a graph to be built before it opens
// (the set-up builds the graph first, then opens the encoder).
TVideoEncoding GraphEncoding(int AWidth, int AHeight, AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
  TVideoEncoding encoding;
  encoding.width = AWidth;
  encoding.height = AHeight;
  encoding.format = AFormat;
  // The encoder stays unopened. The tests read enc_ctx's width and height after
  // ConfigureVideoFilters to see the size the graph chose, which can differ from AWidth and
  // AHeight.
  encoding.open = false;
  return encoding;
}

// Which half of a filtered picture should have a mean luma above 200. HalfBrightPicture is bright
// on the left, so an unflipped picture gives kLeft, hflip gives kRight, and a crop taken wholly
// from the left half gives kAll.
enum class TBright { kLeft, kRight, kAll };

// in* is the decoded picture's size, enc* is what the encoder holds before the graph, and out* is
// what the encoder and the pulled picture must end with. For example, in scale_and_hflip_text the
// encoder starts at 320x240 but ends at 160x120, because the text's own scale sets the graph's
// output size.
struct TGraphCase {
  const char* name;
  int inWidth, inHeight;
  int encWidth, encHeight;
  AVPixelFormat encFormat;
  const char* text;
  int outWidth, outHeight;
  TBright bright;
};

// Cases show under their name.
void PrintTo(const TGraphCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class FilterGraphTest : public VideoTest, public ::testing::WithParamInterface<TGraphCase> {};

// Builds the graph, pushes one picture, pulls it back and checks its size, its format and which
// half is bright. Then a second pull must find the graph empty.
TEST_P(FilterGraphTest, GivesTheEncoderPicturesOfItsSizeAndFormat) {
  const TGraphCase& c = GetParam();
  TVideoInput input(c.inWidth, c.inHeight);
  TInputStreamHolder stream(input);
  const TVideoEncoding encoding = GraphEncoding(c.encWidth, c.encHeight, c.encFormat);
  TVideoOutput output(folder_.File("graph.nut"), encoding, input);
  output.ost.avfilter = c.text;
  // A result of 0 means success. The filter text is consumed, which is why avfilter is empty
  // afterwards.
  ASSERT_EQ(video_->ConfigureVideoFilters(input.stream, output.ost), 0);
  EXPECT_TRUE(output.ost.avfilter.empty());
  const AVCodecContext& enc = *output.ost.enc_ctx;
  EXPECT_EQ(enc.width, c.outWidth);
  EXPECT_EQ(enc.height, c.outHeight);

  media::FramePtr picture = HalfBrightPicture(c.inWidth, c.inHeight);
  // The stream clock is set to 80000 for the push and cleared before the pull. The pull must
  // therefore write the picture's own time back into input.stream.pts, not leave a leftover value.
  input.stream.pts = 80000;
  ASSERT_GE(video_->PushFilterPicture(input.stream, output.ost, *picture), 0);
  input.stream.pts = 0;
  // 1 means one picture is ready in ost.picref. The final pull returning 0 shows that one picture
  // in gave exactly one picture out.
  ASSERT_EQ(video_->PullFilterPicture(input.stream, output.ost), 1);
  EXPECT_EQ(input.stream.pts, 80000);
  const AVFrame& filtered = *output.ost.picref;
  EXPECT_EQ(filtered.width, c.outWidth);
  EXPECT_EQ(filtered.height, c.outHeight);
  EXPECT_EQ(filtered.format, c.encFormat);
  // Two columns on each side of the middle are left out so the blended edge from scaling counts
  // toward neither half. For 160 wide the middle is 80: columns from 0 up to 78 are left of it and
  // from 82 to 160 are right of it.
  const int middle = c.outWidth / 2;
  const double left = MeanLuma(filtered, 0, middle - 2);
  const double right = MeanLuma(filtered, middle + 2, c.outWidth);
  // For kLeft and kAll the left half must be bright. For kRight it must not be.
  EXPECT_EQ(left > 200, c.bright != TBright::kRight) << left;
  EXPECT_EQ(right > 200, c.bright != TBright::kLeft) << right;
  EXPECT_EQ(video_->PullFilterPicture(input.stream, output.ost), 0);
}

// The odd 321x241 cases keep their size through hflip. crop=100:50:0:0 takes the top-left corner,
// so the encoder ends at 100x50 and the result is entirely bright.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterGraphTest,
    ::testing::Values(
        TGraphCase{"scaled_to_the_encoder", 320, 240, 160, 120, AV_PIX_FMT_YUV420P, "", 160, 120, TBright::kLeft},
        TGraphCase{"scale_and_hflip_text", 320, 240, 320, 240, AV_PIX_FMT_YUV420P, "scale=160:120,hflip", 160, 120,
                   TBright::kRight},
        TGraphCase{"text_after_the_scaler", 320, 240, 160, 120, AV_PIX_FMT_YUV420P, "hflip", 160, 120,
                   TBright::kRight},
        TGraphCase{"odd_picture_through_the_text", 321, 241, 321, 241, AV_PIX_FMT_YUV420P, "hflip", 321, 241,
                   TBright::kRight},
        TGraphCase{"crop_of_an_odd_picture", 321, 241, 321, 241, AV_PIX_FMT_YUV420P, "crop=100:50:0:0", 100, 50,
                   TBright::kAll},
        TGraphCase{"encoder_pixel_format", 64, 48, 64, 48, AV_PIX_FMT_YUV422P, "hflip", 64, 48, TBright::kRight}),
    [](const ::testing::TestParamInfo<TGraphCase>& AInfo) { return std::string(AInfo.param.name); });

// Each text fails in a different way: an unknown filter, an output label left unconnected, a crop
// larger than the 320x240 picture, and a width that is not a number. All of them must give the
// same message.
class BadFilterTextTest : public VideoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadFilterTextTest, FailsWithErrorOpeningFilters) {
  TVideoInput input(320, 240);
  TInputStreamHolder stream(input);
  const TVideoEncoding encoding = GraphEncoding(320, 240);
  TVideoOutput output(folder_.File("bad.nut"), encoding, input);
  output.ost.avfilter = GetParam();
  try {
    video_->OpenVideoFilters(input.stream, output.ost);
    // Reached only if OpenVideoFilters returned instead of throwing.
    ADD_FAILURE() << "no failure";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), "Error opening filters!");
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, BadFilterTextTest,
                         ::testing::Values("nosuchfilter", "hflip[dangling]", "crop=400:300", "scale=w=abc"));

// frameAspect is a display aspect (width to height as shown), while the others are sample aspect
// ratios.
struct TAspectCase {
  const char* name;
  AVRational streamAspect;   // the input stream's
  AVRational decoderAspect;  // the decoder's
  float frameAspect;         // requested display aspect, 0 = none
  AVRational expected;
};

// Cases show under their name.
void PrintTo(const TAspectCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class FilterAspectTest : public VideoTest, public ::testing::WithParamInterface<TAspectCase> {};

// Picks a sample aspect ratio from the cases and checks that both the encoder and the output
// stream end up with it.
TEST_P(FilterAspectTest, EncoderAndStreamTakeTheGraphsAspectRatio) {
  const TAspectCase& c = GetParam();
  TVideoInput input(320, 240);
  input.stream.dec_ctx->sample_aspect_ratio = c.decoderAspect;
  TInputStreamHolder stream(input, c.streamAspect);
  const TVideoEncoding encoding = GraphEncoding(160, 120);
  TVideoOutput output(folder_.File("aspect.nut"), encoding, input);
  output.ost.frame_aspect_ratio = c.frameAspect;
  ASSERT_EQ(video_->ConfigureVideoFilters(input.stream, output.ost), 0);
  EXPECT_EQ(av_cmp_q(output.ost.enc_ctx->sample_aspect_ratio, c.expected), 0)
      << output.ost.enc_ctx->sample_aspect_ratio.num << "/" << output.ost.enc_ctx->sample_aspect_ratio.den;
  EXPECT_EQ(av_cmp_q(output.ost.st->sample_aspect_ratio, c.expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterAspectTest,
    ::testing::Values(TAspectCase{"from_the_stream", {2, 1}, {3, 2}, 0, {2, 1}},
                      TAspectCase{"from_the_decoder", {0, 1}, {3, 2}, 0, {3, 2}},
                      TAspectCase{"requested_display_aspect", {2, 1}, {3, 2}, 16.0f / 9, {4, 3}}),
    [](const ::testing::TestParamInfo<TAspectCase>& AInfo) { return std::string(AInfo.param.name); });

// A picture with no aspect ratio of its own takes the stream's 5:4 inside the graph. The pulled
// picture and the encoder both carry that ratio.
TEST_F(VideoTest, PictureWithoutAspectTakesTheStreamsIntoTheGraph) {
  TVideoInput input(64, 48);
  TInputStreamHolder stream(input, {5, 4});
  const TVideoEncoding encoding = GraphEncoding(64, 48);
  TVideoOutput output(folder_.File("sar.nut"), encoding, input);
  ASSERT_EQ(video_->ConfigureVideoFilters(input.stream, output.ost), 0);
  media::FramePtr picture = FlatPicture(64, 48, 100);
  // Set explicitly so the picture has no ratio of its own.
  picture->sample_aspect_ratio = {0, 1};
  ASSERT_GE(video_->PushFilterPicture(input.stream, output.ost, *picture), 0);
  ASSERT_EQ(video_->PullFilterPicture(input.stream, output.ost), 1);
  EXPECT_EQ(av_cmp_q(output.ost.picref->sample_aspect_ratio, AVRational{5, 4}), 0);
  // Without a requested display aspect, the encoder follows the pictures.
  EXPECT_EQ(av_cmp_q(output.ost.enc_ctx->sample_aspect_ratio, AVRational{5, 4}), 0);
}

struct TGeometry {
  int width, height;
  AVPixelFormat format;
};

// One test case: the filter text, the geometry of each fed picture, and the size every encoded
// picture must have.
struct TFilterModeCase {
  const char* name;
  const char* text;
  std::vector<TGeometry> inputs;  // of the pictures, in order
  int outWidth, outHeight;        // of every encoded picture
};

void PrintTo(const TFilterModeCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class FilterModeTest : public VideoTest, public ::testing::WithParamInterface<TFilterModeCase> {};

// Pictures that change size or pixel format mid-stream: the graph follows
// (rebuilt when it has no scaler of its own to do so), the engine's scaler
// is not used, and the encoder gets pictures of its own size throughout.
TEST_P(FilterModeTest, EncodesWhatTheGraphGivesWhateverThePicturesGeometry) {
  const TFilterModeCase& c = GetParam();
  TVideoInput input(320, 240);
  TInputStreamHolder stream(input);
  const TVideoEncoding encoding = GraphEncoding(320, 240);
  const std::string path = folder_.File("filtered.nut");
  TVideoOutput output(path, encoding, input);
  // Turns on filter mode, with synchronisation method 1 (the constant-rate method in the
  // synchronisation cases).
  video_->FEnableFilter = true;
  video_->Fvideo_sync_method = 1;
  output.ost.avfilter = c.text;
  video_->OpenVideoFilters(input.stream, output.ost);
  output.Open();
  // Collects and drops the texts logged so far, so the comparison after the loop sees only the
  // lines logged while pictures were fed.
  LoggedTexts();
  int64_t pts = 0;
  // Starts at the geometry the graph was opened for, so a first picture of 320x240 yuv420p expects
  // no line. In no_scaler_of_its_own the four changes expect four lines.
  TGeometry last{320, 240, AV_PIX_FMT_YUV420P};
  std::vector<std::string> changes;
  for (const TGeometry& in : c.inputs) {
    if (in.width != last.width || in.height != last.height || in.format != last.format) {
      changes.push_back(platform::Format("Input stream #0.0 frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s",
                                         last.width, last.height, media::ff::avutil.av_get_pix_fmt_name(last.format), in.width,
                                         in.height, media::ff::avutil.av_get_pix_fmt_name(in.format)));
    }
    last = in;
    // The input record must carry the new geometry before its picture is pushed.
    input.SetGeometry(in.width, in.height, in.format);
    const int half = in.width / 2;
    media::FramePtr picture = MakePicture(
        in.width, in.height, [half](int AX, int) { return AX < half ? uint8_t{235} : uint8_t{16}; }, in.format);
    input.stream.pts = pts;
    pts += 40000;
    ASSERT_GE(video_->PushFilterPicture(input.stream, output.ost, *picture), 0);
    // The graph can hold pictures back, so after every push each ready picture is pulled and
    // encoded.
    while (video_->PullFilterPicture(input.stream, output.ost) > 0) {
      video_->OutputVideoFrame(output.Context(), output.ost, input.stream, *output.ost.picref);
    }
  }
  // The engine's own scaler context stays unset: all scaling happens in the graph.
  EXPECT_FALSE(output.ost.img_resample_ctx);
  EXPECT_EQ(LoggedTexts(), changes);
  output.Finish(*video_);
  const std::vector<media::FramePtr> decoded = DecodeVideo(path);
  // One encoded picture is expected for each picture fed.
  ASSERT_EQ(decoded.size(), c.inputs.size());
  for (const media::FramePtr& picture : decoded) {
    ASSERT_EQ(picture->width, c.outWidth);
    ASSERT_EQ(picture->height, c.outHeight);
    // The bright left half, mirrored.
    EXPECT_LT(MeanLuma(*picture, 0, c.outWidth / 2 - 4), 50);
    // Four columns on each side of the middle are skipped so the edge counts toward neither half.
    EXPECT_GT(MeanLuma(*picture, c.outWidth / 2 + 4, c.outWidth), 200);
  }
}

constexpr AVPixelFormat kYuv420 = AV_PIX_FMT_YUV420P;

// In scaler_in_the_text, the 400x300 picture still comes out at 160x120 through the text's scale.
// In no_scaler_of_its_own, each change of size or format still ends at the encoder's 320x240.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterModeTest,
    ::testing::Values(
        TFilterModeCase{"scaler_in_the_text", "scale=160:120,hflip",
                        {{320, 240, kYuv420}, {320, 240, kYuv420}, {400, 300, kYuv420}}, 160, 120},
        TFilterModeCase{"no_scaler_of_its_own",
                        "hflip",
                        {{320, 240, kYuv420},
                         {400, 300, kYuv420},
                         {176, 144, kYuv420},
                         {176, 144, AV_PIX_FMT_YUV422P},
                         {320, 240, kYuv420}},
                        320, 240}),
    [](const ::testing::TestParamInfo<TFilterModeCase>& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
}  // namespace engine::testing

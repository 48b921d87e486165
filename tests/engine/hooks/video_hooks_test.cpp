// The video hooks: input frame and video hooks, frame-hook modules and
// deinterlacing on decoded pictures; output hooks on encoded pictures; and
// the post hooks (preview bitmaps and the preview window).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/hooks/previewer.h"
#include "platform/dispatch.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {
namespace {

// Fills every pixel of a bitmap with one grey level.
void Paint(platform::Bitmap& ABitmap, uint8_t AGrey) {
  // Writes AGrey into each byte of a row, Width * BitsPerPixel / 8 bytes per scan line. At 24 bits
  // per pixel a 33-pixel row is 99 bytes, so every channel of every pixel gets the same value.
  for (int y = 0; y < ABitmap.Height(); ++y) {
    std::fill_n(ABitmap.ScanLine(y), ABitmap.Width() * ABitmap.BitsPerPixel() / 8, AGrey);
  }
}

// The mean difference between neighbouring rows (combing shows as a large one).
double RowContrast(const AVFrame& APicture) {
  double sum = 0;
  // Keeps a two-pixel margin and stops early enough that y + 1 stays inside. For a 64x48 picture,
  // y runs 2..44 (43 rows) and x runs 2..61 (60 columns), which is exactly the (height - 5) by
  // (width - 4) divisor below.
  for (int y = 2; y + 3 < APicture.height; ++y) {
    for (int x = 2; x + 2 < APicture.width; ++x) sum += std::abs(Luma(APicture, x, y) - Luma(APicture, x, y + 1));
  }
  // For the combed test picture every compared pair differs by 220 - 30 = 190, so the mean is 190;
  // a flat picture gives 0.
  return sum / ((APicture.height - 5.0) * (APicture.width - 4.0));
}

// An encoder context as the hooks see it: format and size.
media::CodecContextPtr PictureContext(int AWidth, int AHeight, AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
  // Allocated with no codec, only to carry width, height and pixel format into RunPostHooks;
  // nothing is opened on it.
  media::CodecContextPtr context(media::ff::avcodec.avcodec_alloc_context3(nullptr));
  context->width = AWidth;
  context->height = AHeight;
  context->pix_fmt = AFormat;
  return context;
}

// The frame hook writes into the plane it is given, yet a second reference to the decoded picture
// keeps its 100. So the picture the hook gets no longer shares its buffer with the held reference.
TEST_F(VideoTest, InputFrameHookPaintsAPrivateCopyOfEachPicture) {
  TVideoInput input(32, 24);
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int64_t>> calls;
  // Records pixel format, frame number, size and pts of each call. The write at data[0][0] is what
  // the expectations after PrepareInputPicture look for.
  video_->SetOnInputFrameHook([&](TCustomFFmpeg* ASender, const media::TPicture& APicture, int32_t APixFmt,
                                  int32_t AFrameNumber, int32_t AWidth, int32_t AHeight, int64_t APTS) {
    EXPECT_EQ(ASender, video_.get());
    calls.emplace_back(APixFmt, AFrameNumber, AWidth, AHeight, APTS);
    APicture.data[0][0] = 255;
  });
  for (int64_t pts : {80000, 120000}) {
    media::FramePtr decoded = FlatPicture(32, 24, 100);
    media::FramePtr held = media::MakeFrame();  // the decoder still references the picture
    ASSERT_GE(media::ff::avutil.av_frame_ref(held.get(), decoded.get()), 0);
    // The pts set on the stream record is what the hook receives as APTS, as the expected calls
    // below show.
    input.stream.pts = pts;
    video_->PrepareInputPicture(input.stream, *decoded);
    // Only pixel (0,0) of the passed picture changed; pixel (1,0) and the held reference still
    // read 100.
    EXPECT_EQ(Luma(*decoded, 0, 0), 255);
    EXPECT_EQ(Luma(*decoded, 1, 0), 100);
    EXPECT_EQ(Luma(*held, 0, 0), 100);
  }
  using TCall = std::tuple<int32_t, int32_t, int32_t, int32_t, int64_t>;
  // Frame numbers count from 1, one per picture prepared, and the stream's frame_number ends at
  // the number of pictures.
  EXPECT_EQ(calls, (std::vector<TCall>{{AV_PIX_FMT_YUV420P, 1, 32, 24, 80000}, {AV_PIX_FMT_YUV420P, 2, 32, 24, 120000}}));
  EXPECT_EQ(input.stream.frame_number, 2);
}

// What the input video hook does in each case: paint and let the painting be taken back, paint but
// clear AUpdate, throw, or paint and set AStopHook.
enum class THookAction { kPaintWhite, kPaintWithoutUpdate, kRaise, kPaintAndStop };

struct TInputHookCase {
  const char* name;
  THookAction action;
  int calls;          // over three pictures
  uint8_t firstLuma;  // of the first picture afterwards (it was 100)
  // Text expected in the log once per picture, or empty when nothing may be logged.
  const char* logged;
};

// Cases show under their name.
void PrintTo(const TInputHookCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class InputVideoHookTest : public VideoTest, public ::testing::WithParamInterface<TInputHookCase> {};

TEST_P(InputVideoHookTest, TakesThePaintedBitmapBackWhenAsked) {
  const TInputHookCase& c = GetParam();
  TVideoInput input(33, 25);  // odd sizes go through the converter's own picture
  int calls = 0;
  video_->SetOnInputVideoHook([&](TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t,
                                  bool& AUpdate, bool& AStopHook) {
    EXPECT_EQ(ABitmap.Width(), 33);
    EXPECT_EQ(ABitmap.Height(), 25);
    // Each call starts with AUpdate true and AStopHook false, so a hook that leaves them untouched
    // gets its painting taken back and stays bound.
    EXPECT_TRUE(AUpdate);
    EXPECT_FALSE(AStopHook);
    // Frame numbers run 1, 2, 3 across the calls; in the stop case only 1 is ever seen.
    EXPECT_EQ(AFrameNumber, ++calls);
    Paint(ABitmap, 255);
    if (c.action == THookAction::kPaintWithoutUpdate) AUpdate = false;
    if (c.action == THookAction::kRaise) throw std::runtime_error("boom");
    if (c.action == THookAction::kPaintAndStop) AStopHook = true;
  });
  // Drains earlier log texts so the read after the loop holds only what the three pictures logged.
  LoggedTexts();
  std::vector<media::FramePtr> pictures;
  for (int i = 0; i < 3; ++i) {
    pictures.push_back(FlatPicture(33, 25, 100));
    video_->PrepareInputPicture(input.stream, *pictures.back());
  }
  EXPECT_EQ(calls, c.calls);
  // Only the first picture is checked, at its centre, within 2 of the expected luma. In the
  // no_update and raising cases the painting is not taken back and 100 stays.
  EXPECT_NEAR(Luma(*pictures[0], 16, 12), c.firstLuma, 2);
  // The hook stays bound unless it asked to stop, so throwing does not unbind it: all three calls
  // happen and the error text is logged three times.
  EXPECT_EQ(video_->HasInputVideoHook(), c.calls == 3);
  const std::vector<std::string> logged = LoggedTexts();
  if (*c.logged) {
    EXPECT_EQ(std::count(logged.begin(), logged.end(), std::string(c.logged)), 3);
  } else {
    EXPECT_TRUE(logged.empty()) << logged.front();
  }
}

// The stop case sees one call. The first picture takes the painting back, then the hook is dropped
// and the other two pictures pass untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputVideoHookTest,
    ::testing::Values(TInputHookCase{"update", THookAction::kPaintWhite, 3, 235, ""},
                      TInputHookCase{"no_update", THookAction::kPaintWithoutUpdate, 3, 100, ""},
                      TInputHookCase{"raising", THookAction::kRaise, 3, 100, "Error occurs VideoHook event: boom"},
                      TInputHookCase{"stop_after_the_first", THookAction::kPaintAndStop, 1, 235, ""}),
    [](const ::testing::TestParamInfo<TInputHookCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(VideoTest, FrameHookModulesRunUnlessAnInputVideoHookIsBound) {
  TVideoInput input(16, 16);
  // Loads a frame-hook module from the test hook directory; Fusing_vhook shows the module was
  // taken on.
  video_->SetExtOption("vhook", std::string(VASK_HOOK_DIR) + "/vask_hook_full.so");
  ASSERT_TRUE(video_->Fusing_vhook);
  media::FramePtr picture = FlatPicture(16, 16, 100);
  video_->PrepareInputPicture(input.stream, *picture);
  EXPECT_EQ(Luma(*picture, 0, 0), 0xFF);  // the module marks the first pixel

  int hookCalls = 0;
  // Once an input video hook is bound, the module no longer runs. The second picture keeps its 100
  // at the first pixel, and the hook, which declines the update, is called once.
  video_->SetOnInputVideoHook([&](TCustomFFmpeg*, platform::Bitmap&, int32_t, int64_t, bool& AUpdate, bool&) {
    ++hookCalls;
    AUpdate = false;
  });
  picture = FlatPicture(16, 16, 100);
  video_->PrepareInputPicture(input.stream, *picture);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_EQ(Luma(*picture, 0, 0), 100);
}

TEST_F(VideoTest, DeinterlacingRemovesCombingAndKeepsThePicturesProperties) {
  TVideoInput input(64, 48);
  // Deinterlacing is on for both pictures, and the frame hook must still run after it for each
  // one, which hookCalls == 2 checks.
  video_->Fdo_deinterlace = true;
  int hookCalls = 0;
  video_->SetOnInputFrameHook([&](TCustomFFmpeg*, const media::TPicture&, int32_t, int32_t, int32_t, int32_t,
                                  int64_t) { ++hookCalls; });
  // A flat picture goes through first, so the combed one is the stream's second picture.
  media::FramePtr still = FlatPicture(64, 48, 128);
  video_->PrepareInputPicture(input.stream, *still);
  // Two fields of a moving picture: even rows dark, odd rows bright.
  media::FramePtr combed = MakePicture(64, 48, [](int, int AY) { return AY % 2 ? uint8_t{220} : uint8_t{30}; });
  combed->pts = 1234;
  // Marked interlaced with the top field first. Afterwards the frame keeps that flag, its pts and
  // its width, so only the pixels were replaced.
  combed->interlaced_frame = 1;
  combed->top_field_first = 1;
  const double before = RowContrast(*combed);
  LoggedTexts();
  video_->PrepareInputPicture(input.stream, *combed);
  const double after = RowContrast(*combed);
  // A combing of 190 before must drop below a quarter of it, and no deinterlacing failure may be
  // logged.
  EXPECT_GT(before, 150);
  EXPECT_LT(after, before / 4);
  EXPECT_EQ(combed->pts, 1234);
  EXPECT_EQ(combed->interlaced_frame, 1);
  EXPECT_EQ(combed->width, 64);
  EXPECT_EQ(hookCalls, 2);
  EXPECT_FALSE(Logged("Deinterlacing failed."));
}

TEST_F(VideoTest, PictureTheDeinterlacerCannotTakeIsUsedAsItIs) {
  TVideoInput input(2, 2);
  video_->Fdo_deinterlace = true;
  // Rows of 20 and 200 in a 2x2 picture. The deinterlacer refuses it, the failure is logged, both
  // rows keep their values and the picture still counts as frame 1.
  media::FramePtr tiny = MakePicture(2, 2, [](int, int AY) { return static_cast<uint8_t>(AY ? 200 : 20); });
  LoggedTexts();
  video_->PrepareInputPicture(input.stream, *tiny);
  EXPECT_TRUE(Logged("Deinterlacing failed."));
  EXPECT_EQ(Luma(*tiny, 0, 0), 20);
  EXPECT_EQ(Luma(*tiny, 0, 1), 200);
  EXPECT_EQ(input.stream.frame_number, 1);
}

TEST_F(VideoTest, OutputHooksPaintEveryOutputFrameButNotTheSource) {
  TVideoInput input(64, 48);
  const std::string path = folder_.File("hooked.nut");
  TVideoOutput output(path, TVideoEncoding{}, input);
  // With sync method 1, the Output call at position 3 after position 0 fills the gap by encoding
  // three frames. Four frames in all reach the hooks and the file.
  video_->Fvideo_sync_method = 1;
  std::vector<std::pair<int32_t, int64_t>> frameHook;
  std::vector<int32_t> videoHook;
  // The video hook paints the whole bitmap white and leaves AUpdate as given, so the painting is
  // taken back before the frame hook runs.
  video_->SetOnOutputVideoHook([&](TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t,
                                   bool&, bool&) {
    videoHook.push_back(AFrameNumber);
    EXPECT_EQ(ABitmap.Width(), 64);
    Paint(ABitmap, 255);
  });
  video_->SetOnOutputFrameHook([&](TCustomFFmpeg*, const media::TPicture& APicture, int32_t, int32_t AFrameNumber,
                                   int32_t AWidth, int32_t AHeight, int64_t APTS) {
    frameHook.emplace_back(AFrameNumber, APTS);
    // The frame hook sees what the video hook painted; it darkens the top row.
    EXPECT_GT(APicture.data[0][APicture.linesize[0] * (AHeight / 2) + AWidth / 2], 230);
    // Fills the first AWidth bytes of plane 0, which are the top row of luma.
    std::fill_n(APicture.data[0], AWidth, uint8_t{16});
  });
  media::FramePtr picture = FlatPicture(64, 48, 60);
  Output(output, input, *picture, 0);
  Output(output, input, *picture, 3);  // encoded three times
  // The source picture keeps its 60: both hooks worked on the output picture, not on the one
  // passed in.
  EXPECT_EQ(Luma(*picture, 10, 10), 60);
  output.Finish(*video_);
  EXPECT_EQ(videoHook, (std::vector<int32_t>{1, 2, 3, 4}));
  // Frame numbers 1..4 with pts 40000 apart: 0, 40000, 80000, 120000.
  EXPECT_EQ(frameHook, (std::vector<std::pair<int32_t, int64_t>>{{1, 0}, {2, 40000}, {3, 80000}, {4, 120000}}));
  const std::vector<media::FramePtr> decoded = DecodeVideo(path);
  ASSERT_EQ(decoded.size(), 4u);
  for (const media::FramePtr& frame : decoded) {
    // Each decoded frame is bright overall from the white painting, and its top row (pixel 30, 0)
    // is dark from the frame hook's fill.
    EXPECT_GT(MeanLuma(*frame, 0, 64) , 200);
    EXPECT_LT(Luma(*frame, 30, 0), 100);
  }
}

// A preview window that counts its paints and says it was closed at paint ACloseAt.
struct TPreviewLog {
  // Counts of previewers made and destroyed, plus the frame numbers painted in order, read by the
  // tests after their calls.
  int made = 0;
  int destroyed = 0;
  std::vector<int32_t> painted;
  int closeAt = 0;  // 0: never
};

class TFakePreviewer : public TPreviewer {
 public:
  // Each instance adds to made and, on destruction, to destroyed, so the tests can see when the
  // engine creates and drops its window.
  explicit TFakePreviewer(TPreviewLog& ALog) : log_(ALog) { ++log_.made; }
  ~TFakePreviewer() override { ++log_.destroyed; }
  bool PaintFrame(const platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t) override {
    EXPECT_FALSE(ABitmap.Empty());
    log_.painted.push_back(AFrameNumber);
    // Returns false on the paint that brings painted up to closeAt. With closeAt 2 the first paint
    // returns true (1 < 2) and the second returns false.
    return log_.closeAt == 0 || static_cast<int>(log_.painted.size()) < log_.closeAt;
  }

 private:
  TPreviewLog& log_;
};

class PostHookTest : public VideoTest {
 protected:
  void TearDown() override {
    // Clears the previewer factory so a fake bound to this fixture's preview_ cannot outlive it
    // into another test.
    SetPreviewerFactory({});
    VideoTest::TearDown();
  }
  void InstallFakePreviewer() {
    // The factory captures this, so every window it makes logs into preview_.
    SetPreviewerFactory([this] { return std::make_unique<TFakePreviewer>(preview_); });
  }
  // Previews frames 1..ACount of a 40x30 picture.
  void Preview(int ACount, AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
    media::CodecContextPtr enc = PictureContext(40, 30, AFormat);
    media::FramePtr picture = FlatPicture(40, 30, 200);
    // Frame i gets pts i * 40000, the value the bitmap test checks against AFrameNumber * 40000.
    for (int i = 1; i <= ACount; ++i) video_->RunPostHooks(*picture, *enc, false, i * 40000, i);
  }
  TPreviewLog preview_;
};

struct TPreviewBitmapCase {
  const char* name;
  int64_t interval;
  std::vector<int32_t> shown;
};

// Cases show under their name.
void PrintTo(const TPreviewBitmapCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class PreviewBitmapTest : public PostHookTest, public ::testing::WithParamInterface<TPreviewBitmapCase> {};

TEST_P(PreviewBitmapTest, ShowsNoMoreOftenThanThePreviewInterval) {
  const TPreviewBitmapCase& c = GetParam();
  // -1 shows every picture; 3600000000 lets through only the first of three pictures that are
  // 40000 apart.
  video_->SetPreviewInterval(c.interval);
  std::vector<int32_t> shown;
  video_->SetOnPreviewBitmap([&](TCustomFFmpeg*, const platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS) {
    EXPECT_EQ(ABitmap.Width(), 40);
    EXPECT_EQ(APTS, AFrameNumber * 40000);
    shown.push_back(AFrameNumber);
  });
  InstallFakePreviewer();
  // With both post hooks, the bitmap event has the preview.
  video_->SetPostHooks({phBitmap, phPreview});
  Preview(3);
  EXPECT_EQ(shown, c.shown);
  // No previewer is made when phBitmap is also set, and both hooks stay in the set.
  EXPECT_EQ(preview_.made, 0);
  EXPECT_EQ(video_->PostHooks(), (TPostHooks{phBitmap, phPreview}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewBitmapTest,
                         ::testing::Values(TPreviewBitmapCase{"every_picture", -1, {1, 2, 3}},
                                           TPreviewBitmapCase{"once_an_hour", 3600000000LL, {1}}),
                         [](const ::testing::TestParamInfo<TPreviewBitmapCase>& AInfo) {
                           return std::string(AInfo.param.name);
                         });

TEST_F(PostHookTest, PreviewWindowIsMadeOnceAndDroppedWhenClosed) {
  video_->SetPreviewInterval(-1);
  InstallFakePreviewer();
  // The fake reports the window closed on its second paint.
  preview_.closeAt = 2;
  video_->SetPostHooks({phPreview});
  // Frames 1 and 2 paint; then the engine destroys the window and removes phPreview. Frames 3 and
  // 4 therefore paint nothing, and no second window is made.
  Preview(4);
  EXPECT_EQ(preview_.made, 1);
  EXPECT_EQ(preview_.painted, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(preview_.destroyed, 1);
  EXPECT_TRUE(video_->PostHooks().Empty());
}

TEST_F(PostHookTest, RemovingThePreviewClosesTheWindow) {
  video_->SetPreviewInterval(-1);
  InstallFakePreviewer();
  video_->SetPostHooks({phPreview});
  Preview(1);
  ASSERT_EQ(preview_.made, 1);
  // Replacing the set with one lacking phPreview destroys the window at once, without another
  // picture.
  video_->SetPostHooks({phBitmap});
  EXPECT_EQ(preview_.destroyed, 1);
}

TEST_F(PostHookTest, WithoutAPreviewWindowThePreviewIsDropped) {
  video_->SetPreviewInterval(-1);
  // No fake factory is installed here; after two pictures only phHBITMAP remains in the set.
  video_->SetPostHooks({phPreview, phHBITMAP});
  Preview(2);
  EXPECT_EQ(video_->PostHooks(), TPostHooks{phHBITMAP});
}

TEST_F(PostHookTest, PictureThatCannotBeConvertedDropsTheBitmapPreview) {
  video_->SetPreviewInterval(-1);
  int shown = 0;
  video_->SetOnPreviewBitmap([&](TCustomFFmpeg*, const platform::Bitmap&, int32_t, int64_t) { ++shown; });
  video_->SetPostHooks({phBitmap});
  LoggedTexts();
  // A hardware pixel format that the RGB conversion cannot take. The bitmap event never fires,
  // phBitmap is removed and the conversion failure is logged.
  Preview(2, AV_PIX_FMT_CUDA);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(video_->PostHooks().Empty());
  EXPECT_TRUE(Logged("Cannot initialize the toRGB conversion context"));
}

// The preview shows what is encoded: the output video hook's painting when
// it is taken back, the picture itself when it is not.
TEST_F(PostHookTest, PreviewShowsThePictureAsEncoded) {
  // Runs once with the output hook taking its black painting back and once with it declining.
  for (bool update : {true, false}) {
    TVideoInput input(40, 30);
    TVideoEncoding encoding;
    encoding.width = 40;
    encoding.height = 30;
    TVideoOutput output(folder_.File("preview.nut"), encoding, input);
    // With pictures at positions 0 and 1, each Output call leads to exactly one bitmap event, as
    // the size check below requires.
    video_->Fvideo_sync_method = 1;
    video_->SetPreviewInterval(-1);
    video_->SetOnOutputVideoHook([update](TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t, int64_t, bool& AUpdate,
                                          bool&) {
      Paint(ABitmap, 0);
      AUpdate = update;
    });
    std::vector<int> shownGrey;
    video_->SetOnPreviewBitmap([&](TCustomFFmpeg*, const platform::Bitmap& ABitmap, int32_t, int64_t) {
      // Samples one byte on row 15, the middle of a 30-row bitmap.
      shownGrey.push_back(ABitmap.ScanLine(15)[60]);
    });
    video_->SetPostHooks({phBitmap});
    media::FramePtr picture = FlatPicture(40, 30, 200);
    Output(output, input, *picture, 0);
    Output(output, input, *picture, 1);
    ASSERT_EQ(shownGrey.size(), 2u);
    // Below 10 means the preview showed the hook's black painting; above 200 means it showed the
    // 200-grey source.
    for (int grey : shownGrey) {
      if (update) {
        EXPECT_LT(grey, 10);
      } else {
        EXPECT_GT(grey, 200);
      }
    }
  }
}

TEST_F(PostHookTest, MainThreadChangesThePostHooksWhileAWorkerPreviewsThroughIt) {
  ASSERT_TRUE(platform::IsMainThread());
  video_->SetPreviewInterval(-1);
  std::atomic<bool> previewing{false};
  std::atomic<bool> servedOnMain{false};
  video_->SetOnPreviewBitmap([&](TCustomFFmpeg*, const platform::Bitmap&, int32_t, int64_t) {
    previewing = true;
    // Hands a call to the main thread from inside the event, which runs on the worker; after the
    // join the test expects that call to have run.
    platform::RunOnMainThread([&] { servedOnMain = true; });
  });
  video_->SetPostHooks({phBitmap});
  // Preview(1) runs on a second thread, so the bitmap event fires off the main thread.
  std::thread worker([&] { Preview(1); });
  while (!previewing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Reached only once the event has started, so the post hooks change while the worker is still
  // inside it.
  video_->SetPostHooks({});
  worker.join();
  EXPECT_TRUE(servedOnMain);
  EXPECT_TRUE(video_->PostHooks().Empty());
}

}  // namespace
}  // namespace engine::testing

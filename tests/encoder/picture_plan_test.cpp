// The picture an output gets, decided from the probe's description of the
// input and the profile's record: the profile's size as a box that keeps the
// input's displayed shape and never enlarges it, black around the picture
// where only fixed sizes are taken (H.263, disc targets), the profile's rate
// as a ceiling, tone mapping for HDR inputs going to 8 bits, and colour tags.

#include "encoder/picture_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "encoder/frame_rate_cap.h"
#include "encoder/picture_box.h"

namespace encoder {
namespace {

TVideoStreamInfo Picture(int AWidth, int AHeight, AVRational ARate = {25, 1}, int ARotation = 0,
                         AVRational AShape = {1, 1}) {
  TVideoStreamInfo info;
  info.Width = AWidth;
  info.Height = AHeight;
  info.FrameRate = ARate;
  info.Rotation = ARotation;
  info.SampleAspect = AShape;
  info.BitsPerComponent = 8;
  info.ColorPrimaries = AVCOL_PRI_BT709;
  info.ColorTransfer = AVCOL_TRC_BT709;
  info.ColorSpace = AVCOL_SPC_BT709;
  info.ColorRange = AVCOL_RANGE_MPEG;
  return info;
}

TOutputOptions Profile(const std::string& ACodec, const std::string& ASize, const std::string& ARate,
                       const std::string& AOptions = "pix_fmt=yuv420p") {
  TOutputOptions output;
  output.VideoCodec = ACodec;
  output.FrameSize = ASize;
  output.FrameRate = ARate;
  output.ExtOptions = AOptions;
  return output;
}

double Shape(const std::string& ASize) {
  const auto size = ParseFrameSize(ASize);
  return size ? static_cast<double>(size->Width) / size->Height : 0;
}

TEST(PicturePlan, TheProfileSizeIsABoxTheInputFitsIn) {
  // The box is 1280x720. Each case's note is looked for inside the plan's note, so the plan may
  // say more than the case expects.
  const TOutputOptions phone = Profile("libx264", "1280x720", "30");
  const struct {
    const char* name;
    TVideoStreamInfo input;
    const char* size;
    const char* note;
  } cases[] = {
      {"landscape HD", Picture(1920, 1080), "1280x720", "1920x1080 → 1280x720, fitted to 720 high"},
      {"portrait fits by height", Picture(1080, 1920), "406x720", "1080x1920 portrait → 406x720, fitted to 720 high"},
      {"phone portrait tag", Picture(1920, 1080, {30, 1}, 90), "406x720", "1080x1920 portrait (turned 90°) → 406x720"},
      {"upside down", Picture(1920, 1080, {30, 1}, 180), "1280x720", "1920x1080 (turned 180°) → 1280x720"},
      {"4:3 keeps its shape", Picture(640, 480), "640x480", "640x480 → 640x480, 25 fps"},
      {"CIF", Picture(352, 288), "352x288", "352x288 → 352x288"},
      {"PAL 16:9 gets square pixels", Picture(720, 576, {25, 1}, 0, {64, 45}), "1024x576",
       "1024x576 (stored 720x576) → 1024x576"},
      {"small is not enlarged", Picture(320, 240), "320x240", "320x240 → 320x240"},
      {"odd size stays inside", Picture(321, 241), "320x240", "321x241 → 320x240"},
      {"wide film fits by width", Picture(1920, 800), "1280x534", "fitted to 1280 wide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case goes through the same profile, so only the input's size, rotation and pixel shape
    // change the outcome.
    const TPicturePlan plan = PlanPicture(c.input, phone);
    ASSERT_TRUE(plan.Decided);
    EXPECT_EQ(plan.FrameSize, c.size);
    // Every fitted size here is given square pixels. Any sample aspect of the input is folded into
    // the displayed size before fitting: 720·64/45 gives the 1024 of the PAL case.
    EXPECT_EQ(plan.Filters, "setsar=1");
    // The plan's full note is printed on failure, so a changed wording shows what the plan now
    // says.
    EXPECT_NE(plan.Note.find(c.note), std::string::npos) << plan.Note;
  }
}

// Every fitted size keeps the displayed shape within 1 %, is even, stays
// inside the box and is never larger than the input.
TEST(PicturePlan, FittedSizesKeepTheShapeOverManySizes) {
  // Four boxes of different shapes are crossed with a grid of input sizes. The grid runs width 160
  // to 1988 in steps of 38 and height 120 to 1960 in steps of 46, so both portrait and landscape
  // inputs are covered.
  for (const char* box : {"1280x720", "480x272", "640x480", "1920x1080"}) {
    for (int width = 160; width <= 2000; width += 38) {
      for (int height = 120; height <= 2000; height += 46) {
        const TPicturePlan plan = PlanPicture(Picture(width, height), Profile("libx264", box, "30"));
        const auto size = ParseFrameSize(plan.FrameSize);
        const auto limit = ParseFrameSize(box);
        ASSERT_TRUE(size) << plan.FrameSize;
        const double wanted = static_cast<double>(width) / height;
        // Shape gives 0 for text that is no size, but the ASSERT above has already required a
        // parsed size.
        const double shape = Shape(plan.FrameSize);
        // Two pixels are the least step; a picture that small may miss by more.
        if (std::min(size->Width, size->Height) >= 100) {
          // The shape is compared as a ratio, so a wide and a tall picture are judged alike.
          EXPECT_NEAR(shape / wanted, 1.0, 0.01) << width << "x" << height << " in " << box << ": " << plan.FrameSize;
        }
        // The sum of the two remainders is zero only when both sides are even.
        EXPECT_EQ(size->Width % 2 + size->Height % 2, 0) << plan.FrameSize;
        // The bound is the smaller of the box and the input, which is the no-enlarging rule.
        EXPECT_LE(size->Width, std::min(limit->Width, width)) << width << "x" << height << " in " << box;
        EXPECT_LE(size->Height, std::min(limit->Height, height)) << width << "x" << height << " in " << box;
      }
    }
  }
}

TEST(PicturePlan, FixedSizesPutThePictureOnBlack) {
  const struct {
    const char* name;
    TVideoStreamInfo input;
    TOutputOptions output;
    const char* size;
    const char* filters;
    const char* rate;
  } cases[] = {
      {"H.263 16:9", Picture(1280, 720), Profile("h263", "176x144", "15"), "174x98",
       "pad=176:144:0:22:black,setsar=1", "15"},
      {"H.263 portrait", Picture(1080, 1920, {30, 1}), Profile("h263", "176x144", "15"), "80x142",
       "pad=176:144:48:0:black,setsar=1", "15"},
      {"H.263 size that fits already", Picture(352, 288), Profile("h263", "352x288", "15"), "352x288", "setsar=1",
       "15"},
      {"H.263 box between its sizes", Picture(640, 480), Profile("h263", "320x240", "10"), "176x132",
       "pad=176:144:0:6:black,setsar=1", "10"},
      {"H.263 slow input keeps the exact rate", Picture(176, 144, {10, 1}), Profile("h263", "176x144", "15"),
       "176x144", "setsar=1", "15"},
      {"PAL DVD target 4:3 input", Picture(640, 480, {25, 1}), Profile("mpeg2video", "720x576", "30", "target=pal-dvd"),
       "540x576", "pad=720:576:90:0:black,setsar=1.422222", "25"},
      {"DVD target from an NTSC rate", Picture(1920, 1080, {30000, 1001}),
       Profile("mpeg2video", "auto", "", "target=dvd"), "720x480", "setsar=1.185185", "30000/1001"},
      {"VCD target through the record", Picture(1920, 1080, {25, 1}), [] {
         // The VCD target is set through the record's TargetType here, not through the option
         // text. Its pixel aspect 1.090909 is 12/11, which shows 352x288 as 384x288 (4:3). A 16:9
         // picture 384 wide is 216 high, padded with (288−216)/2 = 36.
         TOutputOptions output = Profile("mpeg1video", "352x288", "");
         output.TargetType = ttVCD;
         return output;
       }(),
       "352x216", "pad=352:288:0:36:black,setsar=1.090909", "25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPicturePlan plan = PlanPicture(c.input, c.output);
    EXPECT_EQ(plan.FrameSize, c.size);
    EXPECT_EQ(plan.Filters, c.filters);
    // For these fixed targets the rate comes from the target or the profile, not from the input.
    EXPECT_EQ(plan.FrameRate, c.rate);
  }
}

TEST(PicturePlan, TheProfileRateIsACeiling) {
  const struct {
    AVRational input;
    const char* ceiling;
    const char* rate;
    const char* note;
  } cases[] = {
      {{25, 1}, "30", "25", ", 25 fps"},
      {{24000, 1001}, "30", "24000/1001", ", 23.976 fps"},
      {{2997, 125}, "30", "24000/1001", ", 23.976 fps"},  // a container's average of 23.976
      {{30000, 1001}, "30", "30000/1001", ", 29.97 fps"},
      // A decimal ceiling is the rate it stands for: "29.97" is the NTSC
      // 30000/1001, which an input at 30 is above and one at that rate is not.
      {{30, 1}, "29.97", "30000/1001", ", 29.97 fps (from 30)"},
      {{60, 1}, "29.97", "30000/1001", ", 29.97 fps (from 60)"},
      {{30000, 1001}, "29.97", "30000/1001", ", 29.97 fps"},
      {{2997, 100}, "29.97", "30000/1001", ", 29.97 fps"},  // a container's figure for it
      {{25, 1}, "29.97", "25", ", 25 fps"},
      {{30, 1}, "30000/1001", "30000/1001", ", 29.97 fps (from 30)"},
      {{24, 1}, "23.976", "24000/1001", ", 23.976 fps (from 24)"},
      {{60000, 1001}, "59.94", "60000/1001", ", 59.94 fps"},
      {{30, 1}, "29.9", "299/10", ", 29.9 fps (from 30)"},  // other decimals are exact
      {{25, 1}, "12.5", "25/2", ", 12.5 fps (from 25)"},
      {{60, 1}, "30", "30", ", 30 fps (from 60)"},
      {{60000, 1001}, "25", "25", ", 25 fps (from 59.94)"},
      {{2449, 100}, "30", "2449/100", ", 24.49 fps"},  // a variable rate's average
      {{0, 0}, "30", "30", ", 30 fps"},
      {{-1, -1}, "30", "30", ", 30 fps"},
      {{25, 1}, "", "", ", 25 fps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.input.num) + "/" + std::to_string(c.input.den) + " under " + c.ceiling);
    const TPicturePlan plan = PlanPicture(Picture(640, 360, c.input), Profile("libx264", "1280x720", c.ceiling));
    EXPECT_EQ(plan.FrameRate, c.rate);
    EXPECT_NE(plan.Note.find(c.note), std::string::npos) << plan.Note;
    // "(from" must appear exactly when the case expects it, so it marks only a lowered rate.
    EXPECT_EQ(plan.Note.find("(from") != std::string::npos, std::string(c.note).find("(from") != std::string::npos)
        << plan.Note;
  }
  // Text that parses as no rate is handed on unchanged for the engine to report.
  EXPECT_EQ(CappedFrameRate({25, 1}, "fast"), "fast") << "no rate text: the engine names it";
}

TEST(PicturePlan, HighDynamicRangeGoingTo8BitsIsToneMapped) {
  TVideoStreamInfo hlg = Picture(3840, 2160);
  hlg.BitsPerComponent = 10;
  hlg.ColorPrimaries = AVCOL_PRI_BT2020;
  hlg.ColorSpace = AVCOL_SPC_BT2020_NCL;
  hlg.ColorTransfer = AVCOL_TRC_ARIB_STD_B67;
  TVideoStreamInfo pq = hlg;
  pq.ColorTransfer = AVCOL_TRC_SMPTE2084;
  // The expected chain takes the picture to linear light, converts it to BT.709 primaries, applies
  // the hable tone map, and returns to BT.709 limited range in yuv420p.
  const std::string chain =
      "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
      "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
  // Tone-mapped output is tagged as BT.709 limited range. Each option is separated by the <CRLF>
  // token.
  const std::string tags = "color_primaries=bt709<CRLF>color_trc=bt709<CRLF>colorspace=bt709<CRLF>color_range=tv";
  for (const TVideoStreamInfo& input : {hlg, pq}) {
    const TPicturePlan plan = PlanPicture(input, Profile("libx264", "1280x720", "30"));
    // Tone mapping works on the input's own pictures; they are scaled after.
    EXPECT_EQ(plan.FrameSize, "3840x2160");
    EXPECT_EQ(plan.Filters, chain + ",scale=1280:720,setsar=1");
    EXPECT_EQ(plan.Options, tags);
    EXPECT_NE(plan.Note.find("3840x2160 → 1280x720, fitted to 720 high"), std::string::npos) << plan.Note;
    EXPECT_NE(plan.Note.find("tone-mapped to BT.709"), std::string::npos) << plan.Note;
  }
  // A 10-bit output keeps HDR as it is; so does a codec left to its own format.
  EXPECT_EQ(PlanPicture(hlg, Profile("libx265", "1920x1080", "30", "pix_fmt=yuv420p10le")).Filters, "setsar=1");
  // An empty option text leaves the codec's own format choice, and it is not tone-mapped.
  EXPECT_EQ(PlanPicture(hlg, Profile("libx265", "1920x1080", "30", "")).Filters, "setsar=1");
  // An 8-bit-only codec gets the tone mapping without a pixel format option.
  EXPECT_EQ(PlanPicture(pq, Profile("mpeg4", "auto", "30", "")).Filters, chain);
  // Here the 174x98 picture and its pad follow the tone map, as in the H.263 16:9 case.
  EXPECT_EQ(PlanPicture(pq, Profile("h263", "176x144", "15", "")).Filters,
            chain + ",scale=174:98,pad=176:144:0:22:black,setsar=1");
}

TEST(PicturePlan, UntaggedInputsAreTaggedWithTheColoursPlayersAssume) {
  TVideoStreamInfo untagged = Picture(640, 480);
  untagged.ColorPrimaries = AVCOL_PRI_UNSPECIFIED;
  untagged.ColorTransfer = AVCOL_TRC_UNSPECIFIED;
  untagged.ColorSpace = AVCOL_SPC_UNSPECIFIED;
  untagged.ColorRange = AVCOL_RANGE_UNSPECIFIED;
  const TOutputOptions phone = Profile("libx264", "1280x720", "30");
  // The assumed tags depend on the picture size. 640x480 takes smpte170m throughout.
  EXPECT_EQ(PlanPicture(untagged, phone).Options,
            "color_primaries=smpte170m<CRLF>color_trc=smpte170m<CRLF>colorspace=smpte170m<CRLF>color_range=tv");
  untagged.Width = 720;
  untagged.Height = 576;
  // 576 lines takes bt470bg primaries but keeps the smpte170m transfer and matrix.
  EXPECT_EQ(PlanPicture(untagged, phone).Options,
            "color_primaries=bt470bg<CRLF>color_trc=smpte170m<CRLF>colorspace=smpte170m<CRLF>color_range=tv");
  untagged.Width = 1080;
  untagged.Height = 1920;
  // A 1080x1920 picture takes bt709.
  EXPECT_EQ(PlanPicture(untagged, phone).Options,
            "color_primaries=bt709<CRLF>color_trc=bt709<CRLF>colorspace=bt709<CRLF>color_range=tv");
  // An input with its own tags gets no colour options from the plan.
  EXPECT_EQ(PlanPicture(Picture(640, 480), phone).Options, "") << "tags of its own are carried by the engine";
}

TEST(PicturePlan, OwnSizeRotationOptionAndTheProfilesFilters) {
  const TVideoStreamInfo sideways = Picture(1920, 1080, {30, 1}, 90);
  // Size "auto" gives the displayed size, so a quarter turn swaps the stored 1920x1080.
  EXPECT_EQ(PlanPicture(sideways, Profile("libx264", "auto", "30")).FrameSize, "1080x1920");
  // With autorotate=0 the stored size is kept, as the picture is not turned.
  EXPECT_EQ(PlanPicture(sideways, Profile("libx264", "-1", "30", "autorotate=0")).FrameSize, "1920x1080");
  EXPECT_EQ(PlanPicture(sideways, Profile("libx264", "1280x720", "30", "autorotate=0")).FrameSize, "1280x720");
  const TVideoStreamInfo anamorphic = Picture(720, 576, {25, 1}, 0, {64, 45});
  const TPicturePlan own = PlanPicture(anamorphic, Profile("mpeg4", "auto", "30"));
  EXPECT_EQ(own.FrameSize, "720x576") << "the input's own size keeps its pixel shape";
  // An own-size output keeps the input's pixel aspect instead of square pixels.
  EXPECT_EQ(own.Filters, "setsar=64/45");
  EXPECT_EQ(PlanPicture(anamorphic, Profile("mpeg4", "", "")).FrameSize, "") << "no size asked, none given";
  // A vf option in the text and the record's VideoFilters are both appended after setsar.
  EXPECT_EQ(PlanPicture(Picture(640, 480), Profile("mpeg4", "640x480", "30", "vf=hflip")).Filters, "setsar=1,hflip");
  TOutputOptions record = Profile("mpeg4", "640x480", "30");
  record.VideoFilters = "vflip";
  EXPECT_EQ(PlanPicture(Picture(640, 480), record).Filters, "setsar=1,vflip");
  // A description with no size leaves the plan undecided.
  EXPECT_FALSE(PlanPicture(TVideoStreamInfo{}, record).Decided) << "no picture size: the record stays";
  EXPECT_EQ(PlanPicture(Picture(640, 480), Profile("mpeg4", "big", "30")).FrameSize, "big")
      << "a size that is no size reaches the engine, which names it";
}

}  // namespace
}  // namespace encoder

/*
 * Works out the frame that an output picture is encoded in and where the picture sits inside that
 * frame. A disc target fixes the frame size and display shape through TargetFrame and NormOf. The
 * target is named either by a "target" line in ExtOptions or by TargetType and NormType. The H.263
 * codec fixes the frame to one of its few sizes, and any other output has only a box.
 * DisplayedSize and TurnedStoredSize give the input's shown and stored sizes. PlacePicture scales
 * the shown size into the fixed frame or the box, and EvenSize keeps both sides even.
 */
#include "encoder/picture_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "encoder/option_text.h"
#include "engine/options/target_norm.h"
#include "platform/str_convert.h"

namespace encoder {

namespace {

using engine::TNorm;

// A disc target as an output asks for it.
struct TTargetRequest {
  std::string Type;           // vcd, svcd, dvd, dv, dv50
  std::optional<TNorm> Norm;  // when named
  // This norm applies when neither the request nor the input's frame rate names one.
  TNorm DefaultNorm = TNorm::PAL;
};

// The last line of AText named AName, in lower case.
std::optional<std::string> LastOption(const std::string& AText, std::string_view AName) {
  const std::optional<std::string> value = LastOptionValue(AText, AName);
  if (!value) return std::nullopt;
  return platform::LowerCase(*value);
}

std::optional<TTargetRequest> TargetOf(const TOutputOptions& AOutput) {
  // A "target" line takes precedence over TargetType, and its default norm is NTSC, not PAL.
  if (const auto text = LastOption(AOutput.ExtOptions, "target")) {
    TTargetRequest target{*text, std::nullopt, TNorm::NTSC};
    if (const size_t dash = text->find('-'); dash != std::string::npos) {
      // Only a known norm before the dash is split off: "pal-dvd" gives type "dvd" with PAL. An
      // unknown prefix leaves the whole text as the type, which TargetFrame then refuses.
      if (const auto norm = engine::NormNamed(std::string_view(*text).substr(0, dash))) {
        target.Norm = norm;
        target.Type = text->substr(dash + 1);
      }
    }
    return target;
  }
  // The value of TargetType indexes this array.
  static const char* const kTypes[] = {nullptr, "vcd", "svcd", "dvd"};
  if (AOutput.TargetType == ttIgnore) return std::nullopt;
  TTargetRequest target{kTypes[AOutput.TargetType], std::nullopt, TNorm::PAL};
  if (AOutput.NormType == ntPAL) target.Norm = TNorm::PAL;
  if (AOutput.NormType == ntNTSC) target.Norm = TNorm::NTSC;
  target.DefaultNorm = AOutput.NormDefault == ntNTSC ? TNorm::NTSC : TNorm::PAL;
  return target;
}

TNorm NormOf(const TTargetRequest& ATarget, AVRational AInputRate) {
  if (ATarget.Norm) return *ATarget.Norm;
  // When no norm is named, the input's frame rate decides, and after that the default.
  if (const auto norm = engine::NormOfRate(AInputRate)) return *norm;
  return ATarget.DefaultNorm;
}

// The frame of a target and the shape it is shown at; nullopt for a type
// that is no disc target.
std::optional<TExactFrame> TargetFrame(const std::string& AType, TNorm ANorm) {
  const bool pal = ANorm == TNorm::PAL;
  if (AType == "vcd") return TExactFrame{{352, pal ? 288 : 240}, 4.0 / 3.0};
  if (AType == "svcd") return TExactFrame{{480, pal ? 576 : 480}, 4.0 / 3.0};
  // DVD defaults to 16:9 and the other targets to 4:3. ExactFrameOf may replace the shape from an
  // aspect option.
  if (AType == "dvd") return TExactFrame{{720, pal ? 576 : 480}, 16.0 / 9.0};
  if (AType == "dv" || AType == "dv50") return TExactFrame{{720, pal ? 576 : 480}, 4.0 / 3.0};
  return std::nullopt;
}

// "16:9", "4:3" or a number: width over height; 0 for anything else.
double AspectValue(const std::string& AText) {
  double width = 0;
  double height = 0;
  // The ratio form is tried first, so "16:9" gives 1.7778. "4:0" and a negative single number both
  // give 0, which means no aspect.
  if (std::sscanf(AText.c_str(), "%lf:%lf", &width, &height) == 2) return height > 0 ? width / height : 0;
  if (std::sscanf(AText.c_str(), "%lf", &width) == 1) return std::max(width, 0.0);
  return 0;
}

// The frame sizes of the H.263 codec, smallest first.
constexpr TFrameSize kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

TExactFrame H263Frame(TFrameSize ABox) {
  TFrameSize chosen = kH263Sizes[0];
  for (const TFrameSize& size : kH263Sizes) {
    // The last size that fits both sides is the largest, because the table grows: a 400x300 box
    // gives 352x288. A box smaller than every size still gets 128x96.
    if (size.Width <= ABox.Width && size.Height <= ABox.Height) chosen = size;
  }
  // A display aspect of 0 makes PlacePicture treat the pixels as square.
  return {chosen, 0};
}

// The even size nearest to AWidth x AHeight (fractional, inside ALimit)
// whose shape is within 0.5 % of theirs: where rounding both sides misses
// by more, a few sizes two pixels apart below are tried along each side,
// and the one closest in shape is taken.
TFrameSize EvenSize(double AWidth, double AHeight, TFrameSize ALimit) {
  constexpr double kCloseEnough = 0.005;
  const double shape = AWidth / AHeight;
  // The limits are made even and at least 2, so a limit of 721 becomes 720.
  const int maxWidth = std::max(2, ALimit.Width & ~1);
  const int maxHeight = std::max(2, ALimit.Height & ~1);
  const auto even = [](double AValue, int AMax) {
    // Rounds to the nearest even number within 2..AMax, so 853.33 gives 854.
    return std::clamp(2 * static_cast<int>(std::lround(AValue / 2)), 2, AMax);
  };
  const auto error = [shape](TFrameSize ASize) {
    return std::fabs(static_cast<double>(ASize.Width) / ASize.Height - shape) / shape;
  };
  const TFrameSize start{even(AWidth, maxWidth), even(AHeight, maxHeight)};
  TFrameSize best = start;
  // Step 0 retries the rounded size with each side derived from the other. Each later step starts
  // two pixels smaller, with at most four steps, and the loop stops once the shape is within 0.5
  // %.
  for (int step = 0; step < 4 && error(best) > kCloseEnough; ++step) {
    const int width = std::max(2, start.Width - 2 * step);
    const int height = std::max(2, start.Height - 2 * step);
    for (const TFrameSize size : {TFrameSize{width, even(width / shape, maxHeight)},
                                  TFrameSize{even(height * shape, maxWidth), height}}) {
      if (error(size) < error(best)) best = size;
    }
  }
  return best;
}

}  // namespace

std::optional<TFrameSize> ParseFrameSize(const std::string& AText) {
  int width = 0;
  int height = 0;
  char rest = 0;
  // %c takes any character after the height, so trailing text makes the count 3 and the text is
  // rejected: "640x480" passes and "640x480p" does not.
  if (std::sscanf(AText.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 1 || height < 1) {
    return std::nullopt;
  }
  return TFrameSize{width, height};
}

std::string FrameSizeText(TFrameSize ASize) {
  return std::to_string(ASize.Width) + "x" + std::to_string(ASize.Height);
}

namespace {

bool ShownSideways(const TVideoStreamInfo& AInfo, bool ATurned) {
  return ATurned && (AInfo.Rotation == 90 || AInfo.Rotation == 270);
}

}  // namespace

TFrameSize DisplayedSize(const TVideoStreamInfo& AInfo, bool ATurned) {
  if (AInfo.Width <= 0 || AInfo.Height <= 0) return {};
  const AVRational shape = AInfo.SampleAspect;
  // A missing or invalid sample aspect counts as square pixels.
  const double pixel = shape.num > 0 && shape.den > 0 ? static_cast<double>(shape.num) / shape.den : 1.0;
  // Only the width is scaled, and it is at least 1: 720x576 with sample aspect 16:11 is shown as
  // 1047x576.
  TFrameSize size{std::max(1, static_cast<int>(std::lround(AInfo.Width * pixel))), AInfo.Height};
  if (ShownSideways(AInfo, ATurned)) std::swap(size.Width, size.Height);
  return size;
}

TFrameSize TurnedStoredSize(const TVideoStreamInfo& AInfo, bool ATurned) {
  TFrameSize size{AInfo.Width, AInfo.Height};
  if (ShownSideways(AInfo, ATurned)) std::swap(size.Width, size.Height);
  return size;
}

std::optional<TExactFrame> ExactFrameOf(const TOutputOptions& AOutput, TFrameSize ABox, AVRational AInputRate) {
  if (const auto target = TargetOf(AOutput)) {
    std::optional<TExactFrame> frame = TargetFrame(target->Type, NormOf(*target, AInputRate));
    // A target with an unknown type gives no fixed frame and does not fall back to H.263.
    if (!frame) return std::nullopt;
    // An "aspect" line takes precedence over FrameAspectRatio. A value that is not a positive
    // ratio keeps the target's own shape.
    const std::string aspect = LastOption(AOutput.ExtOptions, "aspect").value_or(AOutput.FrameAspectRatio);
    if (const double value = AspectValue(aspect); value > 0) frame->DisplayAspect = value;
    return frame;
  }
  if (platform::LowerCase(AOutput.VideoCodec) == "h263") return H263Frame(ABox);
  return std::nullopt;
}

std::string TargetFrameRate(const TOutputOptions& AOutput, AVRational AInputRate) {
  const auto target = TargetOf(AOutput);
  // PAL is used here only to test whether the type is a disc target. The rate itself comes from
  // the norm that NormOf picks.
  if (!target || !TargetFrame(target->Type, TNorm::PAL)) return {};
  return engine::RateOf(NormOf(*target, AInputRate));
}

TPicturePlace PlacePicture(TFrameSize ADisplayed, TFrameSize ABox, const std::optional<TExactFrame>& AExact) {
  const TFrameSize frame = AExact ? AExact->Size : ABox;
  // Display width of one stored pixel of the frame.
  const double pixel =
      AExact && AExact->DisplayAspect > 0 ? AExact->DisplayAspect * frame.Height / frame.Width : 1.0;
  const double boxWidth = frame.Width * pixel;
  const double widthScale = boxWidth / ADisplayed.Width;
  const double heightScale = static_cast<double>(frame.Height) / ADisplayed.Height;
  // A fixed frame is filled along one side; anything else is never enlarged.
  const double scale = std::min({widthScale, heightScale, AExact ? widthScale : 1.0});
  TPicturePlace place;
  place.Scaled = scale != 1.0;
  // ByHeight is true when the height is the tighter side, and also when both sides tie.
  place.ByHeight = heightScale <= widthScale;
  // A box also bounds the picture by the shown size, so rounding cannot enlarge it.
  const TFrameSize limit = AExact ? frame
                                  : TFrameSize{std::min(frame.Width, ADisplayed.Width),
                                               std::min(frame.Height, ADisplayed.Height)};
  // For example, 640x480 into DVD PAL gives scales 1024/640 = 1.6 and 576/480 = 1.2, so the scale
  // is 1.2. The picture is then 640 * 1.2 / 1.4222 = 540 stored pixels wide, giving 540x576.
  place.Picture = EvenSize(ADisplayed.Width * scale / pixel, ADisplayed.Height * scale, limit);
  if (!AExact) {
    // Without a fixed frame, the frame is the picture itself: 1920x1080 in a 1280x720 box gives
    // 1280x720, and 640x360 stays unscaled.
    place.Frame = place.Picture;
    return place;
  }
  place.Frame = frame;
  // The picture is centred with even offsets: for 540 wide in 720, Left is (720 - 540) / 2 = 90.
  place.Left = ((frame.Width - place.Picture.Width) / 2) & ~1;
  place.Top = ((frame.Height - place.Picture.Height) / 2) & ~1;
  return place;
}

}  // namespace encoder

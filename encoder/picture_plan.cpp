/*
 * Plans how one input's first video stream is shown in the output and writes that plan into an
 * output record. PlanPicture finds the displayed size (turned upright unless the options say not
 * to). It then builds one filter chain in a fixed order: the colour path's filters, the scale, pad
 * and pixel-shape filters from PlanSize, then the profile's own filters. Last it picks the frame
 * rate and extends the note for people. ApplyPicturePlan copies a decided plan into the record,
 * and CopiedPictureNote gives the note when the stream is copied instead of encoded.
 */
#include "encoder/picture_plan.h"

#include <optional>

#include "encoder/colour_path.h"
#include "encoder/frame_rate_cap.h"
#include "encoder/option_text.h"
#include "encoder/picture_box.h"
#include "encoder/profile_output_records.h"
#include "platform/format.h"

namespace encoder {

namespace {

// Turning upright is on unless the last "autorotate" option is exactly "0"; with no such option it
// is on.
bool TurnsUpright(const TOutputOptions& AOutput) {
  return LastOptionValue(AOutput.ExtOptions, "autorotate").value_or("1") != "0";
}

// The filter text of the profile itself (record field, else its option text).
std::string ProfileFilters(const TOutputOptions& AOutput) {
  // The record field wins over the option text, and a "vf" line wins over a "vfilters" line.
  if (!AOutput.VideoFilters.empty()) return AOutput.VideoFilters;
  if (auto filters = LastOptionValue(AOutput.ExtOptions, "vf")) return *filters;
  return LastOptionValue(AOutput.ExtOptions, "vfilters").value_or("");
}

// Filters are joined with commas into one chain; empty filters are skipped so no empty link or
// stray comma appears.
void AddFilter(std::string& AText, const std::string& AFilter) {
  if (AFilter.empty()) return;
  if (!AText.empty()) AText += ",";
  AText += AFilter;
}

// The shape of the output's pixels: square, or those of a fixed frame shown
// at its display aspect.
std::string PixelShapeText(const std::optional<TExactFrame>& AExact, TFrameSize AFrame) {
  // The pixel shape is display aspect times height over width, written with six decimals. Example:
  // a 720x480 frame shown at 4/3 gives 1.333333*480/720 = "0.888889"; with no fixed frame, or
  // aspect 0, it is "1".
  if (!AExact || AExact->DisplayAspect <= 0) return "1";
  return platform::Format("%.6f", AExact->DisplayAspect * AFrame.Height / AFrame.Width);
}

// The stored size is shown only for non-square pixels, and the turn only when turning is on and
// the stream has a rotation, e.g. "1080x1920 portrait (turned 90°)".
std::string SourceNote(const TVideoStreamInfo& AInfo, TFrameSize ADisplayed, bool ATurned) {
  std::string note = FrameSizeText(ADisplayed);
  if (ADisplayed.Height > ADisplayed.Width) note += " portrait";
  const AVRational shape = AInfo.SampleAspect;
  if (shape.num > 0 && shape.den > 0 && shape.num != shape.den) {
    note += platform::Format(" (stored %dx%d)", AInfo.Width, AInfo.Height);
  }
  if (ATurned && AInfo.Rotation != 0) note += platform::Format(" (turned %d°)", AInfo.Rotation);
  return note;
}

std::string PlaceNote(const TPicturePlace& APlace) {
  std::string note = " → " + FrameSizeText(APlace.Picture);
  if (APlace.Scaled && APlace.ByHeight) note += platform::Format(", fitted to %d high", APlace.Picture.Height);
  if (APlace.Scaled && !APlace.ByHeight) note += platform::Format(", fitted to %d wide", APlace.Picture.Width);
  if (APlace.Padded()) note += ", on black at " + FrameSizeText(APlace.Frame);
  return note;
}

// An empty ARate means the input's own rate; when that is also unknown there is no note at all.
// "(from …)" appears only when the two rates' FrameRateText forms differ.
std::string RateNote(AVRational AInput, const std::string& ARate) {
  const bool known = AInput.num > 0 && AInput.den > 0;
  const std::optional<AVRational> rate =
      ARate.empty() ? (known ? std::optional<AVRational>(AInput) : std::nullopt) : ParseFrameRate(ARate);
  if (!rate) return {};
  std::string note = ", " + FrameRateForPeople(*rate) + " fps";
  if (known && FrameRateText(AInput) != FrameRateText(*rate)) note += " (from " + FrameRateForPeople(AInput) + ")";
  return note;
}

// The frame rate: a target's or H.263's fixed one, else the profile's as a ceiling.
std::string PlannedRate(const TVideoStreamInfo& AInfo, const TOutputOptions& AOutput, bool AFixedFrame) {
  // A disc target's norm rate wins over everything else. With a fixed frame, or no profile rate,
  // the profile's text goes through EngineFrameRate uncapped (possibly empty); otherwise the
  // profile rate caps the input's.
  const std::string target = TargetFrameRate(AOutput, AInfo.FrameRate);
  if (!target.empty()) return target;
  if (AFixedFrame || AOutput.FrameRate.empty()) return EngineFrameRate(AOutput.FrameRate);
  return CappedFrameRate(AInfo.FrameRate, AOutput.FrameRate);
}

// APlan's frame size, the filters that place the picture and its note; the
// size is chosen before anything is scaled, so that tone mapping
// (AScaleLater) works on the input's own pictures and scales after. Whether
// the frame has a fixed size.
bool PlanSize(const TVideoStreamInfo& AInfo, const TOutputOptions& AOutput, TFrameSize ADisplayed, bool ATurned,
              bool AScaleLater, TPicturePlan& APlan) {
  // An empty size, "auto" or "-1" all make the input's displayed size the box.
  const bool ownSize = AOutput.FrameSize.empty() || IsSourceFrameSize(AOutput.FrameSize);
  const std::optional<TFrameSize> box = ownSize ? ADisplayed : ParseFrameSize(AOutput.FrameSize);
  // A box that fails to parse also means no fixed frame is looked for.
  const std::optional<TExactFrame> exact = box ? ExactFrameOf(AOutput, *box, AInfo.FrameRate) : std::nullopt;
  const TFrameSize stored = TurnedStoredSize(AInfo, ATurned);
  if (!box) {
    APlan.FrameSize = AOutput.FrameSize;  // no size text: the engine names the fault
  } else if (ownSize && !exact) {
    // The input's own size, pixel shape and all.
    APlan.FrameSize = AOutput.FrameSize.empty() ? std::string() : FrameSizeText(stored);
    // Non-square stored pixels are kept and tagged, so the picture still shows at its displayed
    // shape.
    const AVRational shape = AInfo.SampleAspect;
    if (shape.num > 0 && shape.den > 0 && shape.num != shape.den) {
      AddFilter(APlan.Filters, platform::Format("setsar=%d/%d", shape.num, shape.den));
    }
    APlan.Note += " → " + FrameSizeText(stored) + ", own size";
  } else {
    // Example: displayed 1080x1920 in a 1280x720 box is limited by height: 1080*720/1920 = 405
    // wide, made even as 404, giving 404x720.
    const TPicturePlace place = PlacePicture(ADisplayed, *box, exact);
    // When tone mapping runs, the engine is told the stored size so it does not scale first; the
    // scale filter below then runs after the colour filters already in the chain.
    APlan.FrameSize = FrameSizeText(AScaleLater ? stored : place.Picture);
    if (AScaleLater) AddFilter(APlan.Filters, "scale=" + std::to_string(place.Picture.Width) + ":" +
                                                  std::to_string(place.Picture.Height));
    if (place.Padded()) {
      AddFilter(APlan.Filters, platform::Format("pad=%d:%d:%d:%d:black", place.Frame.Width, place.Frame.Height,
                                                place.Left, place.Top));
    }
    // Every placed picture gets a setsar, "1" unless a fixed frame sets a display aspect.
    AddFilter(APlan.Filters, "setsar=" + PixelShapeText(exact, place.Frame));
    APlan.Note += PlaceNote(place);
  }
  return exact.has_value();
}

}  // namespace

TPicturePlan PlanPicture(const TVideoStreamInfo& AInfo, const TOutputOptions& AOutput) {
  TPicturePlan plan;
  const bool turned = TurnsUpright(AOutput);
  const TFrameSize displayed = DisplayedSize(AInfo, turned);
  // A stream without a size leaves the plan undecided, and ApplyPicturePlan then leaves the record
  // as it is.
  if (displayed.Width <= 0) return plan;
  plan.Decided = true;
  plan.Note = SourceNote(AInfo, displayed, turned);
  const TColourPath colour = ChooseColourPath(AInfo, AOutput);
  AddFilter(plan.Filters, colour.Filters);
  // Must come after the colour filters are added, so any scale filter follows tone mapping.
  const bool exact = PlanSize(AInfo, AOutput, displayed, turned, colour.ToneMapped, plan);
  // The profile's own filters go last and work on the placed, padded picture.
  AddFilter(plan.Filters, ProfileFilters(AOutput));
  plan.Options = colour.Options;
  plan.FrameRate = PlannedRate(AInfo, AOutput, exact);
  plan.Note += RateNote(AInfo.FrameRate, plan.FrameRate);
  if (!colour.Note.empty()) plan.Note += ", " + colour.Note;
  return plan;
}

std::string CopiedPictureNote(const TVideoStreamInfo& AInfo, bool ATurned) {
  std::string note = SourceNote(AInfo, DisplayedSize(AInfo, ATurned), ATurned);
  // The rate is only shown when the input's rate is known; a copied stream gets no ceiling.
  if (AInfo.FrameRate.num > 0 && AInfo.FrameRate.den > 0) note += ", " + FrameRateForPeople(AInfo.FrameRate) + " fps";
  return note + ", copied";
}

void ApplyPicturePlan(const TPicturePlan& APlan, TOutputOptions& AOutput) {
  if (!APlan.Decided) return;
  AOutput.FrameSize = APlan.FrameSize;
  AOutput.FrameRate = APlan.FrameRate;
  AOutput.VideoFilters = APlan.Filters;
  // The colour option lines go after the record's existing option text.
  AOutput.ExtOptions = AppendOptionLine(AOutput.ExtOptions, APlan.Options);
}

}  // namespace encoder

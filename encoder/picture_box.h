#pragma once

// Where a picture goes in a device's box: the profile's frame size is the
// most the device shows, so an input keeps its displayed shape, fits inside
// the box (by height when it is taller than the box) and is never enlarged.
// Codecs and disc targets that only take fixed frame sizes get the fitted
// picture centred on black at such a size.

#include <optional>
#include <string>

#include "encoder/option_records.h"
#include "media/probe/stream_info.h"

namespace encoder {

struct TFrameSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TFrameSize&) const = default;
};

// "<width>x<height>"; nullopt for any other text or a size below 1x1.
std::optional<TFrameSize> ParseFrameSize(const std::string& AText);
std::string FrameSizeText(TFrameSize ASize);

// The size at which AInfo's picture is shown: stored size times pixel shape
// (unknown shapes count as square), width and height swapped when it is
// shown a quarter turn round and ATurned. Zero when the stream has no size.
TFrameSize DisplayedSize(const TVideoStreamInfo& AInfo, bool ATurned);

// AInfo's stored size, width and height swapped when it is shown a quarter
// turn round and ATurned.
TFrameSize TurnedStoredSize(const TVideoStreamInfo& AInfo, bool ATurned);

// A frame of fixed size that the output must have, and the shape its
// display has (width over height).
struct TExactFrame {
  TFrameSize Size;
  double DisplayAspect = 0;  // 0: square pixels
};

// The fixed frame an output record asks for, if any: the disc targets
// (record TargetType or a "target=" line of its option text; their size
// depends on the norm, taken from the target text, the record, the input's
// frame rate AInputRate or the record's default norm, in that order) and
// the H.263 codec (the largest of its sizes inside ABox).
std::optional<TExactFrame> ExactFrameOf(const TOutputOptions& AOutput, TFrameSize ABox, AVRational AInputRate);

// The frame rate of a disc target's norm ("25", "30000/1001", "24000/1001"),
// when AOutput asks for a disc target; empty otherwise.
std::string TargetFrameRate(const TOutputOptions& AOutput, AVRational AInputRate);

// Where the picture goes.
struct TPicturePlace {
  TFrameSize Picture;  // the scaled picture, in stored pixels
  TFrameSize Frame;    // the encoded frame: Picture, or the fixed frame around it
  int Left = 0;        // the picture's place in the frame
  int Top = 0;
  bool Scaled = false;    // the picture is shown at another size than the input's
  bool ByHeight = false;  // the box's height (else its width) limits the picture
  bool Padded() const { return !(Picture == Frame); }
};

// ADisplayed (square pixels) fitted inside ABox with its shape kept, never
// larger than ADisplayed, rounded to even sizes; or, when there is AExact,
// filling its frame along one side (the frame's pixel shape follows from its
// display aspect) and centred in it.
TPicturePlace PlacePicture(TFrameSize ADisplayed, TFrameSize ABox, const std::optional<TExactFrame>& AExact);

}  // namespace encoder

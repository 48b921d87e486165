#pragma once

// The picture of one input's output, decided before its task starts: its
// size inside the device's box (and the black around it where the codec or
// target takes fixed sizes), its frame rate under the profile's ceiling and
// its colour path, with a line for people that says what was decided
// ("1080x1920 portrait → 404x720, fitted to 720 high, 30 fps").

#include <string>

#include "encoder/option_records.h"
#include "media/probe/stream_info.h"

namespace encoder {

struct TPicturePlan {
  bool Decided = false;   // false: the input has no picture size; the record stays
  std::string FrameSize;  // the scaled picture's size
  std::string FrameRate;  // empty: the input's own
  std::string Filters;    // filter text after scaling (padding, pixel shape, colours, the profile's own)
  std::string Options;    // option lines for the output's colour tags
  std::string Note;       // for people
};

// The plan for the first video stream AInfo of an input under the output
// record AOutput (the profile's: its size is the box, "auto" or "-1" the
// input's own displayed size; its rate the ceiling).
TPicturePlan PlanPicture(const TVideoStreamInfo& AInfo, const TOutputOptions& AOutput);

// The note for people of a picture copied unchanged: "1280x720, 30 fps,
// copied" (a rotation tag stays for the player to turn it).
std::string CopiedPictureNote(const TVideoStreamInfo& AInfo, bool ATurned);

// AOutput with APlan's size, rate, filters and colour options.
void ApplyPicturePlan(const TPicturePlan& APlan, TOutputOptions& AOutput);

}  // namespace encoder

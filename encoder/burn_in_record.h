#pragma once

// An output record whose subtitle stream is burned into the picture
// (TOutputOptions::BurnIn): its pictures must be decoded and drawn on, so a
// video stream the record copies is converted instead, and what only a
// copied stream needs goes.

#include "encoder/option_records.h"

namespace encoder {

// Whether AOptions asks for a subtitle stream to be burned in.
bool BurnsSubtitlesIn(const TOutputOptions& AOptions);

// AOptions as the engine must take it: when it burns subtitles in and copies
// the video (VideoCodec or a "vcodec" line of ExtOptions "copy"), the video
// is converted with the container's own encoder at the input's size and
// rate, without the copy's tag (VideoTag) and bitstream filters ("vbsf"
// lines). Any other record comes back as it is.
TOutputOptions BurnInRecord(const TOutputOptions& AOptions);

}  // namespace encoder

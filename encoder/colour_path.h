#pragma once

// The colours of an output. A high dynamic range input (PQ or HLG transfer)
// going to an 8-bit output is tone-mapped to BT.709 with libavfilter's
// zscale and tonemap filters: to linear light at a nominal peak of 100, the
// Hable curve without desaturation, then BT.709 primaries, transfer and
// matrix in limited range. Any other input keeps its colours; a deeper
// input brought down to 8 bits is dithered by the scaler on the way.

#include <string>

#include "encoder/option_records.h"
#include "media/probe/stream_info.h"

namespace encoder {

struct TColourPath {
  bool ToneMapped = false;
  std::string Filters;  // filter text run after scaling; empty when none
  std::string Options;  // option lines tagging the output's colours; empty when none
  std::string Note;     // for people: "HLG tone-mapped to BT.709"; empty when none
};

// The bits per component an output of AOutput holds: those of the pixel
// format its option text names, else AInputBits for codecs that encode deep
// pictures, else 8.
int OutputBits(const TOutputOptions& AOutput, int AInputBits);

TColourPath ChooseColourPath(const TVideoStreamInfo& AInfo, const TOutputOptions& AOutput);

}  // namespace encoder

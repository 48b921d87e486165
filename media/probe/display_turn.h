#pragma once

// How a video stream is meant to be shown, read from its display matrix (the
// rotation tag phones write for pictures taken upright): the stored picture
// turned clockwise, then mirrored left to right. Needs libavformat and
// libavutil loaded.

#include <cstdint>

#include "media/ffmpeg/ffmpeg_api.h"

namespace media {

struct TDisplayTurn {
  int32_t Degrees = 0;  // clockwise, in [0, 360); rounded to whole degrees
  bool Mirror = false;  // mirrored left to right after the turn

  bool operator==(const TDisplayTurn&) const = default;
  // The turn is a multiple of a quarter turn (a turn the picture filters
  // make exactly).
  bool QuarterTurns() const { return Degrees % 90 == 0; }
  // The shown picture is the stored one on its side: width and height swap.
  bool Sideways() const { return Degrees == 90 || Degrees == 270; }
  bool Shown() const { return Degrees != 0 || Mirror; }
};

// The turn of a display matrix (nine 16.16 and 2.30 fixed-point numbers as
// libavutil/display.h lays them out). A matrix that mirrors has a negative
// determinant; its mirror is taken out first, so that the turn is what
// remains. A matrix that cannot be read (singular) gives no turn.
TDisplayTurn DisplayTurnOfMatrix(const int32_t* AMatrix);

// The turn of AStream's display matrix side data; none when it has none.
TDisplayTurn StreamDisplayTurn(const AVStream& AStream);

}  // namespace media

#pragma once

// Turning decoded pictures upright (option autorotate): the library filters
// that show a stored picture the way its display matrix says, put first in
// the stream's filter graph, and the size the turned picture has.

#include <vector>

#include "media/ffmpeg/ffmpeg_api.h"
#include "media/probe/display_turn.h"

namespace engine {

// A library filter: its kind and arguments (none when empty).
struct TFilterStep {
  const char* Kind;
  const char* Args;
};

// The filters that show a stored picture turned and mirrored as ATurn says,
// in order; at most two. Empty for no turn or for a turn that is not a
// multiple of a quarter turn (such pictures are encoded as stored).
std::vector<TFilterStep> UprightFilters(const media::TDisplayTurn& ATurn);

// The size of a picture of AWidth x AHeight once turned by ATurn.
void TurnedSize(const media::TDisplayTurn& ATurn, int& AWidth, int& AHeight);

// Links the filters of ATurn into AGraph after ALast, which becomes the last
// of them (it stays when there are none). 0, or the library's (negative)
// error code.
int AppendUprightFilters(AVFilterGraph& AGraph, const media::TDisplayTurn& ATurn, AVFilterContext*& ALast);

}  // namespace engine

#include "engine/video/upright_filters.h"

#include <string>
#include <utility>

#include "engine/video/graph_parts.h"

namespace engine {

namespace {

using media::ff::avfilter;

// The filters of each quarter turn, without and with the mirror after it.
// transpose's directions with "_flip" mirror the other way than their plain
// ones, so a turn and a mirror is a single transpose.
struct TUprightRow {
  int32_t degrees;
  bool mirror;
  std::vector<TFilterStep> steps;
};

const std::vector<TUprightRow>& UprightRows() {
  static const std::vector<TUprightRow> rows = {
      {90, false, {{"transpose", "dir=clock"}}},
      {180, false, {{"hflip", ""}, {"vflip", ""}}},
      {270, false, {{"transpose", "dir=cclock"}}},
      {0, true, {{"hflip", ""}}},
      {90, true, {{"transpose", "dir=cclock_flip"}}},
      {180, true, {{"vflip", ""}}},
      {270, true, {{"transpose", "dir=clock_flip"}}},
  };
  return rows;
}

}  // namespace

std::vector<TFilterStep> UprightFilters(const media::TDisplayTurn& ATurn) {
  for (const TUprightRow& row : UprightRows()) {
    if (row.degrees == ATurn.Degrees && row.mirror == ATurn.Mirror) return row.steps;
  }
  return {};
}

void TurnedSize(const media::TDisplayTurn& ATurn, int& AWidth, int& AHeight) {
  if (ATurn.Sideways()) std::swap(AWidth, AHeight);
}

int AppendUprightFilters(AVFilterGraph& AGraph, const media::TDisplayTurn& ATurn, AVFilterContext*& ALast) {
  for (const TFilterStep& step : UprightFilters(ATurn)) {
    AVFilterContext* filter = nullptr;
    const std::string name = std::string("upright_") + step.Kind;
    int result = CreateFilter(AGraph, &filter, step.Kind, name.c_str(), step.Args);
    if (result < 0) return result;
    result = avfilter.avfilter_link(ALast, 0, filter, 0);
    if (result < 0) return result;
    ALast = filter;
  }
  return 0;
}

}  // namespace engine

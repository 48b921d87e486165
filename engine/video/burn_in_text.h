#pragma once

// The filter text that draws a text subtitle stream into the picture: the
// library's "subtitles" filter (libass) reading the stream from its file,
// framed by time shifts when the pictures' times are not the file's.
// Needs no library loaded.

#include <cstdint>
#include <string>

namespace engine {

struct TBurnInSource {
  std::string FileName;         // the file as the input was opened (any characters)
  int32_t SubtitleIndex = 0;    // the stream among that file's subtitle streams
  std::string CharEnc;          // the decoders' sub_charenc; empty: none
  int32_t OriginalWidth = 0;    // the displayed size the text is laid out for;
  int32_t OriginalHeight = 0;   // 0 x 0: the picture's own
  // Microseconds added to a picture's time to give the time of the
  // subtitle file (the pictures' time base is 1/1000000).
  int64_t Shift = 0;
};

// AValue with a backslash before every character that one level of the
// filter-graph syntax reads as special (quotes, backslashes, separators of
// options, filters and graphs, labels, white space). Two levels, as for an
// option value inside a graph description: EscapeFilterValue(EscapeFilterValue(x)).
std::string EscapeFilterValue(const std::string& AValue);

// The chain of filters (graph-description text, commas between them) that
// draws ASource into the pictures.
std::string BurnInFilterText(const TBurnInSource& ASource);

}  // namespace engine

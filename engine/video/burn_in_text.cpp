#include "engine/video/burn_in_text.h"

#include <string_view>

#include "platform/format.h"

namespace engine {

namespace {

// What av_get_token, which reads both the options of a filter and the
// filters of a graph, takes as more than a plain character; white space
// counts because it is trimmed at both ends of a token.
constexpr std::string_view kSpecial = "\\'\":=,;[] \t\r\n";

// An option value as written inside a graph description.
std::string GraphValue(const std::string& AValue) { return EscapeFilterValue(EscapeFilterValue(AValue)); }

}  // namespace

std::string EscapeFilterValue(const std::string& AValue) {
  std::string escaped;
  escaped.reserve(AValue.size() * 2);
  for (const char c : AValue) {
    if (kSpecial.find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string BurnInFilterText(const TBurnInSource& ASource) {
  std::string draw = "subtitles=filename=" + GraphValue(ASource.FileName) +
                     platform::Format(":si=%d", ASource.SubtitleIndex);
  if (!ASource.CharEnc.empty()) draw += ":charenc=" + GraphValue(ASource.CharEnc);
  if (ASource.OriginalWidth > 0 && ASource.OriginalHeight > 0) {
    draw += platform::Format(":original_size=%dx%d", ASource.OriginalWidth, ASource.OriginalHeight);
  }
  if (ASource.Shift == 0) return draw;
  // In seconds over the link's time base, whatever that is, rounded to
  // whole ticks (setpts cuts the fraction off); the expression reads "+-"
  // as adding a negative number.
  const auto by = [](int64_t AMicroseconds) {
    return "setpts=PTS+round(" + std::to_string(AMicroseconds) + "/1000000/TB)";
  };
  return by(ASource.Shift) + "," + draw + "," + by(-ASource.Shift);
}

}  // namespace engine

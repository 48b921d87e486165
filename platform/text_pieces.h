#pragma once

// A text cut into pieces at every occurrence of a separator (exact,
// case-sensitive).

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every piece, empty ones included: "a||b" cut at "|" gives "a", "", "b";
// always at least one piece (an empty source gives one empty piece; an
// empty separator, the source itself).
std::vector<std::string> TextPieces(std::string_view ASource, std::string_view ASeparator);

// The non-empty pieces only: two separators in a row or one at either end
// give no empty piece, and an empty source gives none.
std::vector<std::string> NonEmptyTextPieces(std::string_view ASource, std::string_view ASeparator);

}  // namespace platform

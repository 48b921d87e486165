/*
 * Splits text at each exact occurrence of a separator; NonEmptyTextPieces filters the empty pieces
 * out of TextPieces' result.
 */
#include "platform/text_pieces.h"

#include <algorithm>

namespace platform {

std::vector<std::string> TextPieces(std::string_view ASource, std::string_view ASeparator) {
  std::vector<std::string> pieces;
  if (!ASeparator.empty()) {
    for (size_t found = ASource.find(ASeparator); found != std::string_view::npos;
         found = ASource.find(ASeparator)) {
      pieces.emplace_back(ASource.substr(0, found));
      // Cutting off each piece and its separator lets the next find start from the front; the rest
      // after the last separator becomes the final piece, so "a|" gives "a" and "".
      ASource.remove_prefix(found + ASeparator.size());
    }
  }
  pieces.emplace_back(ASource);
  return pieces;
}

std::vector<std::string> NonEmptyTextPieces(std::string_view ASource, std::string_view ASeparator) {
  std::vector<std::string> pieces = TextPieces(ASource, ASeparator);
  pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
  return pieces;
}

}  // namespace platform

#include "engine/video/filter_chain_plan.h"

#include <algorithm>
#include <string_view>

namespace engine {

namespace {

struct TPiece {
  std::string text;  // the filter as written
  std::string name;  // its name, without an "@instance" suffix
  std::string args;
};

std::string Trimmed(std::string_view AText) {
  const size_t first = AText.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(AText.substr(first, AText.find_last_not_of(" \t\r\n") - first + 1));
}

// The name of the filter in APiece, past any input labels and up to its
// arguments, output labels or "@instance".
std::string NameOf(std::string_view APiece) {
  while (APiece.starts_with('[')) {
    const size_t close = APiece.find(']');
    if (close == std::string_view::npos) return {};
    APiece = APiece.substr(close + 1);
    APiece = APiece.substr(std::min(APiece.find_first_not_of(" \t"), APiece.size()));
  }
  return Trimmed(APiece.substr(0, APiece.find_first_of("=[@")));
}

TPiece PieceOf(std::string_view AText) {
  TPiece piece{Trimmed(AText), {}, {}};
  piece.name = NameOf(piece.text);
  const size_t equals = piece.text.find('=');
  if (equals != std::string::npos) piece.args = piece.text.substr(equals + 1);
  return piece;
}

// The filters of AText at the commas outside quotes and escapes; AChain
// tells whether the text is a plain chain (no labels, no ";").
std::vector<TPiece> PiecesOf(const std::string& AText, bool& AChain) {
  std::vector<TPiece> pieces;
  AChain = true;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\\') {
      ++i;
    } else if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && c == '[') {
      AChain = false;
    } else if (!quoted && (c == ',' || c == ';')) {
      AChain = AChain && c == ',';
      pieces.push_back(PieceOf(std::string_view(AText).substr(start, i - start)));
      start = i + 1;
    }
  }
  pieces.push_back(PieceOf(std::string_view(AText).substr(start)));
  return pieces;
}

void Append(std::string& AText, const std::string& AFilter) {
  if (!AText.empty()) AText += ',';
  AText += AFilter;
}

}  // namespace

bool PlanFilterChain(const std::string& AText, const media::TNativeFilterRegistry& ARegistry, TFilterChainPlan& APlan,
                     std::string& AWhy) {
  APlan = TFilterChainPlan{};
  bool chain = true;
  const std::vector<TPiece> pieces = PiecesOf(AText, chain);
  bool native = false;
  for (const TPiece& piece : pieces) native = native || ARegistry.Find(piece.name) != nullptr;
  if (!native) {
    APlan.head = AText;
    return true;
  }
  if (!chain) {
    AWhy = "Native video filters can only be used in a plain chain of filters separated by commas: \"" + AText + "\"";
    return false;
  }
  for (const TPiece& piece : pieces) {
    if (const media::TNativeFilterRecord* record = ARegistry.Find(piece.name)) {
      APlan.stages.push_back({record, piece.args, {}});
    } else {
      Append(APlan.stages.empty() ? APlan.head : APlan.stages.back().text, piece.text);
    }
  }
  return true;
}

}  // namespace engine

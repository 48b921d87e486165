#include "cli/input_list.h"

#include <fstream>

namespace cli {

namespace {

void ReadLines(std::istream& AStream, std::vector<std::string>& AFiles) {
  std::string line;
  while (std::getline(AStream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) AFiles.push_back(line);
  }
}

}  // namespace

bool GatherInputs(const TProfileCommand& ACommand, std::istream& AStandardInput, std::vector<std::string>& AFiles,
                  std::string& AError) {
  AFiles = ACommand.Files;
  for (const std::string& list : ACommand.FilesFrom) {
    if (list == "-") {
      ReadLines(AStandardInput, AFiles);
      continue;
    }
    std::ifstream stream(list);
    if (!stream) {
      AError = "cannot read the list \"" + list + "\"";
      return false;
    }
    ReadLines(stream, AFiles);
  }
  return true;
}

std::vector<std::string> ShareOf(const std::vector<std::string>& AFiles, const TShard& AShard) {
  std::vector<std::string> share;
  for (size_t position = 0; position < AFiles.size(); ++position) {
    if (position % static_cast<size_t>(AShard.Count) == static_cast<size_t>(AShard.Index)) {
      share.push_back(AFiles[position]);
    }
  }
  return share;
}

}  // namespace cli

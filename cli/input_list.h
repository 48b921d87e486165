#pragma once

// The input files of a conversion: those on the command line, then the
// lines of each --files-from list in order; and the share of one machine
// (--shard K/N).

#include <istream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace cli {

// The full input list. A list file holds one path a line ("-" reads standard
// input, AStandardInput); empty lines are skipped and a line's CR end is
// dropped. False with the reason in AError for a list that cannot be read.
bool GatherInputs(const TProfileCommand& ACommand, std::istream& AStandardInput, std::vector<std::string>& AFiles,
                  std::string& AError);

// The files whose position in AFiles, counted from 0, leaves remainder
// AShard.Index when divided by AShard.Count, in their order.
std::vector<std::string> ShareOf(const std::vector<std::string>& AFiles, const TShard& AShard);

}  // namespace cli

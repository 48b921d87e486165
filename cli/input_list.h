#pragma once

// The input files of a conversion: those on the command line, then the
// names of each --files-from and --files-from0 list in order.

#include <istream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace cli {

// The full input list. A list file holds one path a line, or NUL-separated
// paths ("-" reads standard input, AStandardInput); blank names are skipped
// and a line's CR end is dropped. False with the reason in AError for a list
// that is a folder, cannot be read or names no file, and for no input at all.
bool GatherInputs(const TProfileCommand& ACommand, std::istream& AStandardInput, std::vector<std::string>& AFiles,
                  std::string& AError);

}  // namespace cli

#pragma once

// The files and folders named on the program's command line, as a file
// manager's "Open with" passes them. Qt-free.

#include <string>
#include <vector>

namespace app {

// Every argument after the program's name (what Qt leaves of them: its own
// options are taken out first), made absolute against the current folder,
// in the order given. A name is taken as it is, existing or not: one that
// cannot be read fails when its row is converted, with its name.
std::vector<std::string> CommandLinePaths(int argc, const char* const* argv);

}  // namespace app

#pragma once

#include <functional>
#include <string>
#include <vector>

namespace settings {

// The full names (folder + "/" + name) of the profile files in folder: the
// entries whose names end in ".pf" (any letter case) and that are no
// folders, hidden ones included, ordered by name without regard to case
// (the order in which the installation's file listing presented them), names
// differing only in case by their bytes. A missing or unreadable folder
// gives none. afterEach, when given, runs after each entry found.
std::vector<std::string> ListProfileFiles(const std::string& folder,
                                          const std::function<void()>& afterEach = nullptr);

}  // namespace settings

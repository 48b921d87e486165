#pragma once

#include <functional>
#include <string>

namespace platform {

// Handing a document, folder or link to the desktop shell. The user-interface
// layer installs the hook that does it; below that layer, code asks through
// ShellOpen. Without a hook ShellOpen does nothing and returns false.
using ShellOpenHook = std::function<bool(const std::string& target)>;

// Installs (or, with an empty hook, removes) the shell-open hook.
void SetShellOpenHook(ShellOpenHook hook);
// Asks the hook to open the target; returns the hook's result.
bool ShellOpen(const std::string& target);

}  // namespace platform

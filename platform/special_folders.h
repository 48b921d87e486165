#pragma once

#include <string>

namespace platform {

// The user's folders after the XDG base-directory rules. None ends in "/";
// a folder that cannot be named (no home folder known) is the empty text.
// The variables are read on every call, so a changed environment counts.

// $XDG_CONFIG_HOME, else ~/.config.
std::string RoamingAppDataFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string LocalAppDataFolder();
// XDG_DOCUMENTS_DIR of user-dirs.dirs in the configuration folder (with
// $HOME expanded), else ~/Documents.
std::string DocumentsFolder();

// The folder of the running executable, WITH a trailing "/".
std::string ApplicationFolder();

}  // namespace platform

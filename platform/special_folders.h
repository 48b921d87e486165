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

// Creates the folder and every missing parent; trailing "/" are ignored.
// Reports nothing: a folder that cannot be created fails later, where
// something is written into it.
void CreateFolder(std::string APath);

// The folder of the running executable, WITH a trailing "/".
std::string ApplicationFolder();

// The folder of the program's data (profile/, language/, help/, lib/ and
// product.ini), WITH a trailing "/": DataFolderOf(ApplicationFolder()).
std::string DataFolder();
// The data folder for a program in applicationFolder ("/" appended when
// missing, the current folder when empty): that folder itself when product.ini lies in it (a build's bin/,
// a copy unpacked in one folder), else ../share/vaskconverter/ relative to it
// when product.ini lies there (an installation under a prefix such as /usr),
// else that folder itself, where the missing files are then reported.
std::string DataFolderOf(std::string applicationFolder);

}  // namespace platform

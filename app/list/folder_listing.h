#pragma once

// The entries of a folder that a batch add looks at. Qt-free.

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct TFolderEntry {
  std::string Name;       // the entry's name within its folder
  bool IsFolder = false;  // a sub-folder (a link to a folder counts as one)
  bool IsLink = false;    // a symbolic link
};

// Whether AName matches the pattern "*." + AExt: with AExt "*" (or empty)
// every name does; otherwise names ending in "." + AExt, where "*" and "?"
// in AExt stand for any run of characters and any one character. Letter
// case does not count, as with the pattern matching of desktop file dialogs.
bool MatchesExtension(std::string_view AName, std::string_view AExt);

// The entries of AFolder, files and folders alike, whose names match AExt
// (as MatchesExtension), sorted by name without regard to letter case.
// Subtitle files (media::IsSubtitleFileName) are left out even when AExt is
// "*": they are never films. A folder that cannot be read gives no entries.
std::vector<TFolderEntry> ListFolderEntries(const std::string& AFolder, std::string_view AExt);

// The files in AFolder and all its sub-folders whose names match one of
// AExts (as MatchesExtension), as paths under AFolder: each folder's entries
// in ListFolderEntries' order, a sub-folder's files at its place. Links to
// folders are not followed, so that a link back up cannot make it endless.
std::vector<std::string> ListFilesBelow(const std::string& AFolder, const std::vector<std::string>& AExts);

// AFolder + "/" + AName, without doubling a "/" that ends AFolder.
std::string JoinPath(const std::string& AFolder, const std::string& AName);

}  // namespace app

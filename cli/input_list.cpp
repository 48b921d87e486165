/*
 * Builds a profile run's input list. The command line's files come first, then the names read from
 * each --files-from list, in order, all appended to the same vector. ReadList opens standard input
 * or a file and passes it to ReadNames, which splits the names and filters out blank ones. Any
 * list that yields no name stops the gathering and gives its reason.
 */
#include "cli/input_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace cli {

namespace {

bool IsBlank(const std::string& AText) {
  return std::all_of(AText.begin(), AText.end(), [](unsigned char AChar) { return std::isspace(AChar) != 0; });
}

// The names of a list: one a line (a CR end dropped), or NUL-separated;
// blank ones skipped.
size_t ReadNames(std::istream& AStream, bool ANulSeparated, std::vector<std::string>& AFiles) {
  size_t count = 0;
  std::string name;
  // The delimiter picks the format: with NUL separation a newline stays inside a name. The last
  // name needs no trailing separator, since getline still succeeds when it reaches the end.
  while (std::getline(AStream, name, ANulSeparated ? '\0' : '\n')) {
    // Only line mode drops a CR, so a CRLF line such as "a.mp4\r" gives "a.mp4".
    if (!ANulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (IsBlank(name)) continue;
    AFiles.push_back(name);
    ++count;
  }
  return count;
}

// The names of the list ALIST, or false with the reason.
bool ReadList(const TFileList& AList, std::istream& AStandardInput, std::vector<std::string>& AFiles,
              std::string& AError) {
  if (AList.Path == "-") {
    // The count covers this list alone, not AFiles' size, so a list of only blank lines fails even
    // when other inputs are already gathered.
    if (ReadNames(AStandardInput, AList.NulSeparated, AFiles) > 0) return true;
    AError = "the list on standard input names no file";
    return false;
  }
  struct stat info {};
  // A folder gets its own message here rather than the general "cannot read" or "names no file"
  // text.
  if (::stat(AList.Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    AError = "the list \"" + AList.Path + "\" is a folder, not a file of names";
    return false;
  }
  std::ifstream stream(AList.Path, std::ios::binary);
  if (!stream) {
    AError = "cannot read the list \"" + AList.Path + "\"";
    return false;
  }
  if (ReadNames(stream, AList.NulSeparated, AFiles) > 0) return true;
  AError = "the list \"" + AList.Path + "\" names no file";
  return false;
}

}  // namespace

bool GatherInputs(const TProfileCommand& ACommand, std::istream& AStandardInput, std::vector<std::string>& AFiles,
                  std::string& AError) {
  // AFiles is replaced, not appended to, so the command-line files always come ahead of every
  // list's names.
  AFiles = ACommand.Files;
  for (const TFileList& list : ACommand.FilesFrom) {
    if (!ReadList(list, AStandardInput, AFiles, AError)) return false;
  }
  if (AFiles.empty()) {
    AError = "no input files";
    return false;
  }
  return true;
}

}  // namespace cli

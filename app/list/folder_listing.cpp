/*
 * Reads folders for batch adds. A case-insensitive glob decides which names fit an extension
 * pattern. ListFolderEntries reads one folder into a case-insensitively sorted list, and
 * ListFilesBelow recurses through sub-folders with it, skipping links to folders. A folder that
 * fails to read ends its listing quietly instead of throwing.
 */
#include "app/list/folder_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "media/subtitles/side_files.h"

namespace app {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// "*" any run of characters, "?" any one character, letters without regard to case.
bool Glob(std::string_view APattern, std::string_view AName) {
  // The match is greedy, with backtracking to the last '*': starP and starN remember where that
  // star stood and how much it had taken, and on a mismatch the star takes one more character. For
  // "*.mp4" against "a.mp4", '.' first fails at 'a', the star grows to cover 'a', and ".mp4" then
  // matches.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < AName.size()) {
    if (p < APattern.size() && (APattern[p] == '?' || Lower(APattern[p]) == Lower(AName[n]))) {
      ++p;
      ++n;
    } else if (p < APattern.size() && APattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < APattern.size() && APattern[p] == '*') ++p;
  return p == APattern.size();
}

bool LessWithoutCase(const TFolderEntry& a, const TFolderEntry& b) {
  const auto lowerLess = [](char x, char y) {
    return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
  };
  // Names are compared without case first. Names equal but for case ("A.mkv", "a.mkv") fall back
  // to byte order, so the sort is strict and its result repeatable.
  if (std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(), lowerLess)) return true;
  if (std::lexicographical_compare(b.Name.begin(), b.Name.end(), a.Name.begin(), a.Name.end(), lowerLess)) return false;
  return a.Name < b.Name;
}

}  // namespace

bool MatchesExtension(std::string_view AName, std::string_view AExt) {
  if (AExt.empty() || AExt == "*") return true;
  // AExt "mkv" builds "*.mkv", which matches "Film.MKV" but not "mkv".
  return Glob("*." + std::string(AExt), AName);
}

std::vector<TFolderEntry> ListFolderEntries(const std::string& AFolder, std::string_view AExt) {
  namespace fs = std::filesystem;
  std::vector<TFolderEntry> entries;
  std::error_code error;
  fs::directory_iterator it(fs::path(AFolder), error);
  // increment(error) ends the loop at the first read error instead of throwing; entries read
  // before it are kept.
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!MatchesExtension(name, AExt)) continue;
    std::error_code ignored;
    // is_directory follows links and reads false on error, so an entry whose target cannot be read
    // is treated as a file.
    const bool folder = it->is_directory(ignored);
    // Subtitle files are never films, whatever the pattern.
    if (!folder && media::IsSubtitleFileName(name)) continue;
    entries.push_back({std::move(name), folder, it->is_symlink(ignored)});
  }
  std::sort(entries.begin(), entries.end(), LessWithoutCase);
  return entries;
}

namespace {

void CollectFilesBelow(const std::string& AFolder, const std::vector<std::string>& AExts,
                       std::vector<std::string>& AFiles) {
  for (const TFolderEntry& entry : ListFolderEntries(AFolder, "*")) {
    const std::string path = JoinPath(AFolder, entry.Name);
    if (entry.IsFolder) {
      if (!entry.IsLink) CollectFilesBelow(path, AExts, AFiles);
    } else if (std::any_of(AExts.begin(), AExts.end(),
                           [&](const std::string& ext) { return MatchesExtension(entry.Name, ext); })) {
      AFiles.push_back(path);
    }
  }
}

}  // namespace

std::vector<std::string> ListFilesBelow(const std::string& AFolder, const std::vector<std::string>& AExts) {
  std::vector<std::string> files;
  CollectFilesBelow(AFolder, AExts, files);
  return files;
}

std::string JoinPath(const std::string& AFolder, const std::string& AName) {
  if (!AFolder.empty() && AFolder.back() == '/') return AFolder + AName;
  return AFolder + "/" + AName;
}

}  // namespace app

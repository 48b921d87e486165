/*
 * Works out the user's XDG configuration, data and documents folders from the environment, the
 * password database and user-dirs.dirs, and the program's own and data folders from
 * /proc/self/exe. The user folders fall back to HomeFolder, and AbsolutePathVariable and
 * WithoutTrailingSlashes keep the results absolute and free of trailing slashes. ApplicationFolder
 * feeds DataFolderOf, which probes candidate folders for product.ini. Nothing is cached, so each
 * call reads the environment and the files again.
 */
#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Keeps a lone "/" so the root stays a path: "/home/a//" becomes "/home/a", while "/" stays "/".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The value of an environment variable when it is set to an absolute path;
// the XDG rules say that relative values are to be ignored.
std::optional<std::string> AbsolutePathVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return WithoutTrailingSlashes(value);
}

std::string HomeFolder() {
  // HOME wins over the password database; when neither gives an absolute path the result is empty,
  // and callers then name no folder.
  if (auto home = AbsolutePathVariable("HOME")) return *home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // getpwuid_r stores the entry's strings in buffer, so pw_dir is copied before buffer goes away;
  // a failed lookup or a relative directory falls through to the empty text.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
      result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return WithoutTrailingSlashes(result->pw_dir);
  }
  return std::string();
}

// The variable's folder, else the given folder below the home folder.
std::string XdgFolder(const char* variable, std::string_view belowHome) {
  if (auto folder = AbsolutePathVariable(variable)) return *folder;
  const std::string home = HomeFolder();
  // With XDG_CONFIG_HOME unset and HOME=/home/a, "/home/a" + "/" + ".config" gives
  // "/home/a/.config".
  return home.empty() ? std::string() : home + "/" + std::string(belowHome);
}

// Undoes the shell quoting of a user-dirs.dirs value: "$HOME/Text \"x\"".
std::string Unquote(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string();
  value = value.substr(1, value.size() - 2);
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash makes the next character literal, so \"x\" comes out as "x"; a backslash as the
    // very last character is kept.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

// XDG_DOCUMENTS_DIR="$HOME/..." or XDG_DOCUMENTS_DIR="/..." from the file.
std::optional<std::string> UserDirsDocuments(const std::string& fileName) {
  std::ifstream file(fileName);
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  for (std::string line; std::getline(file, line);) {
    // Only the first XDG_DOCUMENTS_DIR line counts: every path below returns, so later lines are
    // never read.
    if (!line.starts_with(kKey)) continue;
    std::string value = Unquote(std::string_view(line).substr(kKey.size()));
    if (value.starts_with("$HOME")) {
      const std::string home = HomeFolder();
      if (home.empty()) return std::nullopt;
      // Replaces the five characters of "$HOME": "$HOME/Text" with home "/home/a" gives
      // "/home/a/Text".
      value = home + value.substr(5);
    }
    // An unquoted or relative value gives nullopt, so DocumentsFolder falls back to ~/Documents.
    if (value.starts_with('/')) return WithoutTrailingSlashes(value);
    return std::nullopt;
  }
  return std::nullopt;
}

bool HoldsProductFile(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / "product.ini", error);
}

}  // namespace

std::string RoamingAppDataFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string LocalAppDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string DocumentsFolder() {
  const std::string config = RoamingAppDataFolder();
  if (!config.empty()) {
    if (auto documents = UserDirsDocuments(config + "/user-dirs.dirs")) return *documents;
  }
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/Documents";
}

std::string ApplicationFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    // readlink writes no terminating zero and cuts the path at the buffer size, so a length equal
    // to the size may be cut off; the loop then doubles the buffer and tries again.
    if (static_cast<size_t>(length) < buffer.size()) {
      const std::string path(buffer.data(), static_cast<size_t>(length));
      // Keeps the last "/": "/usr/bin/vask" gives "/usr/bin/".
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string DataFolder() { return DataFolderOf(ApplicationFolder()); }

std::string DataFolderOf(std::string applicationFolder) {
  if (applicationFolder.empty()) applicationFolder = ".";
  if (applicationFolder.back() != '/') applicationFolder += '/';
  if (HoldsProductFile(applicationFolder)) return applicationFolder;
  const std::filesystem::path installed =
      (std::filesystem::path(applicationFolder) / "../share/vaskconverter/").lexically_normal();
  return HoldsProductFile(installed) ? installed.string() : applicationFolder;
}

void CreateFolder(std::string APath) {
  while (!APath.empty() && APath.back() == '/') APath.pop_back();
  std::error_code error;
  if (std::filesystem::is_directory(APath, error)) return;
  std::filesystem::create_directories(APath, error);
}

}  // namespace platform

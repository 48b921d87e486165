/*
 * Lists the profile files of a folder. It walks the folder once, keeping each name whose last
 * three bytes are ".pf" in any ASCII case and that is no folder, and calls afterEach for every
 * entry. It then sorts the names without regard to case and only at the end puts the folder in
 * front.
 */
#include "settings/profile_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace settings {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsProfileName(const std::string& name) {
  constexpr std::string_view kExt = ".pf";
  if (name.size() < kExt.size()) return false;
  for (size_t i = 0; i < kExt.size(); ++i) {
    if (LowerAscii(name[name.size() - kExt.size() + i]) != kExt[i]) return false;
  }
  return true;
}

// Caseless order comes first, and bytes decide only between names equal without case. For example
// "A.pf" comes before "a.pf" since 'A' < 'a', so the order never depends on the order in which the
// folder listed them.
bool NameLess(const std::string& a, const std::string& b) {
  const auto caseless = [](char x, char y) { return LowerAscii(x) < LowerAscii(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), caseless)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), caseless)) return false;
  return a < b;
}

}  // namespace

std::vector<std::string> ListProfileFiles(const std::string& folder, const std::function<void()>& afterEach) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  // An error at opening or at any step ends the loop quietly with the names found so far, so a
  // missing folder gives an empty list.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code ignored;
    if (IsProfileName(name) && !it->is_directory(ignored)) names.push_back(name);
    if (afterEach) afterEach();
  }
  std::sort(names.begin(), names.end(), NameLess);
  // The folder is added after sorting, so the order goes by file name alone.
  for (std::string& name : names) name = folder + "/" + name;
  return names;
}

}  // namespace settings

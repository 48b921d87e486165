#include "platform/system_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// The language part of a locale name: "zh_CN.UTF-8@x" gives "zh"; "C",
// "C.UTF-8" and "POSIX" give none.
std::string LanguageOfLocale(std::string_view ALocale) {
  const std::string_view language = ALocale.substr(0, ALocale.find_first_of("_.@-"));
  if (language == "C" || language == "POSIX") return {};
  std::string code;
  for (const char letter : language) {
    if (!std::isalpha(static_cast<unsigned char>(letter))) return {};
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  }
  return code;
}

// The locale entries that name the user's languages: every entry given in
// LANGUAGE, else the first of the others that is set and not empty.
std::vector<std::string_view> LocaleEntries(const std::function<const char*(const char*)>& AGetEnv) {
  std::vector<std::string_view> entries;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = AGetEnv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string_view locale = value;
    if (std::string_view(name) != "LANGUAGE") return {locale};
    // LANGUAGE is a list of preferences, most wanted first.
    while (!locale.empty()) {
      const size_t colon = std::min(locale.find(':'), locale.size());
      if (colon > 0) entries.push_back(locale.substr(0, colon));
      locale.remove_prefix(std::min(colon + 1, locale.size()));
    }
    if (!entries.empty()) return entries;
  }
  return entries;
}

}  // namespace

std::string SystemLanguage() {
  const std::vector<std::string_view> entries = LocaleEntries([](const char* AName) { return std::getenv(AName); });
  return entries.empty() ? std::string() : LanguageOfLocale(entries.front());
}

std::vector<std::string> LocaleLanguageTags(const std::function<const char*(const char*)>& AGetEnv) {
  std::vector<std::string> tags;
  for (const std::string_view entry : LocaleEntries(AGetEnv)) {
    if (std::string tag = LanguageOfLocale(entry); !tag.empty()) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace platform

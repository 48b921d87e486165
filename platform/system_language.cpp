#include "platform/system_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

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

}  // namespace

std::string SystemLanguage() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string_view locale = value;
    // LANGUAGE is a list of preferences: the first one given counts.
    if (std::string_view(name) == "LANGUAGE") {
      locale.remove_prefix(std::min(locale.find_first_not_of(':'), locale.size()));
      locale = locale.substr(0, locale.find(':'));
    }
    if (locale.empty()) continue;
    return LanguageOfLocale(locale);
  }
  return {};
}

}  // namespace platform

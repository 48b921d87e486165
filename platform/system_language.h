#pragma once

// The language the user's locale asks for, read from the environment as
// gettext reads it for messages: LANGUAGE (a list), LC_ALL, LC_MESSAGES,
// then LANG, the first one set and not empty.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The ISO 639 code of that language in lower case ("zh" for "zh_CN.UTF-8",
// "ja" for "ja:en"); empty when none is set, or for the "C" and "POSIX"
// locales, which name no language.
std::string SystemLanguage();

// Every language the locale names, in its order, as the raw lower-case codes
// SystemLanguage gives ("ja", "en" for LANGUAGE "ja:en"); AGetEnv reads the
// variables (getenv, or a test's own). The "C" and "POSIX" entries name none.
std::vector<std::string> LocaleLanguageTags(const std::function<const char*(const char*)>& AGetEnv);

}  // namespace platform

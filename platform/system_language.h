#pragma once

// The language the user's locale asks for, read from the environment as
// gettext reads it for messages: LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES, then LANG, the first one set and not empty.

#include <string>

namespace platform {

// The ISO 639 code of that language in lower case ("zh" for "zh_CN.UTF-8",
// "ja" for "ja:en"); empty when none is set, or for the "C" and "POSIX"
// locales, which name no language.
std::string SystemLanguage();

}  // namespace platform

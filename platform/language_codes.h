#pragma once

// Language tags as one code: the ISO 639-2/T code ("deu") of a tag in any
// of the forms films, file names and viewers use: ISO 639-1 ("de"), ISO
// 639-2/B ("ger") or /T ("deu"), or an English name ("German"), letter
// case aside. The table comes from Debian's iso-codes
// (scripts/make-language-codes); nothing is read at run time.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The ISO 639-2/T code of ATag; a regional tag counts by its language
// ("en-US", "pt_BR"); empty for anything else, and for the codes that name
// no language ("und", "zxx", "mis", "mul").
std::string NormaliseLanguage(std::string_view ATag);

// The English name of a language tag (any form NormaliseLanguage takes) for
// texts: "deu" and "ger" give "German", "ell" gives "Modern Greek"; empty
// for an unknown tag.
std::string LanguageName(std::string_view ATag);

// What reads an environment variable: getenv, or a test's own.
using TEnvironmentReader = std::function<const char*(const char*)>;

// The languages of the user's locale as ISO 639-2/T codes, most wanted
// first and each once: the LANGUAGE list, else LC_ALL, LC_MESSAGES or LANG
// (the first set), as platform/system_language.h reads them:
// "de_DE.UTF-8" gives {"deu"}, LANGUAGE "zh_CN:en" gives {"zho", "eng"};
// "C", "POSIX" and unknown languages give none.
std::vector<std::string> LocaleLanguages(const TEnvironmentReader& AGetEnv);

}  // namespace platform

// Language tags in every form films, side files and viewers use become one
// ISO 639-2/T code, and the locale's languages come as such codes.

#include "platform/language_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/language_code_table.h"

namespace {

// NormaliseLanguage accepts two-letter codes, bibliographic and terminology codes, and English
// names in any case. It ignores surrounding blanks and anything after '-' or '_'. Unknown, empty,
// special and ambiguous tags give an empty string, while '-US' gives nothing because no language
// comes before the separator.
TEST(LanguageCodesTest, EveryFormOfATagGivesTheTerminologyCode) {
  const struct {
    const char* tag;
    const char* code;
  } cases[] = {
      {"de", "deu"}, {"ger", "deu"}, {"deu", "deu"}, {"German", "deu"}, {"GERMAN", "deu"}, {" De ", "deu"},
      {"zh", "zho"}, {"chi", "zho"}, {"zho", "zho"}, {"Chinese", "zho"},
      {"fr", "fra"}, {"fre", "fra"}, {"fra", "fra"}, {"french", "fra"},
      {"en", "eng"}, {"eng", "eng"}, {"English", "eng"}, {"en-US", "eng"}, {"pt_BR", "por"},
      {"cze", "ces"}, {"Czech", "ces"},                                 // B and T differ
      {"Castilian", "spa"}, {"Spanish", "spa"}, {"Modern Greek", "ell"}, {"Greek", "ell"}, {"gre", "ell"},
      {"Bangla", "ben"},                                                // the common name
      {"", ""}, {"xx", ""}, {"klingonese", ""}, {"e", ""}, {"-US", ""}, {"en-", "eng"},
      {"und", ""}, {"zxx", ""}, {"mul", ""},                            // no language
      {"ndebele", ""},                                                  // two languages share it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NormaliseLanguage(c.tag), c.code) << c.tag;
  }
}

TEST(LanguageCodesTest, NamesForTextsInEnglish) {
  // LanguageName accepts any code form ('ger' and 'de' as well as 'deu') and gives the English
  // name. Empty or unknown input gives an empty string.
  const std::map<std::string, std::string> cases = {
      {"deu", "German"}, {"ger", "German"}, {"de", "German"}, {"ell", "Modern Greek"}, {"spa", "Spanish"},
      {"nld", "Dutch"},  {"zho", "Chinese"}, {"", ""},         {"qqq", ""}};
  for (const auto& [tag, name] : cases) EXPECT_EQ(platform::LanguageName(tag), name) << tag;
}

TEST(LanguageCodesTest, TheTableIsSortedForItsSearches) {
  // Both tables must be in strictly ascending order, which also rules out duplicates, because the
  // searches rely on that order; an entry added out of place fails here.
  for (size_t index = 1; index < platform::kLanguageCodeCount; ++index) {
    EXPECT_LT(std::string(platform::kLanguageCodes[index - 1].Terminology),
              std::string(platform::kLanguageCodes[index].Terminology));
  }
  for (size_t index = 1; index < platform::kLanguageNameCount; ++index) {
    EXPECT_LT(std::string(platform::kLanguageNames[index - 1].Name), std::string(platform::kLanguageNames[index].Name));
  }
  // Every language of the table reads back from each of its codes and its name.
  for (size_t index = 0; index < platform::kLanguageCodeCount; ++index) {
    const platform::TLanguageCode& entry = platform::kLanguageCodes[index];
    EXPECT_EQ(platform::NormaliseLanguage(entry.Terminology), entry.Terminology);
    // A field whose first character is the terminator marks a language with no such code, so that
    // form is not looked up.
    if (*entry.Bibliographic) EXPECT_EQ(platform::NormaliseLanguage(entry.Bibliographic), entry.Terminology);
    if (*entry.Alpha2) EXPECT_EQ(platform::NormaliseLanguage(entry.Alpha2), entry.Terminology);
  }
}

TEST(LanguageCodesTest, TheLocaleGivesItsLanguagesMostWantedFirst) {
  // LANGUAGE is a colon-separated list and, when set, alone decides. Otherwise LC_ALL, then
  // LC_MESSAGES, then LANG gives a single language. Empty variables are passed over, and C, POSIX
  // and unknown entries add nothing.
  const struct {
    std::map<std::string, std::string> environment;
    std::vector<std::string> codes;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"deu"}},
      {{{"LANG", "zh_CN"}}, {"zho"}},
      {{{"LANG", "C"}}, {}},
      {{{"LANG", "POSIX"}}, {}},
      {{{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, {"fra"}},        // LC_MESSAGES before LANG
      {{{"LC_ALL", "ja_JP"}, {"LC_MESSAGES", "fr_FR"}}, {"jpn"}},        // LC_ALL before both
      {{{"LANGUAGE", "zh_CN:en:de"}, {"LANG", "fr_FR"}}, {"zho", "eng", "deu"}},
      {{{"LANGUAGE", "en_GB:en_US:xx:C"}, {"LANG", "fr_FR"}}, {"eng"}},  // once each; none for xx and C
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ru_RU.KOI8-R"}}, {"rus"}},
  };
  for (const auto& c : cases) {
    // LocaleLanguages takes its lookup as a function, so each case reads its own map instead of
    // the process environment. A missing name gives nullptr, as getenv does.
    const auto getenv = [&c](const char* AName) -> const char* {
      const auto found = c.environment.find(AName);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    std::string trace;
    // Lists the case's variables, so a failure shows which environment produced it.
    for (const auto& [name, value] : c.environment) trace += name + "=" + value + " ";
    EXPECT_EQ(platform::LocaleLanguages(getenv), c.codes) << trace;
  }
}

}  // namespace

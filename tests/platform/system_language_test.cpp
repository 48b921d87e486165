/*
 * Checks SystemLanguage against the locale variables LANGUAGE, LC_ALL, LC_MESSAGES and LANG, which
 * are searched in that order. The first one with a non-empty value decides, and the language part
 * of that value, lowercased, is the result. C, POSIX and values that are not a language code give
 * "". TLocaleEnvironment sets the four variables for one case and restores the process's own
 * values afterwards.
 */
#include "platform/system_language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The four locale variables set as given (none: unset) for the life of the
// object, and restored afterwards.
class TLocaleEnvironment {
 public:
  TLocaleEnvironment(const char* ALanguage, const char* AAll, const char* AMessages, const char* ALang) {
    // A null argument unsets a variable, while "" sets it to an empty value. The cases use both.
    const char* values[] = {ALanguage, AAll, AMessages, ALang};
    for (int index = 0; index < 4; ++index) {
      // getenv's result may be overwritten by the setenv that follows, so the old value is copied
      // first. A std::nullopt marks a variable that was absent, and the destructor unsets it
      // again.
      const char* old = ::getenv(kNames[index]);
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      if (values[index]) {
        ::setenv(kNames[index], values[index], 1);
      } else {
        ::unsetenv(kNames[index]);
      }
    }
  }
  ~TLocaleEnvironment() {
    for (int index = 0; index < 4; ++index) {
      if (saved_[index]) {
        ::setenv(kNames[index], saved_[index]->c_str(), 1);
      } else {
        ::unsetenv(kNames[index]);
      }
    }
  }
  TLocaleEnvironment(const TLocaleEnvironment&) = delete;
  TLocaleEnvironment& operator=(const TLocaleEnvironment&) = delete;

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(SystemLanguageTest, TheFirstLocaleVariableSetNamesTheLanguage) {
  // In "ja:en", LANGUAGE gives its first non-empty entry. "::" has none, so the search goes on to
  // LANG. In the LC_ALL case, "C" ends the search with "" even though LANG names a language.
  const struct {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh"},
      {nullptr, nullptr, "ja_JP.eucJP", "zh_CN.UTF-8", "ja"},
      {nullptr, "de_DE@euro", "ja_JP", "zh_CN", "de"},
      {"ja:en", "zh_CN", nullptr, "en_US", "ja"},
      {"", "", "", "zh_TW.Big5", "zh"},   // empty ones do not count
      {":fr", nullptr, nullptr, "zh", "fr"},  // the first entry given
      {"::", nullptr, nullptr, "zh", "zh"},   // none given: the others
      {nullptr, "C", nullptr, "zh_CN", ""},   // C names no language, and it counts
      {nullptr, nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, nullptr, "EN_gb", "en"},
      {nullptr, nullptr, nullptr, "sr-Latn", "sr"},
      {nullptr, nullptr, nullptr, "../etc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.all ? c.all : "-") + " " +
                 (c.messages ? c.messages : "-") + " " + (c.lang ? c.lang : "-"));
    // The object lives for a single pass, so each case starts from the restored environment.
    const TLocaleEnvironment environment(c.language, c.all, c.messages, c.lang);
    EXPECT_EQ(platform::SystemLanguage(), c.expected);
  }
}

}  // namespace

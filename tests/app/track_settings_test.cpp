// The languages typed in the Settings dialog as the plan takes them.

#include "app/run/track_settings.h"

#include <gtest/gtest.h>

namespace {

// Each case types a Settings text and expects its language codes in typed order, each once, plus
// the words naming no language; "ger, deu, German" gives one "deu", and empty items in "ja,, ;"
// are skipped.
TEST(TrackSettingsTest, TypedLanguagesBecomeCodesInOrderOnceEach) {
  const struct {
    const char* typed;
    std::vector<std::string> codes;
    std::vector<std::string> unknown;
  } cases[] = {
      {"eng", {"eng"}, {}},
      {" de , English;fr ", {"deu", "eng", "fra"}, {}},
      {"ger, deu, German", {"deu"}, {}},
      {"Modern Greek, zh", {"ell", "zho"}, {}},
      {"klingonish, ja,, ;", {"jpn"}, {"klingonish"}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh list each case, so unknown words from one case never carry into the next.
    std::vector<std::string> unknown;
    EXPECT_EQ(app::TrackLanguagesOf(c.typed, &unknown), c.codes);
    EXPECT_EQ(unknown, c.unknown);
  }
}

}  // namespace

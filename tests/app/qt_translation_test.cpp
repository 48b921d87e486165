// Qt's own texts follow the program's language: the Chinese and Japanese
// language files install Qt's catalogue for that language (the Yes and No
// of a question among them), English removes it again.

#include "app/program/qt_translation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

namespace {

std::string LanguageFile(const char* AName) { return std::string(VASK_SOURCE_DIR) + "/data/language/" + AName; }

QString YesText() { return QCoreApplication::translate("QPlatformTheme", "&Yes"); }

TEST(QtTranslation, TheLanguageFileChoosesQtsCatalogue) {
  EXPECT_EQ(app::QtLocaleOfLanguageFile(LanguageFile("gb.ini")), "zh_CN");
  EXPECT_EQ(app::QtLocaleOfLanguageFile(LanguageFile("jp.ini")), "ja");
  EXPECT_EQ(app::QtLocaleOfLanguageFile(LanguageFile("en.ini")), "");

  ASSERT_TRUE(app::LoadQtTranslation(LanguageFile("gb.ini"))) << "is qt6-translations-l10n installed?";
  const QString chinese = YesText();
  EXPECT_NE(chinese, "&Yes");
  ASSERT_TRUE(app::LoadQtTranslation(LanguageFile("jp.ini")));
  EXPECT_NE(YesText(), "&Yes");
  EXPECT_NE(YesText(), chinese) << "the Chinese catalogue was replaced";
  EXPECT_FALSE(app::LoadQtTranslation(LanguageFile("en.ini")));
  EXPECT_EQ(YesText(), "&Yes");
}

}  // namespace

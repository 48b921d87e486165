/*
 * Maps the program's language file to a Qt locale and keeps at most one Qt catalogue installed for
 * it, held in a function-local static so that each load can find and remove the one before.
 */
#include "app/program/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace app {

namespace {

std::unique_ptr<QTranslator>& InstalledTranslator() {  // main thread only
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

QString QtLocaleOfLanguageFile(const std::string& ALanguageFile) {
  // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so a bare "jp.ini" is
  // matched whole.
  const std::string name = ALanguageFile.substr(ALanguageFile.rfind('/') + 1);
  if (name == "gb.ini") return QStringLiteral("zh_CN");
  if (name == "jp.ini") return QStringLiteral("ja");
  return {};
}

bool LoadQtTranslation(const std::string& ALanguageFile) {
  std::unique_ptr<QTranslator>& installed = InstalledTranslator();
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  const QString locale = QtLocaleOfLanguageFile(ALanguageFile);
  // The old catalogue is already removed at this point, so choosing English leaves Qt's own
  // English texts.
  if (locale.isEmpty()) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

}  // namespace app

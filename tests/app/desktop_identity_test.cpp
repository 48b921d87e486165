// The window's icon comes from the icon theme under the installed name, with
// the sizes the package installs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QWidget>

#include "app/program/desktop_identity.h"
#include "tests/app/test_app.h"

namespace {

// A hicolor theme holding the program's committed icons where the package
// installs them.
bool MakeTheme(const QString& AFolder) {
  const QString theme = AFolder + "/hicolor";
  QFile index(theme + "/index.theme");
  // Stops at the first folder or index that can't be made. The index text is written last, after
  // both icons are copied.
  if (!QDir().mkpath(theme) || !index.open(QIODevice::WriteOnly)) return false;
  QString text = "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,256x256/apps\n";
  for (const char* size : {"48", "256"}) {
    const QString folder = QString("%1x%1/apps").arg(size);
    text += QString("[%1]\nSize=%2\nContext=Applications\nType=Threshold\n").arg(folder, size);
    // VASK_SOURCE_DIR is a macro joined to the literal, so the copied icons are the ones in the
    // source tree that the build points at.
    const QString source = QString(VASK_SOURCE_DIR "/data/desktop/icons/%1x%1/vaskconverter.png").arg(size);
    if (!QDir().mkpath(theme + "/" + folder) || !QFile::copy(source, theme + "/" + folder + "/vaskconverter.png")) {
      return false;
    }
  }
  // QIODevice::write returns -1 on failure, so only a positive byte count counts as the index
  // written.
  return index.write(text.toUtf8()) > 0;
}

TEST(DesktopIdentityTest, WindowsShowTheThemeIconOfTheInstalledName) {
  apptest::EnsureApplication();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(MakeTheme(folder.path()));
  // The ASSERTs above return before any global icon setting changes. The theme paths and name
  // saved here are restored at the end of the test.
  const QStringList searchPaths = QIcon::themeSearchPaths();
  const QString themeName = QIcon::themeName();
  QIcon::setThemeSearchPaths({folder.path()});
  QIcon::setThemeName("hicolor");

  app::SetDesktopIdentity(*qApp);
  EXPECT_EQ(QGuiApplication::desktopFileName(), app::kDesktopEntryName);
  QWidget window;
  // A widget with no icon of its own reports the application's window icon. That icon is what
  // SetDesktopIdentity had to set from the theme.
  const QIcon icon = window.windowIcon();
  EXPECT_EQ(icon.name(), app::kIconName);
  EXPECT_FALSE(icon.isNull());
  // availableSizes lists the sizes the theme supplies for the icon. The count is printed to show
  // what was found when 48x48 is missing.
  EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48))) << icon.availableSizes().size();
  EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));

  QIcon::setThemeSearchPaths(searchPaths);
  QIcon::setThemeName(themeName);
}

}  // namespace

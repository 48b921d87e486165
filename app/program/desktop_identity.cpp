#include "app/program/desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>

namespace app {

void SetDesktopIdentity(QGuiApplication& AApplication) {
  AApplication.setDesktopFileName(QString::fromLatin1(kDesktopEntryName));
  // Looked up in the icon theme when a window draws it, so an icon
  // installed later, or a theme changed, is picked up.
  AApplication.setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kIconName)));
}

}  // namespace app

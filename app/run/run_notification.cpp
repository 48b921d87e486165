#include "app/run/run_notification.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QTableWidget>
#include <QVariantMap>
#include <QWidget>

#include "app/list/file_list_view.h"
#include "app/program/desktop_identity.h"
#include "platform/format.h"
#include "platform/ini_file.h"

namespace app {

namespace {

constexpr char kEnglishRunEnded[] = "%d files converted, %d failed";
constexpr char kEnglishRunStopped[] = ", %d stopped";
// Long enough for a service that is being started by the bus, short enough
// that a hung one is forgotten soon.
constexpr int kNotifyTimeoutMs = 5000;

}  // namespace

TRunTally TallyRunOutcomes(const QTableWidget& AList) {
  TRunTally tally;
  for (int row = 0; row < AList.rowCount(); ++row) {
    switch (RowOutcome(AList, row)) {
      case TRowOutcome::Done:
        ++tally.Converted;
        break;
      case TRowOutcome::Failed:
        ++tally.Failed;
        break;
      case TRowOutcome::Stopped:
        ++tally.Stopped;
        break;
      default:
        break;
    }
  }
  return tally;
}

QString RunEndText(const std::string& ALanguageFile, const TRunTally& ATally) {
  std::string pattern = platform::IniFile(ALanguageFile).ReadString("frmMain", "strLanguage_MsgRunEnded", "");
  if (pattern.empty()) pattern = kEnglishRunEnded;
  QString text = QString::fromStdString(platform::Format(pattern, ATally.Converted, ATally.Failed));
  if (ATally.Stopped > 0) {
    std::string stopped = platform::IniFile(ALanguageFile).ReadString("frmMain", "strLanguage_MsgRunStopped", "");
    if (stopped.empty()) stopped = kEnglishRunStopped;
    text += QString::fromStdString(platform::Format(stopped, ATally.Stopped));
  }
  return text;
}

bool NotifyRunEnd(const QWidget& AWindow, const QTableWidget& AList, const std::string& ALanguageFile,
                  QDBusConnection ABus) {
  if (AWindow.isActiveWindow() || !ABus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  call << AWindow.windowTitle() << 0u << QString::fromLatin1(kDesktopEntryName) << AWindow.windowTitle()
       << RunEndText(ALanguageFile, TallyRunOutcomes(AList)) << QStringList()
       << QVariantMap{{QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntryName)}} << -1;
  ABus.asyncCall(call, kNotifyTimeoutMs);
  return true;
}

}  // namespace app

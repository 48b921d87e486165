/*
 * Counts the list's row outcomes, turns them into the end-of-run text and sends it as a desktop
 * notification. TallyRunOutcomes feeds RunEndText, which reads its patterns from the language
 * file's [frmMain] section and falls back to the English ones. NotifyRunEnd joins both and posts
 * the D-Bus call without waiting for an answer.
 */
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

// The parts of the text that show only when their count is not zero: the
// language file's key and the English text without one.
struct TCountPart {
  const char* Key;
  const char* English;
  // This points to the tally member the part shows, so one loop in RunEndText serves all four
  // parts.
  int TRunTally::*Count;
};
constexpr TCountPart kCountParts[] = {
    {"strLanguage_MsgRunDamaged", ", %d with damage", &TRunTally::Damaged},
    {"strLanguage_MsgRunSkipped", ", %d skipped", &TRunTally::Skipped},
    {"strLanguage_MsgRunStopped", ", %d stopped", &TRunTally::Stopped},
    {"strLanguage_MsgRunNotStarted", ", %d not started", &TRunTally::NotStarted},
};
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
      case TRowOutcome::Damaged:
        // A damaged row was converted too, so it adds to both counts.
        ++tally.Converted;
        ++tally.Damaged;
        break;
      case TRowOutcome::Failed:
        ++tally.Failed;
        break;
      case TRowOutcome::Stopped:
        ++tally.Stopped;
        break;
      case TRowOutcome::Skipped:
        ++tally.Skipped;
        break;
      case TRowOutcome::NotStarted:
        ++tally.NotStarted;
        break;
      default:
        break;
    }
  }
  return tally;
}

QString RunEndText(const std::string& ALanguageFile, const TRunTally& ATally) {
  const platform::IniFile language(ALanguageFile);
  const auto pattern = [&](const char* AKey, const char* AEnglish) {
    const std::string text = language.ReadString("frmMain", AKey, "");
    // A key that is missing or empty in the file gives the English pattern.
    return text.empty() ? std::string(AEnglish) : text;
  };
  std::string text = platform::Format(pattern("strLanguage_MsgRunEnded", kEnglishRunEnded), ATally.Converted, ATally.Failed);
  for (const TCountPart& part : kCountParts) {
    // Only counts above zero add a part: Converted 5, Failed 1 and Skipped 2 give "5 files
    // converted, 1 failed, 2 skipped" in English.
    if (ATally.*part.Count > 0) text += platform::Format(pattern(part.Key, part.English), ATally.*part.Count);
  }
  return QString::fromStdString(text);
}

bool NotifyRunEnd(const QWidget& AWindow, const QTableWidget& AList, const std::string& ALanguageFile,
                  QDBusConnection ABus) {
  // No notification is sent while the window is in front, or when there is no bus.
  if (AWindow.isActiveWindow() || !ABus.isConnected()) return false;
  // replaces_id 0 asks for a new notification, and expire_timeout -1 leaves the display time to
  // the server. The desktop-entry hint ties the notification to the program's desktop file.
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

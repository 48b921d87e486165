#pragma once

// The desktop notification at the end of a run that the user is not
// watching: "N files converted, M failed" in the window's language, sent to
// the desktop's notification service (org.freedesktop.Notifications) over the
// session bus.

#include <QDBusConnection>
#include <QString>
#include <string>

class QTableWidget;
class QWidget;

namespace app {

// The outcome marks of the list's rows, counted by mark; unmarked rows
// count as none.
struct TRunTally {
  int Converted = 0;  // done rows, the damaged ones among them
  int Damaged = 0;
  int Failed = 0;
  int Stopped = 0;
  int Skipped = 0;
  int NotStarted = 0;
};
TRunTally TallyRunOutcomes(const QTableWidget& AList);

// [frmMain] strLanguage_MsgRunEnded of the language file (two "%d": the
// converted files, then the failed ones) filled in, followed by the damaged,
// skipped, stopped and not started counts that are not zero
// (strLanguage_MsgRunDamaged, ...Skipped, ...Stopped, ...NotStarted: one
// "%d" each, its separator first); the English texts when the file has no
// such keys.
QString RunEndText(const std::string& ALanguageFile, const TRunTally& ATally);

// When AWindow is not the active window, sends the notification of the run
// whose rows AList shows: the window's title as summary, RunEndText as body.
// The call is asynchronous with a short time-out and its answer is ignored,
// so that neither a missing bus nor a missing or silent notification service
// holds the window up. Returns whether a notification was handed to the bus.
bool NotifyRunEnd(const QWidget& AWindow, const QTableWidget& AList, const std::string& ALanguageFile,
                  QDBusConnection ABus = QDBusConnection::sessionBus());

}  // namespace app

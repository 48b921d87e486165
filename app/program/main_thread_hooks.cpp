/*
 * Supplies the Qt side of the platform layer's hooks: waking the main thread, pumping events, and
 * opening files or links. Install must run on the thread that is to be the main thread. Remove
 * clears the three hooks but leaves that thread's identity as set.
 */
#include "app/program/main_thread_hooks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include "platform/dispatch.h"
#include "platform/shell.h"

namespace app {
namespace {

// Runs on any thread and only schedules: the pending calls run later on the
// main thread, from its event loop.
void WakeMainThread() {
  if (QCoreApplication* instance = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(instance, [] { platform::CheckSynchronize(); }, Qt::QueuedConnection);
  }
}

void PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool OpenWithShell(const std::string& target) {
  const QString text = QString::fromStdString(target);
  QUrl url(text);
  // Text with no scheme is opened as a local file. So is text naming an existing file, even when
  // it looks like a URL.
  if (url.scheme().isEmpty() || QFileInfo::exists(text)) {
    url = QUrl::fromLocalFile(text);
  }
  return QDesktopServices::openUrl(url);
}

}  // namespace

void InstallMainThreadHooks() {
  platform::SetMainThread();
  platform::SetWakeMainThreadHook(&WakeMainThread);
  platform::SetProcessMessagesHook(&PumpMessages);
  platform::SetShellOpenHook(&OpenWithShell);
}

void RemoveMainThreadHooks() {
  platform::SetWakeMainThreadHook(nullptr);
  platform::SetProcessMessagesHook(nullptr);
  platform::SetShellOpenHook(nullptr);
}

}  // namespace app

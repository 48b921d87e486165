/*
 * Implements error, message and question reporting through three swappable function pointers, each
 * defaulting to a modal QMessageBox. It also ties the platform hooks and preview windows to the
 * application's lifetime. notify wraps every event dispatch in RunReportingErrors, so an exception
 * from a handler goes to the current error reporter instead of through Qt.
 */
#include "app/program/application.h"

#include <QMessageBox>
#include <exception>

#include "app/program/desktop_identity.h"
#include "app/program/main_thread_hooks.h"
#include "app/run/preview_window.h"
#include "platform/exceptions.h"

namespace app {
namespace {

void ShowErrorBox(const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
}

void ShowMessageBox(const QString& message) {
  QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
}

bool AskQuestionBox(const QString& question) {
  return QMessageBox::question(nullptr, QApplication::applicationDisplayName(), question,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Each setter stores its argument, or the box default again when given null, and returns the
// previous pointer so that a caller can restore it.
Application::ErrorReporter g_reporter = &ShowErrorBox;          // main thread only
Application::ErrorReporter g_messageReporter = &ShowMessageBox;  // main thread only
Application::QuestionAsker g_questionAsker = &AskQuestionBox;     // main thread only

}  // namespace

// The hooks and preview windows are installed only once QApplication exists, and the destructor
// removes them in reverse order.
Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  SetDesktopIdentity(*this);
  InstallMainThreadHooks();
  InstallPreviewWindows();
}

Application::~Application() {
  RemovePreviewWindows();
  RemoveMainThreadHooks();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  // handled stays false when the handler throws, so an event that failed counts as not handled.
  RunReportingErrors([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}


void Application::ReportException(const QString& message) { g_reporter(message); }

Application::ErrorReporter Application::SetErrorReporter(ErrorReporter reporter) {
  ErrorReporter previous = g_reporter;
  g_reporter = reporter ? reporter : &ShowErrorBox;
  return previous;
}

void Application::ShowMessage(const QString& message) { g_messageReporter(message); }

Application::ErrorReporter Application::SetMessageReporter(ErrorReporter reporter) {
  ErrorReporter previous = g_messageReporter;
  g_messageReporter = reporter ? reporter : &ShowMessageBox;
  return previous;
}

bool Application::AskQuestion(const QString& question) { return g_questionAsker(question); }

Application::QuestionAsker Application::SetQuestionAsker(QuestionAsker asker) {
  QuestionAsker previous = g_questionAsker;
  g_questionAsker = asker ? asker : &AskQuestionBox;
  return previous;
}

}  // namespace app

#pragma once

#include <QApplication>
#include <exception>

#include "platform/exceptions.h"

namespace app {

// The converter's QApplication. It ties the platform layer's main-thread
// dispatch and shell hand-over to Qt, and acts as the default error report:
// an exception that escapes an event handler is shown in a message box with
// its text and the program goes on.
class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
  ~Application() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the error report for an exception that nothing else caught.
  static void ReportException(const QString& message);

  // Replaceable in tests, which must not block in a modal box.
  using ErrorReporter = void (*)(const QString& message);
  static ErrorReporter SetErrorReporter(ErrorReporter reporter);

  // A plain message box with an OK button (the shell's own messages), also
  // replaceable in tests.
  static void ShowMessage(const QString& message);
  static ErrorReporter SetMessageReporter(ErrorReporter reporter);

  // A question box without owner window, captioned with the application
  // title, with a question icon and the buttons Yes and No: true for Yes.
  // Replaceable in tests.
  using QuestionAsker = bool (*)(const QString& question);
  static bool AskQuestion(const QString& question);
  static QuestionAsker SetQuestionAsker(QuestionAsker asker);
};

// Runs an event handler and hands anything it raises to the default error
// report, so that no exception travels through Qt's dispatch; the handler
// itself lets its errors propagate to direct callers.
template <typename Handler>
void RunReportingErrors(Handler&& handler) {
  try {
    handler();
  } catch (const platform::Exception& e) {
    Application::ReportException(QString::fromStdString(e.Message()));
  } catch (const std::exception& e) {
    Application::ReportException(QString::fromUtf8(e.what()));
  } catch (...) {
    Application::ReportException(QStringLiteral("Unknown error"));
  }
}

}  // namespace app

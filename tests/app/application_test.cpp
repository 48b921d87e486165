/*
 * Tests app::Application in two ways. An exception thrown inside a widget's event handler reaches
 * the installed error reporter with its message, and the delivery still returns to the caller.
 * Calls queued from a worker thread with platform::RunOnMainThread all run on the main thread once
 * the event loop turns.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/program/application.h"
#include "platform/dispatch.h"
#include "platform/exceptions.h"
#include "tests/app/test_app.h"

namespace {

QStringList g_reports;
void RecordReport(const QString& message) { g_reports << message; }

QCoreApplication& App() {
  apptest::EnsureApplication();
  return *QCoreApplication::instance();
}

class ThrowingWidget : public QWidget {
 public:
  explicit ThrowingWidget(std::function<void()> thrower) : thrower_(std::move(thrower)) {}

 protected:
  // Throws only for QEvent::User, so the widget's own setup events pass through untouched.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) thrower_();
    return QWidget::event(e);
  }

 private:
  std::function<void()> thrower_;
};

TEST(ApplicationTest, ExceptionFromEventHandlerIsReportedAndTheProgramGoesOn) {
  App();
  g_reports.clear();
  // Keeps the previous reporter so it can be put back after the cases, and later tests see it.
  auto previous = app::Application::SetErrorReporter(&RecordReport);
  struct Case {
    std::function<void()> thrower;
    QString expected;
  } cases[] = {
      {[] { throw platform::Exception("Cannot start while working."); }, "Cannot start while working."},
      {[] { throw std::runtime_error("disk full"); }, "disk full"},
  };
  for (const auto& c : cases) {
    ThrowingWidget widget(c.thrower);
    QEvent event(QEvent::User);
    // A delivery whose handler threw is expected to count as unhandled, and the loop goes on to
    // the next case.
    EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &event));
  }
  app::Application::SetErrorReporter(previous);
  ASSERT_EQ(g_reports.size(), 2);
  EXPECT_EQ(g_reports[0], cases[0].expected);
  EXPECT_EQ(g_reports[1], cases[1].expected);
}

TEST(ApplicationTest, WorkerCallsReachTheMainThreadThroughTheEventLoop) {
  App();
  std::atomic<int> ran{0};
  std::atomic<bool> onMain{true};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      platform::RunOnMainThread([&] {
        if (!platform::IsMainThread()) onMain = false;
        ++ran;
      });
    }
  });
  // The worker wakes the event loop itself; nothing here calls the queue.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &App(), [] { QCoreApplication::exit(1); });
  guard.start(10000);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &App(), [&] {
    // Polls every 5 ms; exit code 0 is what the check on exec expects once all 100 calls have run.
    if (ran == 100) QCoreApplication::exit(0);
  });
  poll.start(5);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  // The join comes after the loop has ended, because the worker's last calls may still be queued
  // while it finishes.
  worker.join();
  EXPECT_EQ(ran.load(), 100);
  EXPECT_TRUE(onMain.load());
}

}  // namespace

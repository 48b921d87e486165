// The notification at the end of a run: its text in each language from the
// rows' outcomes, and, on a private session bus with a listener standing in
// for the desktop's notification service, one notification for a run that
// ends while the window is inactive and none for one it watches.

#include "app/run/run_notification.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "app/list/file_list_view.h"
#include "settings/common.h"
#include "tests/app/main_window_fixture.h"

namespace {

using app::TRowOutcome;
namespace fs = std::filesystem;

std::string LanguageFile(const char* name) { return std::string(VASK_SOURCE_DIR) + "/data/language/" + name; }

TEST(RunNotificationText, CountsEveryOutcomeInEachLanguage) {
  apptest::EnsureApplication();
  QTableWidget list(0, 4);
  const TRowOutcome outcomes[] = {TRowOutcome::Done,    TRowOutcome::Failed,     TRowOutcome::Done,
                                  TRowOutcome::Stopped, TRowOutcome::None,       TRowOutcome::Damaged,
                                  TRowOutcome::Skipped, TRowOutcome::NotStarted, TRowOutcome::NotStarted};
  for (const TRowOutcome outcome : outcomes) {
    const int row = app::AppendFileRow(list, QStringLiteral("a.avi"), QString(), QString());
    app::SetRowOutcome(list, row, outcome);
  }
  const app::TRunTally tally = app::TallyRunOutcomes(list);
  EXPECT_EQ(tally.Converted, 3) << "a damaged file is converted too";
  EXPECT_EQ(tally.Damaged, 1);
  EXPECT_EQ(tally.Failed, 1);
  EXPECT_EQ(tally.Stopped, 1);
  EXPECT_EQ(tally.Skipped, 1);
  EXPECT_EQ(tally.NotStarted, 2);

  const struct {
    const char* file;
    app::TRunTally tally;
    const char* text;
  } cases[] = {
      {"en.ini", tally, "3 files converted, 1 failed, 1 with damage, 1 skipped, 1 stopped, 2 not started"},
      {"gb.ini", tally, "已转换 3 个文件，1 个失败，1 个源文件有损坏，1 个已跳过，1 个已停止，2 个未开始"},
      {"jp.ini", tally,
       "3 個のファイルを変換しました。1 個は失敗しました。1 個は元ファイルに破損がありました。1 個はスキップしました。"
       "1 個は中止しました。2 個は開始しませんでした"},
      {"no-such-language.ini", tally,
       "3 files converted, 1 failed, 1 with damage, 1 skipped, 1 stopped, 2 not started"},
      // Counts of none are left out, but the failed one, which is always said.
      {"en.ini", {.Converted = 2}, "2 files converted, 0 failed"},
      {"gb.ini", {.Converted = 1, .Stopped = 1}, "已转换 1 个文件，0 个失败，1 个已停止"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(app::RunEndText(LanguageFile(c.file), c.tally).toStdString(), c.text);
  }
}

TEST(RunNotificationText, NothingIsSentWithoutABus) {
  apptest::EnsureApplication();
  QWidget window;
  QTableWidget list(0, 4);
  const QDBusConnection none =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/vask-bus"), QStringLiteral("vask-no-bus"));
  ASSERT_FALSE(none.isConnected());
  ASSERT_FALSE(window.isActiveWindow());
  EXPECT_FALSE(app::NotifyRunEnd(window, list, LanguageFile("en.ini"), none));
  QDBusConnection::disconnectFromBus(QStringLiteral("vask-no-bus"));
}

// Stands in for the desktop's notification service: records the arguments
// of every Notify call and answers with a new notification id.
class NotificationListener : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.Notifications")) return false;
    if (message.member() != QLatin1String("Notify")) return false;
    received.push_back(message.arguments());
    connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(received.size()))));
    return true;
  }

  std::vector<QVariantList> received;
};

// Runs only on a private session bus (CTest's Notification.* runs it under
// dbus-run-session and says so): on a desktop's own bus the service name
// belongs to the desktop, which would show the test's notifications.
class RunNotificationBus : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    if (!std::getenv("VASK_PRIVATE_SESSION_BUS")) GTEST_SKIP() << "needs a private session bus (dbus-run-session)";
    MainWindowFixture::SetUp();
    AddProfile("test-avi.pf",
               {"Test AVI", "avi", "mpeg4", "512k", "25", "320x240", "libmp3lame", "128k", "44100", "2", ""});
  }

  void TearDown() override {
    if (listenerBus_) {
      listenerBus_->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
      listenerBus_->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
      QDBusConnection::disconnectFromBus(QStringLiteral("vask-notification-listener"));
    }
    if (std::getenv("VASK_PRIVATE_SESSION_BUS")) MainWindowFixture::TearDown();
  }

  void Listen() {
    listenerBus_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vask-notification-listener"));
    ASSERT_TRUE(listenerBus_->isConnected());
    ASSERT_TRUE(listenerBus_->registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &listener_));
    ASSERT_TRUE(listenerBus_->registerService(QStringLiteral("org.freedesktop.Notifications")));
  }

  // A run of one file that converts and one that cannot be opened, with the
  // window active or behind another window.
  void Run(TfrmMain& main, bool windowActive) {
    main.ActionClearAllFile();
    main.AddFileToListView(apptest::Fixture("clip.mp4"));
    main.AddFileToListView(apptest::Fixture("random.avi"));
    QWidget* focus = windowActive ? static_cast<QWidget*>(&main) : &other_;
    other_.show();
    focus->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return focus->isActiveWindow(); }, 5));
    ASSERT_EQ(main.isActiveWindow(), windowActive);
    main.ButtonConverter->click();
    ASSERT_TRUE(PumpUntil([&] { return main.ButtonAdd->isEnabled() && !main.Converting(); }, 120));
    ASSERT_EQ(app::RowOutcome(*main.ListViewFiles, 0), TRowOutcome::Done);
    ASSERT_EQ(app::RowOutcome(*main.ListViewFiles, 1), TRowOutcome::Failed);
  }

  NotificationListener listener_;
  std::optional<QDBusConnection> listenerBus_;
  QWidget other_;  // the window of another program, which takes the focus
};

TEST_F(RunNotificationBus, OnlyARunEndingBehindAnotherWindowIsAnnounced) {
  TfrmMain& main = Start(0, 1);  // Chinese
  // No service yet: the call returns at once, with nothing to wait for.
  QWidget inactive;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(app::NotifyRunEnd(inactive, *main.ListViewFiles, frmCommon->strCommonLanguageFile));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));

  Listen();
  ASSERT_NO_FATAL_FAILURE(Run(main, true));
  ASSERT_NO_FATAL_FAILURE(Run(main, false));
  ASSERT_TRUE(PumpUntil([&] { return !listener_.received.empty(); }, 10)) << "no notification arrived";
  PumpUntil([] { return false; }, 0.5);  // time for a stray second one
  ASSERT_EQ(listener_.received.size(), 1u);
  const QVariantList& args = listener_.received[0];
  ASSERT_EQ(args.size(), 8);
  EXPECT_EQ(args[2].toString(), QStringLiteral("vaskconverter"));  // icon
  EXPECT_EQ(args[3].toString(), main.windowTitle());               // summary
  EXPECT_EQ(args[4].toString(), QStringLiteral("已转换 1 个文件，1 个失败"));
  // Each run's end says the same in the window, with the failure.
  const QString summary = QStringLiteral("已转换 1 个文件，1 个失败\n\n") +
                          QString::fromStdString(apptest::Fixture("random.avi")) + QStringLiteral(": ");
  ASSERT_EQ(apptest::g_summaries.size(), 2) << apptest::g_summaries.join("\n").toStdString();
  for (const QString& shown : apptest::g_summaries) EXPECT_TRUE(shown.startsWith(summary)) << shown.toStdString();
}

}  // namespace

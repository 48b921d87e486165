// The rows planned off the main thread: the window stays responsive while a
// long list is prepared and shows how far it got; Stop while it prepares
// starts nothing; closing the window while it prepares is safe.

#include <gtest/gtest.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "app/list/file_list_view.h"
#include "tests/app/main_thread_time.h"
#include "tests/app/main_window_fixture.h"

namespace {

using apptest::Fixture;
namespace fs = std::filesystem;

using apptest::kBusyBoundMs;
using apptest::ThreadCpuMs;
using apptest::ThreadRunQueueMs;

// A wall-clock gap, less the time the thread waited for a processor (other
// tests run beside this one), is allowed twice the busy bound: it also holds
// waits, on a lock or a file, that use no processor time. Planning the 500
// rows on the main thread takes ten times the busy bound.
constexpr double kWallBoundMs = 2 * kBusyBoundMs;
constexpr int kTickMs = 5;
constexpr int kRows = 500;

class RunPreparationTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test AVI", "avi", "mpeg4", "512k", "25", "320x240", "libmp3lame", "128k", "44100", "2", ""});
  }

  // AMain's list holds kRows links, each of its own name, to the small clip
  // or, one in ABrokenEvery, to a file that is no media (its probe logs).
  void AddLinkedRows(TfrmMain& AMain, int ABrokenEvery = 0) {
    fs::create_directories(root_ / "in");
    for (int row = 0; row < kRows; ++row) {
      const fs::path link = root_ / "in" / ("clip-" + std::to_string(row) + ".mp4");
      const bool broken = ABrokenEvery > 0 && row % ABrokenEvery == 0;
      fs::create_symlink(Fixture(broken ? "random.avi" : "clip.mp4"), link);
      AMain.AddFileToListView(link.string());
    }
    ASSERT_EQ(AMain.ListViewFiles->rowCount(), kRows);
  }

  // Presses Convert with the window's clock held still; pumps until the
  // preparing shows a count (a file is planned, the worker is under way).
  void StartPreparing(TfrmMain& AMain) {
    AMain.ConversionRun.Clock = [this] { return now_; };
    AMain.ButtonConverter->click();
    ASSERT_TRUE(AMain.Preparing());
    ASSERT_TRUE(PumpUntil([&] { return AMain.LabelPreparing->text().contains(QStringLiteral(" of ")); }, 30));
    ASSERT_TRUE(AMain.Preparing()) << "the whole list was planned before the test could look";
  }

  bool OutputFolderEmpty() const { return !fs::exists(out_) || fs::is_empty(out_); }

  double now_ = 0;
};

// A tick every few milliseconds on the main thread from before the click on
// Convert until the plan has come back: no gap between two ticks holds more
// of the main thread's own time than the bench allows. The gap in which the
// plan came back is the start of 500 tasks, not preparing; it is left out,
// but a click that planned on the main thread would show in its own gap.
TEST_F(RunPreparationTest, TheWindowStaysResponsiveWhileALongListIsPrepared) {
  TfrmMain& main = Start();
  ASSERT_NO_FATAL_FAILURE(AddLinkedRows(main));
  const QRegularExpression count(QStringLiteral("^Preparing… (\\d+) of 500$"));
  int countsShown = 0;
  bool clicked = false;
  bool preparingSeen = false;
  double longestBusy = 0, longestWall = 0;
  QElapsedTimer clock;
  double lastWall = 0, lastBusy = ThreadCpuMs(), lastQueued = ThreadRunQueueMs();
  QEventLoop loop;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e6, busy = ThreadCpuMs();
    const double queued = ThreadRunQueueMs();
    const bool preparing = main.Preparing();
    if (preparing || !preparingSeen) {
      longestBusy = std::max(longestBusy, busy - lastBusy);
      longestWall = std::max(longestWall, wall - lastWall - kTickMs - (queued - lastQueued));
    }
    lastWall = wall;
    lastBusy = busy;
    lastQueued = queued;
    preparingSeen = preparingSeen || preparing;
    if (preparing && count.match(main.LabelPreparing->text()).hasMatch()) ++countsShown;
    if (clicked && !preparing) loop.quit();
  });
  QTimer::singleShot(20, [&] {
    main.ButtonConverter->click();
    clicked = true;
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  clock.start();
  ticker.start(kTickMs);
  loop.exec();
  ticker.stop();

  ASSERT_FALSE(main.Preparing()) << "the plan did not come back within two minutes";
  EXPECT_LT(longestBusy, kBusyBoundMs) << "the main thread was busy that long between two ticks";
  EXPECT_LT(longestWall, kWallBoundMs) << "the main thread was kept from its events that long";
  RecordProperty("LongestBusyMs", std::to_string(longestBusy));
  RecordProperty("LongestWallMs", std::to_string(longestWall));
  EXPECT_GT(countsShown, 0) << "the count of files planned never showed";
  ASSERT_TRUE(main.Converting());
  EXPECT_EQ(main.ConversionRun.Plan.Plan().Files().size(), static_cast<size_t>(kRows));
  EXPECT_EQ(main.FFEncoder.TasksCount(), kRows);
  EXPECT_TRUE(main.LabelPreparing->isHidden());
  main.ActionStop();
}

// Stop while the rows are prepared: the worker stops, the window is idle at
// once, and nothing starts then or later, no task, no output file, no row
// changed, nothing said.
TEST_F(RunPreparationTest, StopWhilePreparingStartsNothing) {
  TfrmMain& main = Start();
  ASSERT_NO_FATAL_FAILURE(AddLinkedRows(main));
  ASSERT_NO_FATAL_FAILURE(StartPreparing(main));
  EXPECT_FALSE(main.ButtonAdd->isEnabled());
  EXPECT_EQ(main.ButtonConverter->text(), main.strCommonButtonConverterStop);
  // A second click right after the first is part of a double click.
  now_ += 0.5;
  main.ButtonConverter->click();
  ASSERT_TRUE(main.Preparing());
  now_ += 1;
  QElapsedTimer stopping;
  stopping.start();
  main.ButtonConverter->click();
  const qint64 stopMs = stopping.elapsed();
  EXPECT_FALSE(main.Converting());
  // The worker stops before its next file: the stop keeps the window within
  // the bound its events are held to, where the rest of the list would not.
  EXPECT_LT(stopMs, kWallBoundMs) << "the worker did not stop between two files";
  RecordProperty("StopMs", std::to_string(stopMs));
  EXPECT_TRUE(main.ButtonAdd->isEnabled());
  EXPECT_EQ(main.ButtonConverter->text(), main.strCommonButtonConverterStart);
  EXPECT_TRUE(main.LabelPreparing->isHidden());
  // Whatever the worker had queued before it stopped arrives now.
  PumpUntil([] { return false; }, 0.5);
  EXPECT_FALSE(main.Converting());
  EXPECT_EQ(main.FFEncoder.TasksCount(), 0);
  EXPECT_FALSE(main.FFEncoder.Working());
  EXPECT_TRUE(OutputFolderEmpty());
  for (int row = 0; row < kRows; ++row) {
    ASSERT_EQ(app::RowOutcome(*main.ListViewFiles, row), app::TRowOutcome::None) << row;
    ASSERT_EQ(app::RowProgressText(*main.ListViewFiles, row), QString()) << row;
  }
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
  EXPECT_TRUE(apptest::g_questions.isEmpty());
  EXPECT_TRUE(apptest::g_summaries.isEmpty());

  // The next click prepares afresh and converts.
  main.ActionClearAllFile();
  main.AddFileToListView(Fixture("clip.mp4"));
  main.ButtonConverter->click();
  ASSERT_TRUE(PumpUntil([&] { return !main.Converting(); }, 60));
  EXPECT_EQ(app::RowOutcome(*main.ListViewFiles, 0), app::TRowOutcome::Done);
}

// The window closed, or destroyed outright, while its rows are prepared
// (some of them broken, so that the worker's probe logs): nothing crashes,
// nothing starts, and no call of the worker reaches a window that is gone.
TEST_F(RunPreparationTest, ClosingTheWindowWhilePreparingIsSafe) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    TfrmMain& main = Start();
    ASSERT_NO_FATAL_FAILURE(AddLinkedRows(main, 3));
    ASSERT_NO_FATAL_FAILURE(StartPreparing(main));
    if (destroy) {
      forms_.reset();
    } else {
      // The program would end with its last window; the test goes on.
      const bool quits = QGuiApplication::quitOnLastWindowClosed();
      QGuiApplication::setQuitOnLastWindowClosed(false);
      main.close();
      QGuiApplication::setQuitOnLastWindowClosed(quits);
      EXPECT_FALSE(main.Converting());
    }
    PumpUntil([] { return false; }, 0.5);
    if (!destroy) {
      EXPECT_FALSE(main.Converting());
      EXPECT_EQ(main.FFEncoder.TasksCount(), 0);
      forms_.reset();
    }
    EXPECT_TRUE(OutputFolderEmpty());
    EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
    fs::remove_all(root_ / "in");
  }
}

}  // namespace

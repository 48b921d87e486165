// Files are probed off the main thread as they are added: rows appear at
// once, a file that cannot be converted is marked with the reason in words
// before any Convert, Convert fails it with that reason and converts the
// rest, and rows removed, moved or cleared while probing, or the window
// closing, are no harm.

#include <gtest/gtest.h>
#include <time.h>

#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "app/list/file_list_view.h"
#include "tests/app/main_thread_time.h"
#include "tests/app/main_window_fixture.h"
#include "tests/platform/watchdog.h"

namespace {

using apptest::Fixture;
namespace fs = std::filesystem;

using apptest::kBusyBoundMs;
using apptest::ThreadCpuMs;

class FileListProbeTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test AVI", "avi", "mpeg4", "512k", "25", "320x240", "libmp3lame", "128k", "44100", "2", ""});
    fs::create_directories(root_ / "in");
  }

  // A link named AName in the input folder to the fixture AFixture.
  std::string Linked(const std::string& AName, const std::string& AFixture) {
    const fs::path link = root_ / "in" / AName;
    fs::create_symlink(Fixture(AFixture), link);
    return link.string();
  }

  QTableWidget& List() { return *forms_->Main().ListViewFiles; }
};

TEST_F(FileListProbeTest, BadFilesAreMarkedWhenAddedAndConvertFailsThemInWords) {
  platform::testing::TWatchdog watchdog(120);
  TfrmMain& main = Start();
  const std::string notes = Linked("notes.mp4", "text.mkv");
  const std::string truncated = Linked("short.mp4", "truncated.mp4");
  const std::string good = Linked("good.mp4", "clip.mp4");
  for (const std::string& file : {notes, truncated, good}) main.AddFileToListView(file);
  // The rows are there before a single result could be shown.
  ASSERT_EQ(List().rowCount(), 3);
  EXPECT_EQ(Column(main, app::kEndColumn), QStringList(3, QStringLiteral("…")));
  ASSERT_TRUE(PumpUntilProbed(main));
  EXPECT_EQ(Column(main, app::kEndColumn),
            (QStringList{"Not a video file", "Cut short before its first picture", "00:00:02.000"}));
  for (int row = 0; row < 2; ++row) {
    const QString reason = app::RowUnconvertible(List(), row);
    EXPECT_EQ(List().item(row, app::kFileColumn)->toolTip(), app::RowText(List(), row, 0) + "\n" + reason);
    EXPECT_EQ(List().item(row, app::kEndColumn)->toolTip(), reason);
  }
  EXPECT_TRUE(app::RowUnconvertible(List(), 2).isEmpty());

  main.ButtonConverter->click();
  ASSERT_TRUE(PumpUntil([&] { return !main.Converting(); }, 90));
  const struct {
    std::string Reason;  // empty: converted
  } kRows[] = {{notes + ": not a video file"}, {truncated + ": cut short before its first picture"}, {""}};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    if (kRows[row].Reason.empty()) {
      EXPECT_EQ(app::RowOutcome(List(), row), app::TRowOutcome::Done);
    } else {
      EXPECT_EQ(app::RowOutcome(List(), row), app::TRowOutcome::Failed);
      EXPECT_EQ(app::RowOutcomeReason(List(), row).toStdString(), kRows[row].Reason);
    }
  }
  EXPECT_TRUE(fs::exists(out_ / "good.avi"));
  ASSERT_EQ(apptest::g_summaries.size(), 1);
  EXPECT_FALSE(apptest::g_summaries[0].contains("Invalid data")) << apptest::g_summaries[0].toStdString();
  EXPECT_TRUE(apptest::g_summaries[0].contains(QString::fromStdString(kRows[0].Reason)));
  // The marks stay after the run.
  EXPECT_EQ(app::RowText(List(), 0, app::kEndColumn), "Not a video file");
}

// Each row ends with its own file's finding, whatever happened to the rows
// around it while the files were probed.
TEST_F(FileListProbeTest, RowsRemovedMovedOrClearedWhileProbingKeepTheirOwnResults) {
  platform::testing::TWatchdog watchdog(120);
  TfrmMain& main = Start();
  for (int i = 0; i < 40; ++i) {
    const bool bad = i % 3 == 0;
    main.AddFileToListView(Linked((bad ? "bad-" : "good-") + std::to_string(i) + ".mp4", bad ? "random.avi" : "clip.mp4"));
  }
  ASSERT_TRUE(main.Probing());
  app::SelectRow(List(), 0);
  main.ButtonRemove->click();
  app::SelectRow(List(), 5);
  main.ButtonMoveDown->click();
  app::SelectRow(List(), 20);
  main.ButtonMoveUp->click();
  app::SelectRow(List(), 38);
  main.ButtonRemove->click();
  ASSERT_TRUE(PumpUntilProbed(main));
  ASSERT_EQ(List().rowCount(), 38);
  for (int row = 0; row < List().rowCount(); ++row) {
    const bool bad = fs::path(app::RowText(List(), row, 0).toStdString()).filename().string().rfind("bad-", 0) == 0;
    EXPECT_EQ(app::RowText(List(), row, app::kEndColumn), bad ? "Not a video file" : "00:00:02.000") << row;
  }

  for (int i = 0; i < 20; ++i) main.AddFileToListView(Linked("more-" + std::to_string(i) + ".mp4", "clip.mp4"));
  main.ButtonClearAll->click();
  EXPECT_EQ(List().rowCount(), 0);
  ASSERT_TRUE(PumpUntilProbed(main));
  main.AddFileToListView(Fixture("clip.avi"));
  ASSERT_TRUE(PumpUntilProbed(main));
  EXPECT_EQ(Column(main, app::kEndColumn), QStringList{"00:00:02.040"});
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

// The window closes while files are still being probed: nothing of it is
// touched afterwards (the sanitizer builds would see it).
TEST_F(FileListProbeTest, TheWindowClosesWhileFilesAreProbed) {
  platform::testing::TWatchdog watchdog(60);
  TfrmMain& main = Start();
  for (int i = 0; i < 30; ++i) main.AddFileToListView(Linked("c-" + std::to_string(i) + ".mp4", "clip.mp4"));
  ASSERT_TRUE(main.Probing());
  forms_.reset();
  PumpUntil([] { return false; }, 0.2);
}

// 200 files added one after another: each add, and each round of results
// shown while they are probed, keeps the main thread within the bound.
TEST_F(FileListProbeTest, AddingManyFilesNeverHoldsTheMainThread) {
  platform::testing::TWatchdog watchdog(120);
  TfrmMain& main = Start();
  std::vector<std::string> files;
  for (int i = 0; i < 200; ++i) files.push_back(Linked("f-" + std::to_string(i) + ".mp4", i % 4 ? "clip.mp4" : "text.mkv"));
  double longestAdd = 0;
  for (const std::string& file : files) {
    const double before = ThreadCpuMs();
    main.AddFileToListView(file);
    longestAdd = std::max(longestAdd, ThreadCpuMs() - before);
  }
  EXPECT_EQ(List().rowCount(), 200);
  EXPECT_LT(longestAdd, kBusyBoundMs);
  double longestRound = 0;
  ASSERT_TRUE(PumpUntil([&] { return !main.Probing(); }, 90, [&, last = ThreadCpuMs()]() mutable {
    const double now = ThreadCpuMs();
    longestRound = std::max(longestRound, now - last);
    last = now;
  }));
  EXPECT_LT(longestRound, kBusyBoundMs);
  EXPECT_EQ(Column(main, app::kEndColumn).count("Not a video file"), 50);
  EXPECT_EQ(Column(main, app::kEndColumn).count("00:00:02.000"), 150);
}

}  // namespace

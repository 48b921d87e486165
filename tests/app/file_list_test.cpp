// The input list of the real main window: adding files with their
// durations, adding folders, removing, clearing and moving rows with their
// bars, and the list commands being held during a run.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <sys/stat.h>

#include "app/dialogs/frm_batch_add.h"
#include "app/list/duration_text.h"
#include "app/list/file_list_view.h"
#include "tests/app/main_window_fixture.h"

namespace {

using apptest::Fixture;
namespace fs = std::filesystem;

class FileListTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test MP4", "mp4", "mpeg4", "512k", "25", "auto", "aac", "128k", "44100", "2", ""});
  }

  static std::vector<int> Bars(const TfrmMain& main) {
    std::vector<int> bars;
    for (int row = 0; row < main.ListViewFiles->rowCount(); ++row) {
      bars.push_back(app::RowProgress(*main.ListViewFiles, row));
    }
    return bars;
  }
};

// ffprobe's container duration in the list's text form.
std::string ProbedDurationText(const std::string& path) {
  const auto [output, status] =
      apptest::RunShell("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path + "'");
  if (status != 0) return "ffprobe failed";
  return app::DurationToStr(std::llround(std::stod(output) * 1000000));
}

TEST_F(FileListTest, AddedFilesShowStartTextAndDurationInOrder) {
  TfrmMain& main = Start();
  const std::vector<std::string> files = {Fixture("clip.mp4"), Fixture("pal-720x576.mpg"), Fixture("random.avi"),
                                          Fixture("clip.mp4")};
  for (const std::string& file : files) main.AddFileToListView(file);
  ASSERT_TRUE(PumpUntilProbed(main));
  ASSERT_EQ(main.ListViewFiles->rowCount(), 4);
  EXPECT_EQ(Column(main, 0), (QStringList{QString::fromStdString(files[0]), QString::fromStdString(files[1]),
                                          QString::fromStdString(files[2]), QString::fromStdString(files[3])}));
  EXPECT_EQ(Column(main, 1), (QStringList{"00:00:00", "00:00:00", "00:00:00", "00:00:00"}));
  const QStringList durations = Column(main, 2);
  EXPECT_EQ(durations[0].toStdString(), ProbedDurationText(files[0]));
  EXPECT_EQ(durations[1].toStdString(), ProbedDurationText(files[1]));
  EXPECT_EQ(durations[2], main.strLanguage_NotAVideo);  // cannot be converted: added all the same
  EXPECT_EQ(durations[3], durations[0]);     // the same file may be added again
  EXPECT_EQ(Bars(main), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

TEST_F(FileListTest, FolderSearchFollowsTheExtensionAndSubFolderChoice) {
  const fs::path folder = root_ / "videos";
  for (const char* name : {"b.AVI", "a.avi", "c.mp4", "sub.avi/x.avi", "sub.avi/y.mp4", "other/z.avi",
                           "sub.avi/deeper.avi/w.avi"}) {
    apptest::WriteTextFile(folder / name, "not a video");
  }
  fs::create_directory_symlink(folder, folder / "loop.avi");  // a link back up is not followed
  const std::string f = folder.string();
  const struct {
    const char* ext;
    bool include;
    std::vector<std::string> rows;
  } cases[] = {
      {"avi", false, {"/a.avi", "/b.AVI"}},
      {"avi", true, {"/a.avi", "/b.AVI", "/sub.avi/deeper.avi/w.avi", "/sub.avi/x.avi"}},
      {"*", false, {"/a.avi", "/b.AVI", "/c.mp4"}},
      {"", true,
       {"/a.avi", "/b.AVI", "/c.mp4", "/other/z.avi", "/sub.avi/deeper.avi/w.avi", "/sub.avi/x.avi",
        "/sub.avi/y.mp4"}},
  };
  TfrmMain& main = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + (c.include ? " with sub-folders" : ""));
    main.ListViewFiles->setRowCount(0);
    // As the batch-add dialog's OK hands it over.
    FrmBatchAdd->OnAddDirectory(f, c.include, c.ext);
    QStringList expected;
    for (const std::string& row : c.rows) expected << QString::fromStdString(f + row);
    EXPECT_EQ(Column(main, 0), expected);
  }
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

TEST_F(FileListTest, MovedAndRemainingRowsKeepTheirBars) {
  TfrmMain& main = Start();
  QTableWidget& list = *main.ListViewFiles;
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) main.AddFileToListView((root_ / name).string());
  for (int row = 0; row < 3; ++row) app::SetRowProgress(list, row, 10 * (row + 1));
  const auto names = [&] {
    QStringList shown;
    for (const QString& path : Column(main, 0)) shown << QString::fromStdString(fs::path(path.toStdString()).filename());
    return shown;
  };

  app::SelectRow(list, 0);
  main.ButtonMoveUp->click();  // first row: nothing moves
  EXPECT_EQ(names(), (QStringList{"a.avi", "b.avi", "c.avi"}));
  main.ButtonMoveDown->click();
  main.ButtonMoveDown->click();  // the moved row stays selected and moves on
  EXPECT_EQ(names(), (QStringList{"b.avi", "c.avi", "a.avi"}));
  EXPECT_EQ(Bars(main), (std::vector<int>{20, 30, 10}));
  EXPECT_EQ(app::SelectedRow(list), 2);
  main.ButtonMoveDown->click();  // last row: nothing moves
  EXPECT_EQ(names(), (QStringList{"b.avi", "c.avi", "a.avi"}));
  main.ButtonMoveUp->click();
  EXPECT_EQ(names(), (QStringList{"b.avi", "a.avi", "c.avi"}));
  EXPECT_EQ(Bars(main), (std::vector<int>{20, 10, 30}));
  EXPECT_EQ(app::SelectedRow(list), 1);

  main.ButtonRemove->click();
  EXPECT_EQ(names(), (QStringList{"b.avi", "c.avi"}));
  EXPECT_EQ(Bars(main), (std::vector<int>{20, 30}));
  list.clearSelection();
  main.ButtonRemove->click();  // nothing selected: nothing removed
  EXPECT_EQ(list.rowCount(), 2);
  main.N_ClearAll->trigger();
  EXPECT_EQ(list.rowCount(), 0);
  main.ButtonClearAll->click();  // an empty list stays empty, nothing asked
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_TRUE(apptest::g_messages.isEmpty());
  EXPECT_TRUE(apptest::g_questions.isEmpty());
}

}  // namespace

namespace {

// Rows keep to one line whatever the path: a long path is shortened in the
// middle with the full path as its tool tip (and a failure's reason after
// it), and the columns fit the list's width also when ten rows bring a
// vertical scroll bar, so that the Progress column stays in sight.
TEST_F(FileListTest, LongPathsAndManyRowsKeepEveryColumnInSight) {
  const fs::path deep = home_ / std::string(120, 'd') / "a rather long file name for the list.avi";
  fs::create_directories(deep.parent_path());
  fs::copy_file(Fixture("clip.avi"), deep);
  TfrmMain& main = Start();
  main.show();
  QTableWidget& list = *main.ListViewFiles;
  for (int row = 0; row < 10; ++row) main.AddFileToListView(deep.string());
  ASSERT_EQ(list.rowCount(), 10);
  QApplication::processEvents();
  EXPECT_FALSE(list.wordWrap());
  EXPECT_EQ(list.textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(list.item(0, app::kFileColumn)->toolTip(), QString::fromStdString(deep.string()));
  EXPECT_EQ(list.rowHeight(0), list.rowHeight(9));
  int columns = 0;
  for (int column = 0; column < list.columnCount(); ++column) columns += list.columnWidth(column);
  EXPECT_LE(columns, list.viewport()->width()) << "a horizontal scroll bar would hide a column";
  EXPECT_GT(list.columnWidth(app::kProgressColumn), 0);

  app::SetRowOutcome(list, 0, app::TRowOutcome::Failed, QStringLiteral("broken"));
  EXPECT_EQ(list.item(0, app::kFileColumn)->toolTip(), QString::fromStdString(deep.string()) + "\nbroken");
  EXPECT_EQ(app::RowOutcomeReason(list, 0), "broken");
}

}  // namespace

namespace {

// Files of one batch that must not be opened (named pipes here) are said in
// one message, one line each; the good ones are added.
TEST_F(FileListTest, RefusedFilesOfABatchShareOneMessage) {
  const fs::path folder = home_ / "batch";
  fs::create_directories(folder);
  for (const char* name : {"a.avi", "b.avi"}) ASSERT_EQ(::mkfifo((folder / name).c_str(), 0644), 0);
  fs::copy_file(Fixture("clip.avi"), folder / "c.avi");
  TfrmMain& main = Start();
  apptest::g_messages.clear();
  main.AddChosenFolder(folder.string(), false, "avi");
  EXPECT_EQ(main.ListViewFiles->rowCount(), 1);
  ASSERT_EQ(apptest::g_messages.size(), 1) << apptest::g_messages.join("|").toStdString();
  EXPECT_TRUE(apptest::g_messages[0].contains("a.avi")) << apptest::g_messages[0].toStdString();
  EXPECT_TRUE(apptest::g_messages[0].contains("b.avi"));
  EXPECT_EQ(apptest::g_messages[0].count('\n'), 1);
}

}  // namespace

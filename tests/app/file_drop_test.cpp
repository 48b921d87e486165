// Files and folders given to the real main window from outside: dropped on
// its list by a file manager, or named on the command line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include "app/list/file_list_view.h"
#include "app/program/command_line_paths.h"
#include "tests/app/main_window_fixture.h"

namespace {

using apptest::Fixture;
namespace fs = std::filesystem;

class FileDropTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test AVI", "avi", "mpeg4", "512k", "25", "320x240", "libmp3lame", "128k", "44100", "2", ""});
  }

  // Drags the URLs over the list and drops them as a file manager does, one
  // that offers to copy or move; true when the list took them as a copy.
  static bool Drop(TfrmMain& main, const QList<QUrl>& urls, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
    QMimeData data;
    data.setUrls(urls);
    QWidget* viewport = main.ListViewFiles->viewport();
    const QPoint where = viewport->rect().center();
    QDragEnterEvent enter(where, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    const bool entered = enter.isAccepted();
    QDropEvent drop(where, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(entered, drop.isAccepted()) << "the drag and its drop were answered differently";
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  }

  static QUrl Local(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

  static QStringList Paths(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) list << QString::fromStdString(path);
    return list;
  }

  // A folder of the test holding videos by the open dialog's types, and
  // other files, in a sub-folder too, with a link back up.
  fs::path VideoFolder() {
    const fs::path folder = root_ / "drop";
    for (const char* name : {"b.AVI", "a.mkv", "notes.txt", "sub/c.mp4", "sub/c.srt", "Z/d.vob"}) {
      apptest::WriteTextFile(folder / name, "not a video");
    }
    fs::create_directory_symlink(folder, folder / "sub/up");
    return folder;
  }
};

// Two files (one that cannot be read) and a folder, with a web link that is
// no file: the files in the order given, then the folder's videos, each
// folder's entries by name, the sub-folders' at their places.
TEST_F(FileDropTest, DroppedFilesAndFolderAreAddedInOrder) {
  TfrmMain& main = Start();
  const fs::path folder = VideoFolder();
  const fs::path missing = root_ / "missing.avi";
  ASSERT_TRUE(
      Drop(main, {Local(Fixture("clip.mp4")), QUrl("https://example.org/x.avi"), Local(missing), Local(folder)}));
  ASSERT_TRUE(PumpUntil([&] { return main.ListViewFiles->rowCount() >= 5; }, 30));
  PumpUntil([] { return false; }, 0.2);
  ASSERT_TRUE(PumpUntilProbed(main));
  const std::string f = folder.string();
  EXPECT_EQ(Column(main, 0), Paths({Fixture("clip.mp4"), missing.string(), f + "/a.mkv", f + "/b.AVI", f + "/sub/c.mp4",
                                    f + "/Z/d.vob"}));
  // Each added as the Add button adds it: the probed duration, or why it cannot be converted.
  EXPECT_EQ(Column(main, 2)[0], "00:00:02.000");
  EXPECT_EQ(Column(main, 2)[1], "Cannot be read: no such file");
  EXPECT_EQ(Column(main, 1), QStringList(6, "00:00:00"));

  // Nothing that a file manager could only move, nor a drag without local files.
  EXPECT_FALSE(Drop(main, {Local(Fixture("clip.avi"))}, Qt::MoveAction));
  EXPECT_FALSE(Drop(main, {QUrl("https://example.org/y.avi")}));
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(main.ListViewFiles->rowCount(), 6);
  EXPECT_TRUE(fs::exists(Fixture("clip.avi")));
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

// During a run the list takes no drop, like the Add button; a drop that was
// still waiting to be added when the run started is dropped too.
TEST_F(FileDropTest, NothingIsAddedDuringARun) {
  TfrmMain& main = Start();
  main.AddFileToListView(Fixture("clip.mp4"));
  main.ButtonConverter->click();
  ASSERT_TRUE(main.Converting());
  EXPECT_FALSE(Drop(main, {Local(Fixture("clip.avi")), Local(VideoFolder())}));
  ASSERT_TRUE(PumpUntil([&] { return !main.Converting(); }, 60));
  EXPECT_EQ(Column(main, 0), Paths({Fixture("clip.mp4")}));

  ASSERT_TRUE(Drop(main, {Local(Fixture("clip.avi"))}));
  main.ButtonConverter->click();  // before the dropped file was added
  ASSERT_TRUE(PumpUntil([&] { return !main.Converting(); }, 60));
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(Column(main, 0), Paths({Fixture("clip.mp4")}));

  ASSERT_TRUE(Drop(main, {Local(Fixture("clip.avi"))}));  // idle again: taken
  ASSERT_TRUE(PumpUntil([&] { return main.ListViewFiles->rowCount() == 2; }, 30));
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

// Subtitle files sit beside films but are never films themselves: neither
// a folder search with "*" (sub-folders included) nor a folder drop lists
// them; a folder named like one is still searched.
TEST_F(FileDropTest, FolderSearchAndDropSkipSubtitleFiles) {
  TfrmMain& main = Start();
  const fs::path folder = root_ / "films";
  for (const char* name : {"a.mkv", "a.srt", "a.en.SRT", "a.ass", "a.Ssa", "a.fr.forced.vtt", "a.sub", "a.IDX",
                           "a.sup", "notes.txt", "x.srt/b.avi", "x.srt/b.en.srt"}) {
    apptest::WriteTextFile(folder / name, "not a video");
  }
  const std::string f = folder.string();
  main.addDirectorieToListView(f, true, "*");
  EXPECT_EQ(Column(main, 0), Paths({f + "/a.mkv", f + "/notes.txt", f + "/x.srt/b.avi"}));
  ASSERT_TRUE(PumpUntilProbed(main));

  main.ActionClearAllFile();
  ASSERT_EQ(main.ListViewFiles->rowCount(), 0);
  ASSERT_TRUE(Drop(main, {Local(folder)}));
  ASSERT_TRUE(PumpUntil([&] { return main.ListViewFiles->rowCount() >= 2; }, 30));
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(Column(main, 0), Paths({f + "/a.mkv", f + "/x.srt/b.avi"}));
}

TEST_F(FileDropTest, CommandLinePathsAreMadeAbsoluteInTheirOrder) {
  const std::string here = fs::current_path().string();
  const char* argv[] = {"vaskconverter", "a.mp4", "/videos/b.avi", "", "sub/../c d.mkv", "./"};
  EXPECT_EQ(Paths(app::CommandLinePaths(6, argv)),
            Paths({here + "/a.mp4", "/videos/b.avi", here + "/c d.mkv", here + "/"}));
  EXPECT_TRUE(app::CommandLinePaths(1, argv).empty());
}

// `vaskconverter a.mp4 b.avi` in a folder holding neither: the window starts
// as usual and, once shown, lists both, to fail at conversion with their names.
TEST_F(FileDropTest, CommandLineFilesAreListedAfterTheFirstShow) {
  const fs::path cwd = fs::current_path();
  fs::create_directories(root_ / "cwd");
  fs::current_path(root_ / "cwd");
  const char* argv[] = {"vaskconverter", "a.mp4", "b.avi"};
  const std::vector<std::string> paths = app::CommandLinePaths(3, argv);
  fs::current_path(cwd);
  int rowsBeforeShow = -1;
  TfrmMain& main = Start(0, 2, [&](TfrmMain& window) {
    window.AddPathsToListView(paths);
    rowsBeforeShow = window.ListViewFiles->rowCount();
  });
  EXPECT_EQ(rowsBeforeShow, 0);
  ASSERT_TRUE(PumpUntil([&] { return main.ListViewFiles->rowCount() == 2; }, 30));
  const std::string in = (root_ / "cwd").string();
  EXPECT_EQ(Column(main, 0), Paths({in + "/a.mp4", in + "/b.avi"}));

  main.ButtonConverter->click();
  ASSERT_TRUE(PumpUntil([&] { return !main.Converting(); }, 30));
  ASSERT_EQ(apptest::g_messages.size(), 1);  // no row could become a task; the first is named
  EXPECT_TRUE(apptest::g_messages[0].contains(QString::fromStdString(in + "/a.mp4")))
      << apptest::g_messages[0].toStdString();
  EXPECT_EQ(app::RowOutcome(*main.ListViewFiles, 1), app::TRowOutcome::Failed);
  EXPECT_TRUE(app::RowOutcomeReason(*main.ListViewFiles, 1).contains("b.avi"));
}

}  // namespace

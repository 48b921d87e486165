// The input list of the main window: adding files one by one, a folder at a
// time, or as dropped or named on the command line; removing, clearing and
// reordering rows. Each row's progress bar is
// drawn by app::ProgressDelegate, so it travels with its row.

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>

#include "app/dialogs/open_video_dialog.h"
#include "app/list/duration_text.h"
#include "app/list/file_drop_target.h"
#include "app/list/file_list_view.h"
#include "app/list/folder_listing.h"
#include "app/list/progress_delegate.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "media/io/input_file_check.h"
#include "platform/dispatch.h"

void TfrmMain::SetUpFileList() {
  ListViewFiles->setItemDelegateForColumn(app::kProgressColumn, new app::ProgressDelegate(ListViewFiles));
  const auto bind = [this](QPushButton* button, void (TfrmMain::*action)()) {
    connect(button, &QPushButton::clicked, this, [this, action] { app::RunReportingErrors([&] { (this->*action)(); }); });
  };
  bind(ButtonAdd, &TfrmMain::ActionAddFile);
  bind(ButtonRemove, &TfrmMain::ActionRemoveFile);
  bind(ButtonClearAll, &TfrmMain::ActionClearAllFile);
  bind(ButtonMoveUp, &TfrmMain::ActionMoveUp);
  bind(ButtonMoveDown, &TfrmMain::ActionMoveDown);
  app::FileDropTarget::Install(
      *ListViewFiles, [this] { return !Converting(); },
      [this](const std::vector<std::string>& paths) { AddPathsToListView(paths); });
}

void TfrmMain::ActionAddFile() {
  if (!OpenDialog) OpenDialog = app::MakeOpenVideoDialog(this);
  OpenDialog->selectFile(QString());
  if (OpenDialog->exec() != QDialog::Accepted) return;
  const TRefusalBatch batch(*this);
  for (const QString& file : OpenDialog->selectedFiles()) AddFileToListView(QFile::encodeName(file).toStdString());
}

TfrmMain::TRefusalBatch::TRefusalBatch(TfrmMain& AMain) : main_(AMain), outer_(AMain.refusals_ != nullptr) {
  if (!outer_) main_.refusals_ = &refusals_;
}

// One message for the whole batch, each refused file on a line of its own.
TfrmMain::TRefusalBatch::~TRefusalBatch() {
  if (outer_) return;
  main_.refusals_ = nullptr;
  if (refusals_.empty()) return;
  QStringList lines;
  for (const std::string& refusal : refusals_) lines << QFile::decodeName(QByteArray::fromStdString(refusal));
  app::Application::ShowMessage(lines.join(QLatin1Char('\n')));
}

// An input that must not be opened (a named pipe, a folder, an unreadable
// file) gets a message and no row. The probe comes first: when it raises
// (the media libraries are not loaded), no row is left behind for the file.
void TfrmMain::AddFileToListView(const std::string& strFile) {
  // A run knows its files by row: nothing joins the list while it goes.
  if (Converting()) return;
  if (const std::string refusal = media::InputFileCheck(strFile); !refusal.empty()) {
    if (refusals_) {
      refusals_->push_back(refusal);
    } else {
      app::Application::ShowMessage(QFile::decodeName(QByteArray::fromStdString(refusal)));
    }
    return;
  }
  int64_t duration = -1;
  if (FFDecoder.LoadFile(strFile)) duration = FFDecoder.FileStreamInfo().Duration;
  FFDecoder.CloseFile();
  app::AppendFileRow(*ListViewFiles, QFile::decodeName(QByteArray::fromStdString(strFile)),
                     QStringLiteral("00:00:00"), QString::fromStdString(app::DurationToStr(duration)));
}

// Entries come sorted by name without regard to letter case. Links to
// folders are not followed, so that a link back up the tree cannot make the
// search endless.
void TfrmMain::addDirectorieToListView(const std::string& strFolder, bool isIncludeSubDirectorie,
                                       const std::string& strExt) {
  const std::string ext = strExt.empty() ? "*" : strExt;
  for (const app::TFolderEntry& entry : app::ListFolderEntries(strFolder, ext)) {
    if (Converting()) return;  // a run started meanwhile ends the search
    if (entry.Name == "." || entry.Name == "..") continue;
    const std::string path = app::JoinPath(strFolder, entry.Name);
    if (entry.IsFolder) {
      if (!isIncludeSubDirectorie || entry.IsLink) continue;
      addDirectorieToListView(path, true, ext);
    } else {
      AddFileToListView(path);
    }
    platform::ProcessMessages();
  }
}

void TfrmMain::AddPathsToListView(const std::vector<std::string>& APaths) {
  if (Converting()) return;
  pendingPaths_.insert(pendingPaths_.end(), APaths.begin(), APaths.end());
  if (bShown_) ScheduleAddingPaths();
}

// A drop returns at once, so that the file manager is not kept waiting
// while the files are probed.
void TfrmMain::ScheduleAddingPaths() {
  if (pendingPaths_.empty()) return;
  QTimer::singleShot(0, this, [this] { app::RunReportingErrors([this] { AddPendingPaths(); }); });
}

// The window's events run between files, so another drop may come in
// meanwhile; its paths queue up behind the ones being added. A run started
// meanwhile, or an error, drops what is left.
void TfrmMain::AddPendingPaths() {
  if (addingPaths_) return;
  addingPaths_ = true;
  const TRefusalBatch batch(*this);
  struct TDone {
    TfrmMain& main;
    ~TDone() {
      main.pendingPaths_.clear();
      main.addingPaths_ = false;
    }
  } done{*this};
  static const std::vector<std::string> extensions = app::SupportFileExtensions();
  while (!pendingPaths_.empty() && !Converting()) {
    const std::string path = std::move(pendingPaths_.front());
    pendingPaths_.pop_front();
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
      AddFileToListView(path);
      platform::ProcessMessages();
      continue;
    }
    for (const std::string& file : app::ListFilesBelow(path, extensions)) {
      if (Converting()) break;
      AddFileToListView(file);
      platform::ProcessMessages();
    }
  }
}

// Rows keep their places while a run goes: the run knows its tasks by row.
void TfrmMain::ActionRemoveFile() {
  if (Converting()) return;
  const int row = app::SelectedRow(*ListViewFiles);
  if (row < 0) return;
  ListViewFiles->removeRow(row);
}

void TfrmMain::ActionClearAllFile() {
  if (Converting()) return;
  ListViewFiles->setRowCount(0);
}

void TfrmMain::ActionMoveUp() {
  if (Converting()) return;
  const int row = app::SelectedRow(*ListViewFiles);
  if (row <= 0) return;
  app::SwapFileRows(*ListViewFiles, row, row - 1);
  app::SelectRow(*ListViewFiles, row - 1);
  ListViewFiles->viewport()->update();
}

void TfrmMain::ActionMoveDown() {
  if (Converting()) return;
  const int row = app::SelectedRow(*ListViewFiles);
  if (row < 0 || row + 1 > ListViewFiles->rowCount() - 1) return;
  app::SwapFileRows(*ListViewFiles, row, row + 1);
  app::SelectRow(*ListViewFiles, row + 1);
  ListViewFiles->viewport()->update();
}

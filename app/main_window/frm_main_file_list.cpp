// The input list of the main window: adding files one by one, a folder at a
// time, or as dropped or named on the command line; removing, clearing and
// reordering rows. Each row's progress bar is
// drawn by app::ProgressDelegate, so it travels with its row.

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "app/dialogs/open_video_dialog.h"
#include "app/list/duration_text.h"
#include "app/list/file_drop_target.h"
#include "app/list/file_list_view.h"
#include "app/list/folder_listing.h"
#include "app/list/progress_delegate.h"
#include "app/list/row_prober.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "media/io/input_file_check.h"
#include "platform/dispatch.h"
#include "platform/format.h"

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

// An input that must not be opened (a named pipe, a folder) gets a message
// and no row. Without the media libraries the probe raises before a row is
// made, as it would when probing. A file that cannot be read is marked at
// once; every other row waits for its probe.
void TfrmMain::AddFileToListView(const std::string& strFile) {
  // A run knows its files by row: nothing joins the list while it goes.
  if (Converting()) return;
  const media::TInputFileCheck check = media::CheckInputFile(strFile);
  if (!check.Refusal.empty() && check.ErrorNumber == 0) {
    if (refusals_) {
      refusals_->push_back(check.Refusal);
    } else {
      app::Application::ShowMessage(QFile::decodeName(QByteArray::fromStdString(check.Refusal)));
    }
    return;
  }
  if (!FFDecoder.AVLibLoaded()) FFDecoder.LoadFile(strFile);  // raises
  const int row = app::AppendFileRow(*ListViewFiles, QFile::decodeName(QByteArray::fromStdString(strFile)),
                                     QStringLiteral("00:00:00"), QStringLiteral("…"));
  app::SetRowId(*ListViewFiles, row, ++lastRowId_);
  if (check.ErrorNumber != 0) {
    app::SetRowUnconvertible(*ListViewFiles, row,
                             VerdictWords({media::TUnconvertible::Unreadable, check.ErrorNumber}));
    return;
  }
  if (!RowProber) {
    RowProber = std::make_unique<app::TRowProber>(*this, [this](const std::vector<app::TRowProber::TResult>& results) {
      app::RunReportingErrors([&] { ShowProbeResults(results); });
    });
  }
  RowProber->Add(lastRowId_, strFile);
}

// One pass over the rows finds them all; a result whose row is gone is
// dropped. What a probe raised is raised once the others are shown.
void TfrmMain::ShowProbeResults(const std::vector<app::TRowProber::TResult>& AResults) {
  std::unordered_map<uint64_t, int> rows;
  for (int row = 0; row < ListViewFiles->rowCount(); ++row) rows.emplace(app::RowId(*ListViewFiles, row), row);
  std::exception_ptr error;
  for (const app::TRowProber::TResult& result : AResults) {
    if (result.Error && !error) error = result.Error;
    const auto found = rows.find(result.RowId);
    if (found == rows.end()) continue;
    if (result.Verdict.Convertible()) {
      ListViewFiles->item(found->second, app::kEndColumn)
          ->setText(QString::fromStdString(app::DurationToStr(result.Duration)));
    } else {
      app::SetRowUnconvertible(*ListViewFiles, found->second, VerdictWords(result.Verdict));
    }
  }
  if (error) std::rethrow_exception(error);
}

QString TfrmMain::VerdictWords(const media::TProbeVerdict& AVerdict) const {
  switch (AVerdict.Kind) {
    case media::TUnconvertible::None:
      return {};
    case media::TUnconvertible::NotVideo:
      return strLanguage_NotAVideo;
    case media::TUnconvertible::CutShort:
      return strLanguage_CutShort;
    case media::TUnconvertible::Unreadable:
      break;
  }
  QString cause;
  if (AVerdict.ErrorNumber == EACCES || AVerdict.ErrorNumber == EPERM) {
    cause = strLanguage_PermissionDenied;
  } else if (AVerdict.ErrorNumber == ENOENT) {
    cause = strLanguage_NoSuchFile;
  } else {
    // The system's words, as the plan gives them after "cannot be read: ".
    const std::string text = media::VerdictText(AVerdict);
    cause = QString::fromStdString(text.substr(text.find(": ") + 2));
  }
  return QString::fromStdString(platform::Format(strLanguage_CannotBeRead.toStdString(), cause.toStdString()));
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
  if (RowProber) RowProber->DropWaiting();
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

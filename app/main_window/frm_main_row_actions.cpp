// What a row of the input list offers once its file has been converted:
// double-clicking a row whose conversion wrote a file plays that file with
// the desktop's player, and the list's context menu plays it or opens the
// folder that holds it (the output folder for a row without one).

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

#include "app/list/file_list_view.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "settings/common.h"

void TfrmMain::SetUpRowActions() {
  RowMenu = new QMenu(ListViewFiles);
  N_PlayOutput = RowMenu->addAction(QString());
  N_OpenOutputFolder = RowMenu->addAction(QString());
  connect(N_PlayOutput, &QAction::triggered, this, [this] {
    app::RunReportingErrors([this] { PlayRowOutput(app::SelectedRow(*ListViewFiles)); });
  });
  connect(N_OpenOutputFolder, &QAction::triggered, this, [this] {
    app::RunReportingErrors([this] { OpenRowOutputFolder(app::SelectedRow(*ListViewFiles)); });
  });
  ListViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& APosition) {
    const int row = ListViewFiles->rowAt(APosition.y());
    if (row >= 0) app::SelectRow(*ListViewFiles, row);
    N_PlayOutput->setEnabled(row >= 0 && !app::RowOutput(*ListViewFiles, row).isEmpty());
    RowMenu->popup(ListViewFiles->viewport()->mapToGlobal(APosition));
  });
  connect(ListViewFiles, &QTableWidget::cellDoubleClicked, this,
          [this](int ARow, int) { app::RunReportingErrors([this, ARow] { PlayRowOutput(ARow); }); });
}

// Rows without an output (not converted yet, failed) are left alone.
void TfrmMain::PlayRowOutput(int ARow) {
  if (ARow < 0 || ARow >= ListViewFiles->rowCount()) return;
  const QString output = app::RowOutput(*ListViewFiles, ARow);
  if (output.isEmpty()) return;
  frmCommon->visitHyperLink(QFile::encodeName(output).toStdString());
}

void TfrmMain::OpenRowOutputFolder(int ARow) {
  const QString output = ARow >= 0 && ARow < ListViewFiles->rowCount() ? app::RowOutput(*ListViewFiles, ARow) : QString();
  const QString folder = output.isEmpty() ? EditOutputFolder->text() : QFileInfo(output).absolutePath();
  if (folder.trimmed().isEmpty()) return;
  frmCommon->visitHyperLink(QFile::encodeName(folder).toStdString());
}

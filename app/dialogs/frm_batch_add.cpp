/*
 * Builds the batch-add dialog's controls at design positions and wires its two buttons. OK reads
 * the tree's selection, the trimmed extension and the check box, and hands them to the owner's
 * callback. Cancel only hides the dialog. Because both buttons hide the dialog rather than destroy
 * it, the dialog object and the state of its controls remain for the next showing.
 */
#include "app/dialogs/frm_batch_add.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "app/dialogs/dialog_controls.h"
#include "app/dialogs/folder_tree.h"

namespace {

constexpr int kClientWidth = 402;
constexpr int kClientHeight = 271;

}  // namespace

TFrmBatchAdd::TFrmBatchAdd(QWidget* parent)
    : app::OwnerCentredDialog(parent, {"FrmBatchAdd", QStringLiteral("Add Files"), kClientWidth, kClientHeight}) {
  using app::MakeCaptioned;

  labelDirectory = MakeCaptioned<QLabel>(this, "labelDirectory", "Directory", 8, 8, 281, 13);
  RzShellTreeView = app::MakeFolderTree(this, "RzShellTreeView", 8, 27, 386, 150);
  checkBoxIsSubDirectorie =
      MakeCaptioned<QCheckBox>(this, "checkBoxIsSubDirectorie", "Include Sub Directorie", 8, 176, 361, 21);
  labelFileNameExt = MakeCaptioned<QLabel>(this, "labelFileNameExt", "扩展名", 4, 208, 101, 15);
  // The box starts as "*", which the handler's contract reads as any extension. The text is
  // trimmed but not otherwise checked before it is passed on.
  editExt = MakeCaptioned<QLineEdit>(this, "editExt", "*", 98, 205, 35, 21);
  labelNoticeFileNameExt = MakeCaptioned<QLabel>(this, "labelNoticeFileNameExt",
                                                 "(*为任意，其它请输入，如avi等)", 135, 206, 193, 17);
  buttonOK = MakeCaptioned<QPushButton>(this, "buttonOK", "&OK", 80, 237, 83, 30);
  // Escape rejects the dialog, which hides it just as this button does.
  buttonCancel = MakeCaptioned<QPushButton>(this, "buttonCancel", "&Cancel", 224, 237, 83, 30);

  // Each click runs inside app::RunReportingErrors, and that includes the OnAddDirectory call that
  // OK makes.
  app::BindHandler(buttonOK, &QPushButton::clicked, this, [this] { buttonOKClick(); });
  app::BindHandler(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancelClick(); });
}

void TFrmBatchAdd::buttonOKClick() {
  // The path may be empty when nothing is selected or the entry has left the disk; it is passed on
  // unchanged.
  const std::string path = app::SelectedFolderPath(RzShellTreeView).toStdString();
  hide();
  const std::string ext = editExt->text().trimmed().toStdString();
  const bool include = checkBoxIsSubDirectorie->isChecked();
  // The handler runs after hide(), so the dialog is already out of sight while the folder is
  // added.
  if (OnAddDirectory) OnAddDirectory(path, include, ext);
}

void TFrmBatchAdd::buttonCancelClick() { hide(); }

/*
 * Builds the modal directory chooser and ties its result to folderPath. OK stores the tree's
 * selected folder and accepts. Every way of rejecting, the Cancel button included, passes through
 * the overridden reject(), which empties folderPath first.
 */
#include "app/dialogs/frm_directory.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "app/dialogs/dialog_controls.h"
#include "app/dialogs/folder_tree.h"

namespace {

constexpr int kClientWidth = 401;
constexpr int kClientHeight = 306;

}  // namespace

TFrmDirectory::TFrmDirectory(QWidget* parent)
    : app::OwnerCentredDialog(parent,
                              {"FrmDirectory", QStringLiteral("Choose a directory"), kClientWidth, kClientHeight}) {
  using app::MakeCaptioned;

  LabelDirectory = MakeCaptioned<QLabel>(this, "LabelDirectory", "Directory", 8, 16, 177, 13);
  RzShellTreeView = app::MakeFolderTree(this, "RzShellTreeView", 8, 35, 385, 228);
  ButtonOK = MakeCaptioned<QPushButton>(this, "ButtonOK", "&OK", 102, 269, 83, 30);
  ButtonCancel = MakeCaptioned<QPushButton>(this, "ButtonCancel", "&Cancel", 216, 269, 83, 30);

  app::BindHandler(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  app::BindHandler(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

void TFrmDirectory::ButtonOKClick() {
  // The path can be empty here (nothing selected, or the folder is gone), yet exec() still reports
  // Accepted. An Accepted result alone therefore does not mean a path was chosen.
  folderPath = app::SelectedFolderPath(RzShellTreeView).toStdString();
  accept();
}

void TFrmDirectory::ButtonCancelClick() { reject(); }

void TFrmDirectory::reject() {
  // The path is cleared before the base reject(), so a folder kept from an earlier OK never
  // survives a cancel.
  folderPath.clear();
  app::OwnerCentredDialog::reject();
}

#pragma once

#include <functional>
#include <string>

#include "app/dialogs/owner_centred_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The batch-add dialog: picks a folder whose files (optionally with those of
// its sub-folders, optionally only those with one extension) are added to
// the input list. Shown without blocking the main window, centred on it. The
// tree's selection, the extension and the check box keep their state from
// one use to the next. Main thread only.
class TFrmBatchAdd : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  // Receives the chosen folder (UTF-8 path), whether sub-folders count, and
  // the extension with surrounding blanks removed ("*" or "" for any).
  using AddDirectoryHandler =
      std::function<void(const std::string& path, bool includeSubFolders, const std::string& ext)>;

  explicit TFrmBatchAdd(QWidget* parent = nullptr);

  // Takes the selected folder, hides the dialog, then hands the folder to
  // OnAddDirectory.
  void buttonOKClick();
  // Hides the dialog.
  void buttonCancelClick();

  // Bound by the main window to its folder search; may stay empty.
  AddDirectoryHandler OnAddDirectory;

  // Controls, named as their language keys; the dialog owns them.
  QLabel* labelDirectory = nullptr;
  QTreeView* RzShellTreeView = nullptr;
  QCheckBox* checkBoxIsSubDirectorie = nullptr;
  QLabel* labelFileNameExt = nullptr;
  QLineEdit* editExt = nullptr;
  QLabel* labelNoticeFileNameExt = nullptr;
  QPushButton* buttonOK = nullptr;
  QPushButton* buttonCancel = nullptr;
};

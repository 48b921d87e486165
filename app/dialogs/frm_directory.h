#pragma once

#include <string>

#include "app/dialogs/owner_centred_dialog.h"

class QLabel;
class QPushButton;
class QTreeView;

// The directory chooser for the output folder, shown modally and centred on
// the main window. exec() gives QDialog::Accepted after OK, with the chosen
// folder in folderPath; Cancel, Escape and the title bar's close button give
// QDialog::Rejected and leave folderPath empty. Its captions are built in.
// Main thread only.
class TFrmDirectory : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  explicit TFrmDirectory(QWidget* parent = nullptr);

  // Stores the selected folder in folderPath and accepts.
  void ButtonOKClick();
  // Empties folderPath and rejects.
  void ButtonCancelClick();

  // Escape and the title bar's close button end here as well.
  void reject() override;

  // The folder chosen by the last OK (UTF-8 path); empty after a cancel.
  std::string folderPath;

  QLabel* LabelDirectory = nullptr;
  QTreeView* RzShellTreeView = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;
};

#pragma once

#include "app/dialogs/owner_centred_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TfrmCommon;

// The start-up help prompt, offering the online demonstration. Shown without
// blocking the main window at its first paint, centred on it. Its check box
// writes [setting] displayHelpDialog of config.ini at once. Main thread only.
class TfrmHelpDialog : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  // `common` is the configuration object; it must outlive the dialog.
  explicit TfrmHelpDialog(TfrmCommon& common, QWidget* parent = nullptr);

  // Opens the online help link and hides the prompt.
  void ButtonYesClick();
  // Hides the prompt.
  void ButtonNoClick();
  // Writes displayHelpDialog: 0 when the box is ticked, 1 when it is clear.
  // A write that fails goes where every setting's does
  // (TfrmCommon::OnSaveFailed); the box keeps its state.
  void CheckBoxDontDisplayClick();

  // Controls, named as their language keys; the dialog owns them.
  QLabel* LabelWelcom = nullptr;
  QLabel* LabelIntroduction = nullptr;
  QPushButton* ButtonYes = nullptr;
  QPushButton* ButtonNo = nullptr;
  QCheckBox* CheckBoxDontDisplay = nullptr;

 private:
  TfrmCommon& common_;  // main thread only; outlives the dialog
};

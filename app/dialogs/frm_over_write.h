#pragma once

#include "app/dialogs/owner_centred_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

// What to do with an output file that exists already.
enum class TOverWriteWay {
  OverWriteAsk,
  OverWriteIgnore,
  OverWriteIgnoreAll,
  OverWrite,
  OverWriteAll,
  OverWriteAutoName,
  OverWriteAutoNameAll,
};

// The overwrite question, centred on the main window. Each button records
// the choice in aOverWriteWay (for this file only, or for all following
// files when checkBoxNotice is ticked) and ends the modal showing: exec()
// returns QMessageBox::Yes for overwrite and auto-name, QMessageBox::No for
// ignore, and QDialog::Rejected (0) when closed without a choice, which
// leaves aOverWriteWay as it was. Main thread only.
class TfrmOverWrite : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  explicit TfrmOverWrite(QWidget* parent = nullptr);

  void buttonOverWriteClick();
  void buttonIgnoreClick();
  void buttonAutoNameClick();

  TOverWriteWay aOverWriteWay = TOverWriteWay::OverWriteAsk;

  // Controls, named as their language keys; the dialog owns them.
  QLabel* labelDes = nullptr;
  QPushButton* buttonOverWrite = nullptr;
  QPushButton* buttonIgnore = nullptr;
  QPushButton* buttonAutoName = nullptr;
  QCheckBox* checkBoxNotice = nullptr;

 private:
  // Records `once` or `all` as checkBoxNotice says and closes with `result`.
  void Choose(TOverWriteWay once, TOverWriteWay all, int result);
};

#pragma once

#include <QString>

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

// The overwrite question, centred on the main window: it names the file and
// its folder, and the name "Auto Name" would give. Each button records
// the choice in aOverWriteWay (for this file only, or for all following
// files when checkBoxNotice is ticked) and ends the modal showing: exec()
// returns QMessageBox::Yes for overwrite and auto-name, QMessageBox::No for
// ignore, and QDialog::Rejected (0) for Cancel, Escape or closing, which
// leaves aOverWriteWay as it was. Main thread only.
class TfrmOverWrite : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  explicit TfrmOverWrite(QWidget* parent = nullptr);

  void buttonOverWriteClick();
  void buttonIgnoreClick();
  void buttonAutoNameClick();
  // Names the existing output AOutput, its folder, and AOtherName, the file
  // "Auto Name" writes instead, with the language's texts.
  void ShowFile(const QString& AOutput, const QString& AOtherName);

  TOverWriteWay aOverWriteWay = TOverWriteWay::OverWriteAsk;

  // Controls, named as their language keys; the dialog owns them.
  QLabel* labelDes = nullptr;
  QPushButton* buttonOverWrite = nullptr;
  QPushButton* buttonIgnore = nullptr;
  QPushButton* buttonAutoName = nullptr;
  QPushButton* buttonCancel = nullptr;
  QCheckBox* checkBoxNotice = nullptr;
  // The file and its folder ("%s", then "%s"), and the other name ("%s").
  QLabel* labelFile = nullptr;
  QLabel* labelAutoName = nullptr;
  QString strFileText = QStringLiteral("“%s” is already in the folder %s.");
  QString strAutoNameText = QStringLiteral("Auto Name saves it as “%s”.");

 private:
  // Records `once` or `all` as checkBoxNotice says and closes with `result`.
  void Choose(TOverWriteWay once, TOverWriteWay all, int result);
};

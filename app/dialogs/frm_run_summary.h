#pragma once

#include <QString>
#include <QStringList>

#include "app/dialogs/owner_centred_dialog.h"

class QLabel;
class QListWidget;
class QPushButton;

// The end of a run in which files failed: the counts, each failure with its
// file and reason in a list that scrolls (however many there are, the
// dialog keeps its size), a button that copies them, and, where the run
// converted something, the offer to open the output folder. exec() returns
// QDialog::Accepted for the offer taken, QDialog::Rejected otherwise.
// Centred on the main window. Main thread only.
class TfrmRunSummary : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  explicit TfrmRunSummary(QWidget* parent = nullptr);

  // ACounts above the list of AFailures; AOffer (the question about the
  // output folder) with its button when not empty, none otherwise.
  void Fill(const QString& ACounts, const QStringList& AFailures, const QString& AOffer);
  // The failures, one a line, as the list holds them.
  QString FailuresText() const;

  // Puts FailuresText on the clipboard.
  void buttonCopyClick();

  // Controls, named as their language keys where they have one; the dialog
  // owns them.
  QLabel* labelCounts = nullptr;
  QListWidget* listFailures = nullptr;
  QLabel* labelOffer = nullptr;
  QPushButton* buttonCopy = nullptr;
  QPushButton* buttonOpenFolder = nullptr;
  QPushButton* buttonClose = nullptr;
};

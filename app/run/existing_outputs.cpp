/*
 * Walks a run plan's undecided outputs through the overwrite dialog and records each answer in the
 * plan. The dialog's aOverWriteWay carries the last answer from one file to the next, and ChoiceOf
 * turns it into the plan's choice. An asker held in a static can stand in for exec(), so tests can
 * answer the dialog.
 */
#include "app/run/existing_outputs.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "app/dialogs/frm_over_write.h"

namespace app {

namespace {

using encoder::TExistingOutput;

// The plan's choice for a dialog answer; Ask while it holds none.
TExistingOutput ChoiceOf(TOverWriteWay AWay) {
  switch (AWay) {
    case TOverWriteWay::OverWrite:
    case TOverWriteWay::OverWriteAll:
      return TExistingOutput::Overwrite;
    case TOverWriteWay::OverWriteIgnore:
    case TOverWriteWay::OverWriteIgnoreAll:
      return TExistingOutput::Skip;
    case TOverWriteWay::OverWriteAutoName:
    case TOverWriteWay::OverWriteAutoNameAll:
      return TExistingOutput::OtherName;
    case TOverWriteWay::OverWriteAsk:
      break;
  }
  return TExistingOutput::Ask;
}

TOverWriteAsker& Asker() {
  static TOverWriteAsker asker;
  return asker;
}

int Show(TfrmOverWrite& ADialog) { return Asker() ? Asker()(ADialog) : ADialog.exec(); }

bool IsForAll(TOverWriteWay AWay) {
  return AWay == TOverWriteWay::OverWriteAll || AWay == TOverWriteWay::OverWriteIgnoreAll ||
         AWay == TOverWriteWay::OverWriteAutoNameAll;
}

}  // namespace

TOverWriteAsker SetOverWriteAsker(TOverWriteAsker AAsker) { return std::exchange(Asker(), std::move(AAsker)); }

bool AskAboutExistingOutputs(encoder::TRunPlan& APlan, TfrmOverWrite& ADialog) {
  // A choice for all holds for the rest of this run only.
  ADialog.aOverWriteWay = TOverWriteWay::OverWriteAsk;
  const QString title = ADialog.windowTitle();
  for (const size_t file : APlan.Undecided()) {
    // After an "All" answer, aOverWriteWay keeps it, so later files are decided without the
    // dialog: with three undecided files and IgnoreAll on the second, the third is skipped unseen.
    if (!IsForAll(ADialog.aOverWriteWay)) {
      const QString output = QFile::decodeName(APlan.Files()[file].Output.c_str());
      ADialog.setWindowTitle(QFileInfo(output).fileName());
      ADialog.ShowFile(output, QFile::decodeName(APlan.OtherNameFor(file).c_str()));
      const int result = Show(ADialog);
      ADialog.setWindowTitle(title);
      // Files decided before the cancel keep their choice in the plan; this one and the rest stay
      // undecided.
      if (result == QDialog::Rejected) return false;
    }
    // Ignoring one file leaves the dialog asking (OverWriteAsk): skip it.
    const TExistingOutput choice = ChoiceOf(ADialog.aOverWriteWay);
    APlan.Decide(file, choice == TExistingOutput::Ask ? TExistingOutput::Skip : choice);
  }
  return true;
}

}  // namespace app

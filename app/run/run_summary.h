#pragma once

// What the window says when a run ends, in its language: how many files were
// converted, failed and stopped, then each failure with its file and reason,
// readable without hovering over a row.

#include <QString>
#include <QStringList>
#include <functional>

#include "app/run/run_notification.h"

class QTableWidget;
class TfrmRunSummary;

namespace app {

struct TRunSummary {
  TRunTally Tally;       // converted, failed and stopped rows
  // "file: reason" of each failed row and each damaged one (the reason alone
  // when it names the file), in list order
  QStringList Failures;
};

// The summary of the run whose outcome marks the rows of AList show.
TRunSummary SummariseRun(const QTableWidget& AList);

// Shows the summary dialog modally and gives its result (QDialog::Accepted:
// the output folder is to be opened); tests answer it instead.
int ShowRunSummaryDialog(TfrmRunSummary& ADialog);
using TRunSummaryShower = std::function<int(TfrmRunSummary& ADialog)>;
// Replaces how the dialog is shown (an empty shower: exec()); the previous one.
TRunSummaryShower SetRunSummaryShower(TRunSummaryShower AShower);

}  // namespace app

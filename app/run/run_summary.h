#pragma once

// What the window says when a run ends, in its language: how many files were
// converted, failed and stopped, then each failure with its file and reason,
// readable without hovering over a row.

#include <QString>
#include <QStringList>
#include <string>

#include "app/run/run_notification.h"

class QTableWidget;

namespace app {

struct TRunSummary {
  TRunTally Tally;       // converted, failed and stopped rows
  QStringList Failures;  // "file: reason" of each failed row (the reason alone when it names the file), in list order
};

// The summary of the run whose outcome marks the rows of AList show.
TRunSummary SummariseRun(const QTableWidget& AList);

// RunEndText (the counts, as the desktop notification says them), then a
// line for each failure.
QString RunSummaryText(const std::string& ALanguageFile, const TRunSummary& ASummary);

}  // namespace app

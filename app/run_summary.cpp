/*
 * Summarises a run from the list's marks and writes it as one text: the counts line, then a blank
 * line, then one line per failed row.
 */
#include "app/run_summary.h"

#include <QTableWidget>

#include "app/file_list_view.h"

namespace app {

TRunSummary SummariseRun(const QTableWidget& AList) {
  TRunSummary summary;
  summary.Tally = TallyRunOutcomes(AList);
  for (int row = 0; row < AList.rowCount(); ++row) {
    if (RowOutcome(AList, row) != TRowOutcome::Failed) continue;
    const QTableWidgetItem* file = AList.item(row, kFileColumn);
    // Only failed rows are listed, and each one always has its file name before the reason.
    summary.Failures << (file ? file->text() : QString()) + QStringLiteral(": ") + RowOutcomeReason(AList, row);
  }
  return summary;
}

QString RunSummaryText(const std::string& ALanguageFile, const TRunSummary& ASummary) {
  QString text = RunEndText(ALanguageFile, ASummary.Tally);
  if (!ASummary.Failures.isEmpty()) text += QStringLiteral("\n\n") + ASummary.Failures.join(QLatin1Char('\n'));
  return text;
}

}  // namespace app

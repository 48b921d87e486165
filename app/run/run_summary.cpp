#include "app/run/run_summary.h"

#include <QTableWidget>

#include "app/list/file_list_view.h"

namespace app {

TRunSummary SummariseRun(const QTableWidget& AList) {
  TRunSummary summary;
  summary.Tally = TallyRunOutcomes(AList);
  for (int row = 0; row < AList.rowCount(); ++row) {
    if (RowOutcome(AList, row) != TRowOutcome::Failed) continue;
    // Reasons mostly name their file already.
    const QTableWidgetItem* item = AList.item(row, kFileColumn);
    const QString file = item ? item->text() : QString();
    const QString reason = RowOutcomeReason(AList, row);
    summary.Failures << (reason.startsWith(file) ? reason : file + QStringLiteral(": ") + reason);
  }
  return summary;
}

QString RunSummaryText(const std::string& ALanguageFile, const TRunSummary& ASummary) {
  QString text = RunEndText(ALanguageFile, ASummary.Tally);
  if (!ASummary.Failures.isEmpty()) text += QStringLiteral("\n\n") + ASummary.Failures.join(QLatin1Char('\n'));
  return text;
}

}  // namespace app

/*
 * Builds the end-of-run summary from the list's outcome marks and shows its dialog through a
 * replaceable shower held in a static, so that tests can answer the dialog instead of exec().
 */
#include "app/run/run_summary.h"

#include <QTableWidget>
#include <utility>

#include "app/dialogs/frm_run_summary.h"
#include "app/list/file_list_view.h"

namespace app {

namespace {

TRunSummaryShower& Shower() {
  static TRunSummaryShower shower;
  return shower;
}

}  // namespace

TRunSummary SummariseRun(const QTableWidget& AList) {
  TRunSummary summary;
  summary.Tally = TallyRunOutcomes(AList);
  for (int row = 0; row < AList.rowCount(); ++row) {
    const TRowOutcome outcome = RowOutcome(AList, row);
    if (outcome != TRowOutcome::Failed && outcome != TRowOutcome::Damaged) continue;
    // Reasons mostly name their file already; a damaged file's first line
    // says what was damaged, the next where it was saved.
    const QTableWidgetItem* item = AList.item(row, kFileColumn);
    const QString file = item ? item->text() : QString();
    QString reason = RowOutcomeReason(AList, row);
    if (outcome == TRowOutcome::Damaged) reason = reason.section(QLatin1Char('\n'), 0, 0);
    // A reason such as "/a/b.mp4: not a video file" is kept as it is; a reason that does not start
    // with the file name gets "/a/b.mp4: " put before it.
    summary.Failures << (reason.startsWith(file) ? reason : file + QStringLiteral(": ") + reason);
  }
  return summary;
}

int ShowRunSummaryDialog(TfrmRunSummary& ADialog) { return Shower() ? Shower()(ADialog) : ADialog.exec(); }

// Returns the shower it replaced, so a test can put it back.
TRunSummaryShower SetRunSummaryShower(TRunSummaryShower AShower) { return std::exchange(Shower(), std::move(AShower)); }

}  // namespace app

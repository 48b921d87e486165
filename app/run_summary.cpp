#include "app/run_summary.h"

#include <QTableWidget>

#include "app/file_list_view.h"
#include "platform/format.h"
#include "platform/ini_file.h"

namespace app {

namespace {

constexpr char kEnglishRunStopped[] = "%d stopped";

}  // namespace

TRunSummary SummariseRun(const QTableWidget& AList) {
  TRunSummary summary;
  summary.Tally = TallyRunOutcomes(AList);
  for (int row = 0; row < AList.rowCount(); ++row) {
    const TRowOutcome outcome = RowOutcome(AList, row);
    if (outcome == TRowOutcome::Stopped) ++summary.Stopped;
    if (outcome != TRowOutcome::Failed) continue;
    const QTableWidgetItem* file = AList.item(row, kFileColumn);
    summary.Failures << (file ? file->text() : QString()) + QStringLiteral(": ") + RowOutcomeReason(AList, row);
  }
  return summary;
}

QString RunSummaryText(const std::string& ALanguageFile, const TRunSummary& ASummary) {
  QString text = RunEndText(ALanguageFile, ASummary.Tally);
  if (ASummary.Stopped > 0) {
    std::string pattern = platform::IniFile(ALanguageFile).ReadString("frmMain", "strLanguage_MsgRunStopped", "");
    if (pattern.empty()) pattern = kEnglishRunStopped;
    text += QStringLiteral(", ") + QString::fromStdString(platform::Format(pattern, ASummary.Stopped));
  }
  if (!ASummary.Failures.isEmpty()) text += QStringLiteral("\n\n") + ASummary.Failures.join(QLatin1Char('\n'));
  return text;
}

}  // namespace app

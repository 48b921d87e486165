// The conversion driver of the main window: the rows of the input list
// planned as one run (encoder/run_plan.h) on a worker while the window
// shows how far it got, the questions about outputs that exist asked
// before it starts, then one task per row, as many at once as the machine
// carries; each task's progress moves its row's bar, each file's outcome
// marks its row, and the end of the run (or a stop) returns the window to
// the idle state.

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <algorithm>
#include <thread>

#include "app/dialogs/frm_run_summary.h"
#include "app/list/duration_text.h"
#include "app/list/file_list_view.h"
#include "app/list/progress_percent.h"
#include "app/list/progress_text.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "app/run/existing_outputs.h"
#include "app/run/run_notification.h"
#include "app/run/run_summary.h"
#include "app/run/track_settings.h"
#include "encoder/profile_output_records.h"
#include "platform/format.h"
#include "settings/common.h"

namespace {

using TState = app::TConversionRun::TState;
using encoder::TFileState;

// A second click on Convert within this time of the first, before any
// progress has shown, is taken as part of a double click, not as a stop.
constexpr double kDoubleClickSeconds = 1.0;

// ALines that are not empty, one to a line.
QString JoinedLines(const std::vector<std::string>& ALines) {
  QStringList lines;
  for (const std::string& line : ALines) {
    if (!line.empty()) lines << QString::fromStdString(line);
  }
  return lines.join(QLatin1Char('\n'));
}

// What the plan decided for a row, for its tool tip: the picture, the
// tracks kept and the tracks or side files left out with their reasons.
QString PlannedNote(const encoder::TFileTaskRecords& ARecords) {
  std::vector<std::string> lines{ARecords.Picture, ARecords.Tracks};
  lines.insert(lines.end(), ARecords.TrackNotes.begin(), ARecords.TrackNotes.end());
  return JoinedLines(lines);
}

}  // namespace

void TfrmMain::SetUpConversionDriver() {
  FFEncoder.SetProgressInterval(1000);
  FFEncoder.SetThreadPriority(platform::TThreadPriority::tpHigher);
  encoder::TPlannedRun& run = ConversionRun.Plan;
  run.OnFileStarted = [this](size_t ARow) {
    if (ConversionRun.Closing) return;
    app::SetRowProgressText(*ListViewFiles, static_cast<int>(ARow), app::TimeLeftText(QString(), 0, std::nullopt));
  };
  run.OnProgress = [this](size_t, const encoder::TProgressInfo& AInfo) {
    encoder::TProgressInfo info = AInfo;
    app::RunReportingErrors([&] { FFEncoderProgress(&FFEncoder, &info); });
  };
  run.OnFileEnded = [this](size_t ARow) { app::RunReportingErrors([&] { MarkRowOutcome(ARow); }); };
  run.OnRunEnded = [this] {
    app::RunReportingErrors([this] { FFEncoderTerminate(&FFEncoder, encoder::TTerminateInfo{-1, true, false, {}, {}}); });
  };
  // The File menu's Start item is the convert button's command.
  connect(N_Convert, &QAction::triggered, this, [this] {
    app::RunReportingErrors([this] {
      if (ButtonConverter->isEnabled()) ButtonConverterClick();
    });
  });
}

void TfrmMain::EnterConvertingState(bool AConverting) {
  EnableForm(!AConverting);
  for (QAction* item : {N_Add, N_BatchAdd, N_Remove, N_ClearAll}) item->setEnabled(!AConverting);
}

// While the run goes, a progress report shows it is under way; before
// that (and while preparing) only the time since the click tells a double
// click from a stop.
bool TfrmMain::StopWanted() const {
  const bool progressShown = ConversionRun.State == TState::Converting && ConversionRun.Plan.Reported();
  return progressShown || ConversionRun.Clock() - ConversionRun.StartTime >= kDoubleClickSeconds;
}

// The rows' texts and the profile's values are read here, on the main
// thread; the worker of app/run/run_preparation.h plans from them.
void TfrmMain::ActionStart() {
  if (Converting()) return;
  FFEncoder.ClearTasks();
  if (ListViewFiles->rowCount() == 0) return;
  if (EditOutputFolder->text().trimmed().isEmpty()) {
    app::Application::ShowMessage(strLanguage_MsgNoOutputFolder);
    return;
  }
  encoder::TRunRequest request = RowsRequest();
  TfrmCommon::CreateFolder(request.Folder);
  frmCommon->SetDefaultOutputFolder(request.Folder);
  // Its calls come through the event loop, after the state below is set.
  ConversionRun.Preparation = std::make_unique<app::TRunPreparation>(
      *this, std::move(request), [this](size_t APlanned, size_t ATotal) { ShowPreparing(APlanned, ATotal); },
      [this] { app::RunReportingErrors([this] { PlanReady(); }); });
  ConversionRun.StartTime = ConversionRun.Clock();
  ConversionRun.State = TState::Preparing;
  EnterConvertingState(true);
  ShowPreparing(0, 0);
}

// The plan over every row: the profile's values (a value that is no number
// raises here, before anything is planned), the rows' files and start times.
encoder::TRunRequest TfrmMain::RowsRequest() const {
  const int rows = ListViewFiles->rowCount();
  encoder::TRunRequest request;
  request.Threads = encoder::ThreadsPerTask(std::thread::hardware_concurrency(), std::min(rows, ConversionRun.Slots));
  const encoder::TProfileOutputValues chosen = encoder::ProfileOutputValuesOf(VideoProfile);
  request.Profile = encoder::ProfileOutputOptions(chosen, request.Threads);
  request.PassThrough = encoder::PassThroughOf(chosen, ShippedProfileValues(), frmCommon->isCopyFittingStreams());
  request.Tracks = app::TrackPreferencesOf(*frmCommon);
  request.Folder = QFile::encodeName(EditOutputFolder->text()).toStdString();
  request.Existing = encoder::TExistingOutput::Ask;
  for (int row = 0; row < rows; ++row) {
    request.Inputs.push_back(QFile::encodeName(app::RowText(*ListViewFiles, row, 0)).toStdString());
    request.StartTimes.push_back(app::StrToDuration(app::RowText(*ListViewFiles, row, 1).toStdString()));
  }
  return request;
}

// "Preparing…" until the first file is planned, then how many are.
void TfrmMain::ShowPreparing(size_t APlanned, size_t ATotal) {
  if (!Preparing()) return;
  LabelPreparing->setText(APlanned == 0 ? strLanguage_Preparing
                                        : QString::fromStdString(platform::Format(
                                              strLanguage_PreparingCount.toStdString(), static_cast<int>(APlanned),
                                              static_cast<int>(ATotal))));
  LabelPreparing->show();
}

// The user's answers about outputs that exist, then the run; closing the
// questions starts nothing.
void TfrmMain::PlanReady() {
  if (!ConversionRun.Preparation) return;
  encoder::TRunPlan plan;
  try {
    plan = ConversionRun.Preparation->TakePlan();
  } catch (...) {
    StopPreparing();
    throw;
  }
  ConversionRun.Preparation.reset();
  LabelPreparing->hide();
  if (!app::AskAboutExistingOutputs(plan, *frmOverWrite)) {
    LeavePreparing();
    return;
  }
  StartPlannedRun(std::move(plan));
}

void TfrmMain::StartPlannedRun(encoder::TRunPlan APlan) {
  app::ClearRowOutcomes(*ListViewFiles);
  const std::vector<encoder::TPlannedFile>& files = APlan.Files();
  for (int row = 0; row < ListViewFiles->rowCount(); ++row) {
    app::SetRowProgress(*ListViewFiles, row, 0);
    app::SetRowProgressText(*ListViewFiles, row, strLanguage_ProgressWaiting);
    const auto file = static_cast<size_t>(row);
    app::SetRowPictureNote(*ListViewFiles, row, file < files.size() ? PlannedNote(files[file].Records) : QString());
  }
  ConversionRun.State = TState::Converting;
  if (!ConversionRun.Plan.Start(std::move(APlan), ConversionRun.Slots)) {
    LeavePreparing();
    FFEncoder.ClearTasks();
    std::string firstReason;
    for (size_t row = 0; row < ConversionRun.Plan.Plan().Files().size() && firstReason.empty(); ++row) {
      firstReason = ConversionRun.Plan.Outcome(row).Reason;
    }
    app::Application::ShowMessage(strLanguage_MsgNoTask + QStringLiteral("\n\n") + QString::fromStdString(firstReason));
  }
}

// The worker stops before its next file; no row has changed yet.
void TfrmMain::StopPreparing() {
  ConversionRun.Preparation.reset();
  LeavePreparing();
}

// A start that did not become a run: the window is idle again.
void TfrmMain::LeavePreparing() {
  ConversionRun.State = TState::Idle;
  LabelPreparing->hide();
  EnterConvertingState(false);
}

// The values of the chosen device's profile as its file holds them, before
// the advanced settings changed any; the values in use when the file no
// longer loads.
encoder::TProfileOutputValues TfrmMain::ShippedProfileValues() const {
  const int index = ComboBoxOutputFormat->currentIndex();
  if (index >= 0 && static_cast<size_t>(index) < arrayCommonProfiles.size()) {
    try {
      TVideoProfile shipped;
      shipped.SetPassPhrase(frmCommon->GetProfilePassPhrase());
      shipped.LoadProfileFromFile(arrayCommonProfiles[static_cast<size_t>(index)].strFileName);
      return encoder::ProfileOutputValuesOf(shipped);
    } catch (const std::exception&) {
      // Compared with itself, nothing counts as changed.
    }
  }
  return encoder::ProfileOutputValuesOf(VideoProfile);
}

// "video copied, audio converted" in the window's language, when a stream
// of the file was copied; empty otherwise.
QString TfrmMain::CopiedStreamsText(const encoder::TFileTaskRecords& ARecords) const {
  const bool videoCopied = ARecords.HasVideo && ARecords.Video.Copied;
  const bool audioCopied = ARecords.HasAudio && ARecords.Audio.Copied;
  if (!videoCopied && !audioCopied) return {};
  QStringList parts;
  if (ARecords.HasVideo) parts << (videoCopied ? strLanguage_VideoCopied : strLanguage_VideoConverted);
  if (ARecords.HasAudio) parts << (audioCopied ? strLanguage_AudioCopied : strLanguage_AudioConverted);
  return parts.join(QStringLiteral(", "));
}

void TfrmMain::ActionStop() {
  if (Preparing() && ConversionRun.Preparation) StopPreparing();
  if (ConversionRun.State != TState::Converting) return;
  ConversionRun.State = TState::Stopping;
  // Returns once the run's final event has come: none reaches a later run.
  ConversionRun.Plan.Stop(true);
  // A run that ended by itself was not running any more.
  const bool stopped = ConversionRun.Plan.Stopping();
  ConversionRun.State = TState::Idle;
  EnterConvertingState(false);
  for (int row = 0; row < ListViewFiles->rowCount(); ++row) app::SetRowProgress(*ListViewFiles, row, 0);
  ListViewFiles->viewport()->update();
  app::NotifyRunEnd(*this, *ListViewFiles, frmCommon->strCommonLanguageFile);
  ShowRunSummary(stopped);
}

// The summary of the run: with failures, the summary dialog lists them;
// otherwise a box says what was stopped. Where something was converted
// (and the setting asks for it) the output folder is offered, but not after
// the user stopped the run: its summary says so first. A run where all went
// well and nothing is offered says nothing.
void TfrmMain::ShowRunSummary(bool AStopped) {
  const app::TRunSummary summary = app::SummariseRun(*ListViewFiles);
  QString counts = app::RunEndText(frmCommon->strCommonLanguageFile, summary.Tally);
  if (AStopped) {
    // A sentence that ends in an ideographic full stop needs no space after it.
    const bool spaced = !strLanguage_MsgRunWasStopped.endsWith(QChar(0x3002));
    counts = strLanguage_MsgRunWasStopped + (spaced ? QStringLiteral(" ") : QString()) + counts;
  }
  const bool offer = !AStopped && summary.Tally.Converted > 0 && frmCommon->isDisplayHowToUseItunes();
  bool open = false;
  if (!summary.Failures.isEmpty()) {
    RunSummaryDialog->Fill(counts, summary.Failures, offer ? strLanguage_MsgProcessFinished : QString());
    open = app::ShowRunSummaryDialog(*RunSummaryDialog) == QDialog::Accepted;
  } else if (offer) {
    open = app::Application::AskQuestion(counts + QStringLiteral("\n\n") + strLanguage_MsgProcessFinished);
  } else if (AStopped || summary.Tally.Stopped > 0) {
    app::Application::ShowMessage(counts);
  }
  if (!open) return;
  frmCommon->visitHyperLink(EditOutputFolder->text().toStdString());
  frmCommon->shellForHowToUseItunes();
}

void TfrmMain::FFEncoderProgress(encoder::TCustomEncoder*, encoder::PProgressInfo AProgressInfo) {
  if (ConversionRun.Closing || ConversionRun.State == TState::Idle) return;
  const encoder::TPlannedRun& run = ConversionRun.Plan;
  const size_t file = run.FileOfTask(AProgressInfo->TaskIndex);
  if (file >= static_cast<size_t>(ListViewFiles->rowCount())) return;
  const int row = static_cast<int>(file);
  const int percent = app::ProgressPercent(AProgressInfo->CurrentDuration, AProgressInfo->TotalDuration);
  app::SetRowProgress(*ListViewFiles, row, percent);
  app::SetRowProgressText(
      *ListViewFiles, row,
      app::TimeLeftText(strLanguage_ProgressTimeLeft, percent, run.Outcome(file).Time.SecondsLeft()));
  ListViewFiles->viewport()->update();
}

void TfrmMain::FFEncoderTerminate(encoder::TCustomEncoder*, const encoder::TTerminateInfo& ATerminateInfo) {
  if (ConversionRun.Closing) return;
  if (ATerminateInfo.TaskIndex == -1) ActionStop();
}

// The row's mark, bar text and tool tip for the file's outcome: each says
// in words how the file ended, with the time its task took where it ran;
// the tool tip gives the reason, or where a done file was saved.
void TfrmMain::MarkRowOutcome(size_t AFile) {
  if (ConversionRun.Closing) return;
  const int row = static_cast<int>(AFile);
  if (row >= ListViewFiles->rowCount()) return;
  const encoder::TFileOutcome& outcome = ConversionRun.Plan.Outcome(AFile);
  const TRowOutcomeText shown = RowOutcomeText(AFile);
  const QString output = QFile::decodeName(QByteArray::fromStdString(outcome.Output));
  QString reason = QString::fromStdString(outcome.Reason);
  if (shown.Outcome == app::TRowOutcome::Damaged) reason = shown.Text;
  if (const QString dropped = JoinedLines(outcome.TrackNotes); !dropped.isEmpty()) {
    reason = reason.isEmpty() ? dropped : reason + QStringLiteral("\n") + dropped;
  }
  if (!output.isEmpty()) {
    const QString savedAs = QString::fromStdString(platform::Format(strLanguage_SavedAs.toStdString(), output.toStdString()));
    reason = reason.isEmpty() ? savedAs : reason + QStringLiteral("\n") + savedAs;
  }
  app::SetRowOutcome(*ListViewFiles, row, shown.Outcome, shown.Outcome == app::TRowOutcome::NotStarted ? strLanguage_NotStartedReason : reason);
  app::SetRowOutput(*ListViewFiles, row, output);
  app::SetRowProgressText(*ListViewFiles, row, shown.Text);
}

// The mark and bar text of file AFile's outcome.
TfrmMain::TRowOutcomeText TfrmMain::RowOutcomeText(size_t AFile) const {
  const encoder::TFileOutcome& outcome = ConversionRun.Plan.Outcome(AFile);
  const auto elapsed = [&](const QString& ATemplate) { return app::ElapsedText(ATemplate, outcome.Time.Elapsed()); };
  switch (outcome.State) {
    case TFileState::Done: {
      if (outcome.Damage.Any()) return {app::TRowOutcome::Damaged, DamageText(outcome.Damage)};
      QString text = elapsed(strLanguage_ProgressDone);
      const auto& files = ConversionRun.Plan.Plan().Files();
      if (const QString copied = AFile < files.size() ? CopiedStreamsText(files[AFile].Records) : QString();
          !copied.isEmpty()) {
        text += QStringLiteral(" (") + copied + QStringLiteral(")");
      }
      return {app::TRowOutcome::Done, text};
    }
    case TFileState::Failed:
      return {app::TRowOutcome::Failed,
              outcome.Started ? elapsed(strLanguage_ProgressFailed) : strLanguage_ProgressFailedAtOnce};
    case TFileState::Skipped:
      return {app::TRowOutcome::Skipped, strLanguage_ProgressSkipped};
    default:
      if (!outcome.Started) return {app::TRowOutcome::NotStarted, strLanguage_ProgressNotStarted};
      return {app::TRowOutcome::Stopped, elapsed(strLanguage_ProgressStopped)};
  }
}

// A done file's damage in the window's language: the packets a copied
// stream kept, which converting again repairs; else the pictures the
// decoders repaired; else the damaged packets a converted sound stream met.
QString TfrmMain::DamageText(const encoder::TDamage& ADamage) const {
  const auto counted = [](const QString& AMany, const QString& AOne, int64_t ACount) {
    const QString& pattern = ACount == 1 && !AOne.isEmpty() ? AOne : AMany;
    return QString::fromStdString(platform::Format(pattern.toStdString(), static_cast<long long>(ACount)));
  };
  if (ADamage.Copied()) {
    return counted(strLanguage_ProgressCopiedDamaged, strLanguage_ProgressCopiedDamagedOne,
                   ADamage.CopiedCorruptPackets);
  }
  if (ADamage.RepairedPictures > 0) {
    return counted(strLanguage_ProgressDamaged, strLanguage_ProgressDamagedOne, ADamage.RepairedPictures);
  }
  return counted(strLanguage_ProgressDamagedPackets, strLanguage_ProgressDamagedPacketsOne, ADamage.CorruptPackets);
}

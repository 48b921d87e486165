// The conversion driver of the main window: one encoder task per row of the
// input list, all started at once; each task's progress moves its row's bar,
// each task's end marks its row, and the end of the run (or a stop) returns
// the window to the idle state.

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>
#include <thread>

#include "app/application.h"
#include "app/duration_text.h"
#include "app/file_list_view.h"
#include "app/forms.h"
#include "app/frm_main.h"
#include "app/progress_percent.h"
#include "app/progress_text.h"
#include "app/run_notification.h"
#include "encoder/profile_output_records.h"
#include "settings/common.h"

namespace {

using TState = app::TConversionRun::TState;

// How long a stop waits for the encoder's report that the run has ended.
constexpr std::chrono::seconds kRunEndTimeout{30};

}  // namespace

void TfrmMain::SetUpConversionDriver() {
  FFEncoder.SetProgressInterval(1000);
  FFEncoder.SetThreadPriority(platform::TThreadPriority::tpHigher);
  FFEncoder.OnProgress = [this](encoder::TCustomEncoder* ASender, encoder::PProgressInfo AInfo) {
    app::RunReportingErrors([&] { FFEncoderProgress(ASender, AInfo); });
  };
  FFEncoder.OnTerminate = [this](encoder::TCustomEncoder* ASender, const encoder::TTerminateInfo& AInfo) {
    app::RunReportingErrors([&] { FFEncoderTerminate(ASender, AInfo); });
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

void TfrmMain::ActionStart() {
  if (Converting()) return;
  FFEncoder.ClearTasks();
  const int rows = ListViewFiles->rowCount();
  if (rows == 0) return;
  const std::string folder = QFile::encodeName(EditOutputFolder->text()).toStdString();
  if (EditOutputFolder->text().trimmed().isEmpty()) {
    app::Application::ShowMessage(strLanguage_MsgNoOutputFolder);
    return;
  }
  // A profile value that is no number raises here, before any task exists.
  const int threads = encoder::ThreadsPerTask(std::thread::hardware_concurrency(), rows);
  const encoder::TOutputOptions profileOptions =
      encoder::ProfileOutputOptions(encoder::ProfileOutputValuesOf(VideoProfile), threads);

  app::ClearRowOutcomes(*ListViewFiles);
  ConversionRun.TaskRows.clear();
  ConversionRun.OutputErrors.clear();
  ConversionRun.TaskTimes.clear();
  std::string firstRefusal;
  for (int row = 0; row < rows; ++row) {
    const std::string refusal = AddRowTask(row, profileOptions, folder, threads);
    if (!refusal.empty() && firstRefusal.empty()) firstRefusal = refusal;
  }
  if (FFEncoder.TasksCount() == 0) {
    FFEncoder.ClearTasks();
    app::Application::ShowMessage(strLanguage_MsgNoTask + QStringLiteral("\n\n") +
                                  QString::fromStdString(firstRefusal));
    return;
  }
  ConversionRun.Ended.Reset();
  ConversionRun.State = TState::Converting;
  for (app::TTimeLeft& time : ConversionRun.TaskTimes) time.Start();
  FFEncoder.Start(rows);
  EnterConvertingState(true);
}

// One row's task: its input record, then its output record from the profile
// and the output folder. Returns why the encoder could not open the file
// (the row is then marked failed and left out), else the empty text.
std::string TfrmMain::AddRowTask(int ARow, const encoder::TOutputOptions& AProfileOptions, const std::string& AFolder,
                                 int AThreads) {
  const std::string path = QFile::encodeName(app::RowText(*ListViewFiles, ARow, 0)).toStdString();
  const int64_t start = app::StrToDuration(app::RowText(*ListViewFiles, ARow, 1).toStdString());

  encoder::TFileTaskRecords records =
      encoder::FileTaskRecords(FFEncoder.Decoder(), path, AProfileOptions, AFolder, AThreads);
  const int task = FFEncoder.AddTask(path, &records.Input);
  if (task < 0) {
    app::SetRowOutcome(*ListViewFiles, ARow, app::TRowOutcome::Failed, QString::fromStdString(FFEncoder.LastErrMsg()));
    return FFEncoder.LastErrMsg().empty() ? path : FFEncoder.LastErrMsg();
  }

  encoder::TOutputOptions& output = records.Output;
  output.TimeStart = start;
  const std::string name = output.FileName;
  TfrmCommon::CreateFolder(AFolder);
  const size_t slot = static_cast<size_t>(task);
  ConversionRun.TaskRows.resize(slot + 1, -1);
  ConversionRun.OutputErrors.resize(slot + 1);
  ConversionRun.TaskTimes.resize(slot + 1, app::TTimeLeft(ConversionRun.Clock));
  ConversionRun.TaskRows[slot] = ARow;
  // A refused output makes the task fail when it starts; the refusal is what
  // its row then shows.
  if (!FFEncoder.SetOutputFile(task, name, &output)) ConversionRun.OutputErrors[slot] = FFEncoder.LastErrMsg();
  return std::string();
}

void TfrmMain::ActionStop() {
  if (ConversionRun.State != TState::Converting) return;
  ConversionRun.State = TState::Stopping;
  FFEncoder.Stop(true);
  // The encoder's report that every task has ended may still be on its way;
  // it must not reach the next run.
  platform::WaitPumping(ConversionRun.Ended, kRunEndTimeout);
  ConversionRun.State = TState::Idle;
  EnterConvertingState(false);
  for (int row = 0; row < ListViewFiles->rowCount(); ++row) app::SetRowProgress(*ListViewFiles, row, 0);
  ListViewFiles->viewport()->update();
  app::NotifyRunEnd(*this, *ListViewFiles, frmCommon->strCommonLanguageFile);
  AskToOpenOutputFolder();
}

void TfrmMain::AskToOpenOutputFolder() {
  if (!frmCommon->isDisplayHowToUseItunes()) return;
  if (!app::Application::AskQuestion(strLanguage_MsgProcessFinished)) return;
  frmCommon->visitHyperLink(EditOutputFolder->text().toStdString());
  frmCommon->shellForHowToUseItunes();
}

void TfrmMain::FFEncoderProgress(encoder::TCustomEncoder*, encoder::PProgressInfo AProgressInfo) {
  if (ConversionRun.Closing || ConversionRun.State == TState::Idle) return;
  const size_t task = static_cast<size_t>(AProgressInfo->TaskIndex);
  if (AProgressInfo->TaskIndex < 0 || task >= ConversionRun.TaskRows.size()) return;
  const int row = ConversionRun.TaskRows[task];
  const int64_t current = AProgressInfo->CurrentDuration, total = AProgressInfo->TotalDuration;
  const int percent = app::ProgressPercent(current, total);
  app::SetRowProgress(*ListViewFiles, row, percent);
  app::TTimeLeft& time = ConversionRun.TaskTimes[task];
  if (total > 0) time.Report(static_cast<double>(current) / static_cast<double>(total));
  app::SetRowProgressText(*ListViewFiles, row,
                          app::TimeLeftText(strLanguage_ProgressTimeLeft, percent, time.SecondsLeft()));
  ListViewFiles->viewport()->update();
}

void TfrmMain::FFEncoderTerminate(encoder::TCustomEncoder*, const encoder::TTerminateInfo& ATerminateInfo) {
  if (ConversionRun.Closing) return;
  if (ATerminateInfo.TaskIndex == -1) {
    ConversionRun.Ended.Set();
    ActionStop();
    return;
  }
  MarkTaskOutcome(ATerminateInfo);
}

void TfrmMain::MarkTaskOutcome(const encoder::TTerminateInfo& AInfo) {
  if (ConversionRun.State == TState::Idle) return;
  const size_t task = static_cast<size_t>(AInfo.TaskIndex);
  if (AInfo.TaskIndex < 0 || task >= ConversionRun.TaskRows.size()) return;
  const int row = ConversionRun.TaskRows[task];
  const QString* timeText = &strLanguage_ProgressStopped;
  if (AInfo.Finished) {
    app::SetRowOutcome(*ListViewFiles, row, app::TRowOutcome::Done);
    timeText = &strLanguage_ProgressDone;
  } else if (AInfo.Exception) {
    const std::string& refusal = ConversionRun.OutputErrors[task];
    app::SetRowOutcome(*ListViewFiles, row, app::TRowOutcome::Failed,
                       QString::fromStdString(refusal.empty() ? AInfo.ExceptionMsg : refusal));
    timeText = &strLanguage_ProgressFailed;
  } else {
    app::SetRowOutcome(*ListViewFiles, row, app::TRowOutcome::Stopped);
  }
  app::SetRowProgressText(*ListViewFiles, row, app::ElapsedText(*timeText, ConversionRun.TaskTimes[task].Elapsed()));
}

/*
 * Carries out a run plan on an encoder component. Start clears the component, removes stale
 * partial outputs, and adds one task per file that converts, each written under a temporary name.
 * Files that do not convert get their outcomes at once. Start then marks the first tasks that fit
 * in the slots as running and starts the component. Each task's end event marks the next waiting
 * file as running and settles the ended file's output. An end event with a negative task index
 * ends the run and sets FEnded. FTaskFiles maps a task's number to its file in the plan.
 */
#include "encoder/planned_run.h"

#include <algorithm>
#include <chrono>

#include "encoder/finished_output.h"
#include "encoder/output_names.h"
#include "encoder/stale_parts.h"

namespace encoder {

namespace {

// How long a stop that waits gives the run's final event to arrive.
constexpr std::chrono::seconds kEndTimeout{30};

}  // namespace

TPlannedRun::TPlannedRun(TCustomEncoder& AEncoder, TSecondsClock AClock)
    : FEncoder(AEncoder), FClock(std::move(AClock)) {}

bool TPlannedRun::Start(TRunPlan APlan, int ASlots) {
  // Clearing first lets task numbers count from 0, matching positions in FTaskFiles as tasks are
  // pushed below.
  FEncoder.ClearTasks();
  FPlan = std::move(APlan);
  RemoveStalePartialOutputs(FPlan);  // what killed runs left in the output folders
  const std::vector<TPlannedFile>& files = FPlan.Files();
  // Each file starts Waiting, with its own time estimate on the run's clock.
  FOutcomes.assign(files.size(), TFileOutcome{TFileState::Waiting, {}, {}, TTimeLeft(FClock), false, TDamage{}, {}});
  FTemporaries.assign(files.size(), std::string());
  FTaskFiles.clear();
  FNextTask = 0;
  FStopping = false;
  FReported = false;
  for (size_t file = 0; file < files.size(); ++file) {
    const TPlannedFile& planned = files[file];
    // An existing output with the question still at Ask is skipped, never overwritten.
    const bool undecided = planned.OutputExists && planned.Existing == TExistingOutput::Ask;
    if (planned.Action == TPlannedAction::Convert && !undecided) {
      FTemporaries[file] = TemporaryName(planned.Output);
      const int task = FEncoder.AddTaskOpenedAtStart(planned.Input, planned.Records.Input, FTemporaries[file],
                                                     planned.Records.Output, planned.Records.Extra);
      if (task >= 0) {
        FTaskFiles.push_back(file);
        continue;
      }
      // A task the component refuses fails its file with the component's last error text.
      FOutcomes[file].State = TFileState::Failed;
      FOutcomes[file].Reason = FEncoder.LastErrMsg();
    } else {
      const bool fails = planned.Action == TPlannedAction::Fail;
      FOutcomes[file].State = fails ? TFileState::Failed : TFileState::Skipped;
      FOutcomes[file].Reason = undecided ? planned.Output + " exists" : planned.Reason;
    }
    // Files that do not convert report their outcome during Start, before it returns.
    if (OnFileEnded) OnFileEnded(file);
  }
  // With nothing to convert, no handlers are installed and Ended is set at once.
  if (FTaskFiles.empty()) {
    FEnded.Set();
    return false;
  }
  FEncoder.OnProgress = [this](TCustomEncoder*, PProgressInfo AInfo) { Progress(*AInfo); };
  FEncoder.OnTerminate = [this](TCustomEncoder*, const TTerminateInfo& AInfo) { Terminated(AInfo); };
  const int tasks = static_cast<int>(FTaskFiles.size());
  // Example: ASlots 4 with 2 tasks gives 2 slots; ASlots 0 gives one slot per task.
  const int slots = ASlots > 0 ? std::min(ASlots, tasks) : tasks;
  // Reset before the run so a waiting Stop waits for this run's own final event.
  FEnded.Reset();
  FRunning = true;
  while (FNextTask < static_cast<size_t>(slots)) Begin(FTaskFiles[FNextTask++]);
  FEncoder.Start(slots);
  return true;
}

void TPlannedRun::Stop(bool AWait) {
  if (!FRunning) return;
  // While stopping, Terminated begins no further files, so waiting ones stay Waiting.
  FStopping = true;
  FEncoder.Stop(AWait);
  // The final event may still be on its way; it must not reach a later run.
  if (AWait) platform::WaitPumping(FEnded, kEndTimeout);
}

int TPlannedRun::Count(TFileState AState) const {
  return static_cast<int>(std::count_if(FOutcomes.begin(), FOutcomes.end(),
                                        [AState](const TFileOutcome& AOutcome) { return AOutcome.State == AState; }));
}

size_t TPlannedRun::FileOfTask(int ATask) const {
  // Out-of-range task numbers map to the plan's file count, which callers reject by comparing with
  // FOutcomes.size().
  if (ATask < 0 || static_cast<size_t>(ATask) >= FTaskFiles.size()) return FPlan.Files().size();
  return FTaskFiles[static_cast<size_t>(ATask)];
}

void TPlannedRun::Begin(size_t AFile) {
  FOutcomes[AFile].State = TFileState::Running;
  FOutcomes[AFile].Started = true;
  FOutcomes[AFile].Time.Start();
  if (OnFileStarted) OnFileStarted(AFile);
}

void TPlannedRun::Progress(const TProgressInfo& AInfo) {
  const size_t file = FileOfTask(AInfo.TaskIndex);
  // Events after the run has ended, or for unknown tasks, are dropped.
  if (!FRunning || file >= FOutcomes.size()) return;
  FReported = true;
  // With an unknown total duration (0) no fraction is reported, which also avoids dividing by
  // zero.
  if (AInfo.TotalDuration > 0) {
    FOutcomes[file].Time.Report(static_cast<double>(AInfo.CurrentDuration) / static_cast<double>(AInfo.TotalDuration));
  }
  if (OnProgress) OnProgress(file, AInfo);
}

void TPlannedRun::Terminated(const TTerminateInfo& AInfo) {
  // A negative task index is the event for the whole run, not for one task.
  if (AInfo.TaskIndex < 0) {
    FRunning = false;
    FEnded.Set();
    if (OnRunEnded) OnRunEnded();
    return;
  }
  const size_t file = FileOfTask(AInfo.TaskIndex);
  if (file >= FOutcomes.size()) return;
  // The component starts the next waiting task as one ends, unless stopped.
  if (!FStopping && FNextTask < FTaskFiles.size()) Begin(FTaskFiles[FNextTask++]);
  Settle(file, AInfo);
  if (OnFileEnded) OnFileEnded(file);
}

void TPlannedRun::Settle(size_t AFile, const TTerminateInfo& AInfo) {
  const TPlannedFile& planned = FPlan.Files()[AFile];
  // An existing output is replaced only when the plan chose Overwrite for it.
  const bool replace = planned.OutputExists && planned.Existing == TExistingOutput::Overwrite;
  const TSettledOutput settled = SettleOutput(FTemporaries[AFile], planned.Output, replace, AInfo);
  TFileOutcome& outcome = FOutcomes[AFile];
  outcome.Output = settled.Output;
  outcome.Reason = settled.Reason;
  // Damage and dropped-track notes are kept only for a finished output; failed and stopped files
  // get empty ones.
  outcome.Damage = settled.State == TSettledState::Done ? AInfo.Damage : TDamage{};
  outcome.TrackNotes = settled.State == TSettledState::Done ? AInfo.TrackNotes : std::vector<std::string>{};
  switch (settled.State) {
    case TSettledState::Done: outcome.State = TFileState::Done; break;
    case TSettledState::Failed: outcome.State = TFileState::Failed; break;
    case TSettledState::Stopped: outcome.State = TFileState::Stopped; break;
  }
}

}  // namespace encoder

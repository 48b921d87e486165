#pragma once

// A planned run carried out on an encoder component: one task per file the
// plan converts, each opening its files only when it starts and writing
// under a hidden name that becomes the output's name once the task has
// ended; at most a given number of tasks at once. Keeps what each file of
// the plan came to and how long it has left. Main thread only, like the
// component.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "encoder/ff_encoder.h"
#include "encoder/run_plan.h"
#include "encoder/time_left.h"
#include "platform/event.h"

namespace encoder {

enum class TFileState { Waiting, Running, Done, Failed, Stopped, Skipped };

struct TFileOutcome {
  TFileState State = TFileState::Waiting;
  std::string Reason;    // Failed and Skipped: why, naming the file
  std::string Output;    // Done, and Stopped with a cut output: where the output is
  TTimeLeft Time;        // from the file's start
  bool Started = false;  // its task started (Time runs)
  TDamage Damage;        // Done: the damage its input carried (damage_text.h)
  std::vector<std::string> TrackNotes;  // Done: tracks dropped during the run (TTerminateInfo::TrackNotes)
};

class TPlannedRun {
 public:
  explicit TPlannedRun(TCustomEncoder& AEncoder, TSecondsClock AClock = SteadySeconds);
  TPlannedRun(const TPlannedRun&) = delete;
  TPlannedRun& operator=(const TPlannedRun&) = delete;

  // Events, on the main thread; AFile is the position in Plan().Files().
  std::function<void(size_t AFile)> OnFileStarted;
  std::function<void(size_t AFile, const TProgressInfo& AInfo)> OnProgress;
  // A file's outcome is known: at Start for the files the plan skips or
  // fails, else when its task ends.
  std::function<void(size_t AFile)> OnFileEnded;
  // Every task has ended (not called for a start that converts nothing).
  std::function<void()> OnRunEnded;

  // Clears the component's tasks and starts APlan's conversions, at most
  // ASlots at once (all for ASlots <= 0), the files the plan leaves out
  // getting their outcomes at once. False when there is nothing to convert
  // (no task is made). The plan's questions must have been answered: a file
  // still undecided is skipped.
  bool Start(TRunPlan APlan, int ASlots);
  // Stops every task (the waiting ones end without opening a file);
  // AWait: returns when they have stopped.
  void Stop(bool AWait);

  // Set when the final event of the run has been delivered (and at Start
  // when nothing converts).
  platform::Event& Ended() { return FEnded; }
  bool Running() const { return FRunning; }
  bool Stopping() const { return FStopping; }
  // Whether a task of the run has reported progress.
  bool Reported() const { return FReported; }
  const TRunPlan& Plan() const { return FPlan; }
  const TFileOutcome& Outcome(size_t AFile) const { return FOutcomes.at(AFile); }
  int Count(TFileState AState) const;
  // The file of task ATask of the component, or Plan().Files().size() for none.
  size_t FileOfTask(int ATask) const;

 private:
  void Progress(const TProgressInfo& AInfo);
  void Terminated(const TTerminateInfo& AInfo);
  void Begin(size_t AFile);
  // Puts file AFile's output where it belongs once its task has ended.
  void Settle(size_t AFile, const TTerminateInfo& AInfo);

  TCustomEncoder& FEncoder;
  TSecondsClock FClock;
  TRunPlan FPlan;
  std::vector<TFileOutcome> FOutcomes;    // per file of the plan
  std::vector<std::string> FTemporaries;  // per file: the name its output is written under
  std::vector<size_t> FTaskFiles;         // the file of each task
  size_t FNextTask = 0;                   // the task that starts when a running one ends
  platform::Event FEnded{true};
  bool FRunning = false;
  bool FStopping = false;
  bool FReported = false;
};

}  // namespace encoder

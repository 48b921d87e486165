// A run of the encoder component: starting tasks in list order, at most a
// given number at once, each termination starting the next; pausing and
// stopping; and the termination events, handed to short-lived threads so
// that a worker never waits for the main thread while it ends a task.

#include "encoder/ff_encoder.h"
#include "platform/dispatch.h"

namespace encoder {

// Delivers one termination event off the thread that ended the task. Told to
// wait, it first lets every earlier delivery finish (the final event of a
// run comes after the last task's).
class TCustomEncoder::TDoTerminateThread : public platform::Thread {
 public:
  TDoTerminateThread(TCustomEncoder& AOwner, TTerminateEvent AOnTerminate, const TTerminateInfo& AInfo, bool AWait)
      : FOwner(AOwner), FOnTerminate(std::move(AOnTerminate)), FTerminateInfo(AInfo), FWait(AWait) {}

 protected:
  void Execute() override {
    struct TDone {
      TCustomEncoder& owner;
      bool counted;
      ~TDone() {
        if (counted) {
          owner.FTerminationsInFlight.fetch_sub(1);
          owner.FTerminationsInFlight.notify_all();
        }
        owner.FTerminationThreads.fetch_sub(1);
      }
    } done{FOwner, !FWait};
    if (FWait) {
      for (int inFlight; (inFlight = FOwner.FTerminationsInFlight.load()) > 0;) {
        FOwner.FTerminationsInFlight.wait(inFlight);
      }
    }
    if (!FOnTerminate) return;
    TCustomEncoder* owner = &FOwner;
    const auto call = [&] { FOnTerminate(owner, FTerminateInfo); };
    if (FOwner.FTriggerEventInMainThread.load()) {
      platform::RunOnMainThread(call);
    } else {
      call();
    }
  }

 private:
  TCustomEncoder& FOwner;         // outlives the thread (its destructor waits)
  TTerminateEvent FOnTerminate;   // the handler when the event was raised
  TTerminateInfo FTerminateInfo;  // own copy
  bool FWait;
};

void TCustomEncoder::Start(int AThreadCount) {
  CheckWorking("StartTask");
  {
    std::lock_guard guard(FTerminateLock);
    FCompleteTasks = 0;
    FCurrentTask = 0;
    FPendingTasks = FFFmpegList.Count();
    FTerminated.store(false);
    FThreadMode = AThreadCount > 0;
    FWorking.store(true);
    FPaused = false;
  }
  // The lock is not held while a task starts: a synchronous task runs to its
  // end inside StartNextTask, and tasks stopped meanwhile end on other
  // threads through DoTerminate.
  while (StartNextTask()) {
    if (FThreadMode && --AThreadCount == 0) break;
  }
}

bool TCustomEncoder::StartNextTask() {
  TFFmpeg* task = nullptr;
  {
    std::lock_guard guard(FTerminateLock);
    if (FPendingTasks <= 0) return false;
    --FPendingTasks;
    task = &FFFmpegList.Item(FCurrentTask);
    ++FCurrentTask;
  }
  task->SetReportInterval(static_cast<int64_t>(FProgressInterval) * 1000);
  task->StartConvert(FThreadMode, FThreadPriority);
  return true;
}

void TCustomEncoder::Pause() {
  if (!FWorking.load() || FPaused) return;
  FFFmpegList.PauseAll();
  FPaused = true;
}

void TCustomEncoder::Resume() {
  if (!FWorking.load() || !FPaused) return;
  FFFmpegList.ResumeAll();
  FPaused = false;
}

void TCustomEncoder::Stop(bool AWaitForStop) {
  {
    std::lock_guard guard(FTerminateLock);
    FPendingTasks = 0;
  }
  // Not under the lock: the tasks end through DoTerminate, which takes it.
  if (FWorking.load()) FFFmpegList.StopAll(AWaitForStop);
}

void TCustomEncoder::DoTerminate(TFFmpeg& ATask) {
  std::lock_guard guard(FTerminateLock);
  if (FTearingDown) return;  // the component is being destroyed
  if (OnTerminate) {
    FTerminateInfo.TaskIndex = IndexOf(ATask);
    FTerminateInfo.Finished = ATask.Finished();
    FTerminateInfo.Exception = ATask.FatalException();
    FTerminateInfo.ExceptionMsg = ATask.FatalMessage();
    const engine::TDamageCounts& damage = ATask.Damage();
    FTerminateInfo.Damage = TDamage{damage.RepairedPictures, damage.CorruptPackets, damage.CopiedCorruptPackets};
    FTerminateInfo.TrackNotes = ATask.TrackNotes();
    if (FThreadMode || !FWorking.load()) {
      DeliverTermination(FTerminateInfo, false);
    } else {
      OnTerminate(this, FTerminateInfo);
    }
  }
  ++FCompleteTasks;
  if (FPendingTasks > 0) {
    if (FThreadMode) StartNextTask();
  } else if (FCompleteTasks >= FFFmpegList.Count()) {
    DoAllTerminated();
  }
}

void TCustomEncoder::DoAllTerminated() {
  if (OnTerminate) {
    FTerminateInfo = TTerminateInfo{-1, true, false, std::string(), TDamage{}, {}};
    if (FThreadMode || !FWorking.load()) {
      DeliverTermination(FTerminateInfo, true);
    } else {
      OnTerminate(this, FTerminateInfo);
    }
  }
  FTerminated.store(true);
}

void TCustomEncoder::DeliverTermination(const TTerminateInfo& AInfo, bool AWait) {
  if (!AWait) FTerminationsInFlight.fetch_add(1);
  FTerminationThreads.fetch_add(1);
  try {
    platform::Thread::StartDetached(std::make_shared<TDoTerminateThread>(*this, OnTerminate, AInfo, AWait));
  } catch (...) {
    if (!AWait) FTerminationsInFlight.fetch_sub(1);
    FTerminationThreads.fetch_sub(1);
    throw;
  }
}

}  // namespace encoder

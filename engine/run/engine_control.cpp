// What other threads do to a task: stop it, hold it at its next safe point
// and let it go on, and finish a task that never ran.

#include <memory>

#include "engine/custom_ffmpeg.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace engine {

namespace {

// Finishes a task that never ran, off the caller's thread. The caller resets
// the engine's termination event before the start; the thread sets it when
// FinishTask has returned (or raised) and touches the engine no more, so a
// waiter on the event may free the engine.
class TDoTerminateThread : public platform::Thread {
 public:
  TDoTerminateThread(TCustomFFmpeg& AOwner, platform::Event& ATermEvent) : FOwner(AOwner), FTermEvent(ATermEvent) {}

 protected:
  void Execute() override {
    struct TSetOnExit {
      platform::Event& event;
      ~TSetOnExit() { event.Set(); }
    } setTermEvent{FTermEvent};
    FOwner.FinishTask();
  }

 private:
  TCustomFFmpeg& FOwner;       // set at creation; lives until FTermEvent is set
  platform::Event& FTermEvent;  // the owner's termination event
};

}  // namespace

void TCustomFFmpeg::Stop(bool AWaitForStop) {
  FBroken.store(true);
  // A held worker must reach the end of its run; the gate stays open.
  FPauseGate.Open();
  if (Thread().expired()) CancelBlockingCall();
  // The stop event is set except while a worker runs the run body. It is
  // waited for even when the task has already dropped its thread: the worker
  // may still be leaving the run body, and the engine must outlive that.
  if (AWaitForStop) platform::WaitPumping(FStopEvent);
}

void TCustomFFmpeg::Pause() {
  if (!Thread().expired()) FPauseGate.Pause();
}

void TCustomFFmpeg::Resume() { FPauseGate.Resume(); }

void TCustomFFmpeg::StopOrFinish(bool AWaitForStop) {
  if (FConverting.load()) {
    Stop(AWaitForStop);
    return;
  }
  if (FTerminated.load()) return;
  // Reset before the thread exists, so that the wait below cannot see the
  // event of the idle engine and return before the task is finished.
  FTermEvent.Reset();
  platform::Thread::StartDetached(std::make_shared<TDoTerminateThread>(*this, FTermEvent));
  if (AWaitForStop) platform::WaitPumping(FTermEvent);
}

bool TCustomFFmpeg::BrokenCheck(const void* ASender) const { return ASender == this && FBroken.load(); }

bool TCustomFFmpeg::BrokenInterrupt(void* ASender) {
  // Only a read of the loop gives up on a stop request: the same hook sits on
  // the outputs, whose packets, trailers and headers must still be written
  // after the stop. The flag belongs to the run thread, which is the thread
  // that asks.
  const auto* engine = static_cast<const TCustomFFmpeg*>(ASender);
  return engine->FReadingPacket && engine->BrokenCheck(ASender);
}

}  // namespace engine

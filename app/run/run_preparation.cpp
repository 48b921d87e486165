#include "app/run/run_preparation.h"

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

#include "media/decode/ff_decoder.h"
#include "platform/dispatch.h"
#include "platform/event.h"

namespace app {

// What the worker and the main thread share. The calls queued to the main
// thread hold it too, so a call that arrives after this object's owner is
// gone finds it, sees Cancelled and does nothing.
struct TRunPreparation::TShared {
  QObject* Context = nullptr;  // set at construction; receives the queued calls
  TProgress OnProgress;        // set at construction; called on the main thread only
  TDone OnDone;                // set at construction; called on the main thread only
  // Set by the main thread when it gives the plan up; read by the worker
  // between two files and by the queued calls.
  std::atomic<bool> Cancelled{false};
  // The latest progress, written by the worker, read by the queued call.
  std::atomic<size_t> Planned{0};
  std::atomic<size_t> Total{0};
  // A progress call waits in the main thread's queue: the worker queues no
  // other, that one shows the latest count.
  std::atomic<bool> ProgressQueued{false};
  // Written by the worker before it sets Finished; read by the main thread
  // only after Finished is set.
  encoder::TRunPlan Plan;
  std::exception_ptr Error;
  platform::Event Finished;  // set by the worker as its last step
};

namespace {

using TShared = std::shared_ptr<TRunPreparation::TShared>;

void QueueProgress(const TShared& AShared, size_t APlanned, size_t ATotal) {
  AShared->Planned = APlanned;
  AShared->Total = ATotal;
  if (AShared->ProgressQueued.exchange(true)) return;
  QMetaObject::invokeMethod(
      AShared->Context,
      [AShared] {
        AShared->ProgressQueued = false;
        if (!AShared->Cancelled) AShared->OnProgress(AShared->Planned, AShared->Total);
      },
      Qt::QueuedConnection);
}

// The worker's body: the plan with a probe of its own, the progress before
// each file, then the end.
void Plan(const TShared& AShared, encoder::TRunRequest ARequest) {
  try {
    TFFDecoder probe;
    ARequest.KeepPlanning = [&AShared](size_t APlanned, size_t ATotal) {
      if (AShared->Cancelled) return false;
      QueueProgress(AShared, APlanned, ATotal);
      return true;
    };
    AShared->Plan = encoder::TRunPlan::Make(probe, ARequest);
  } catch (...) {
    AShared->Error = std::current_exception();
  }
  QMetaObject::invokeMethod(
      AShared->Context,
      [AShared] {
        if (!AShared->Cancelled) AShared->OnDone();
      },
      Qt::QueuedConnection);
  AShared->Finished.Set();
}

}  // namespace

TRunPreparation::TRunPreparation(QObject& AContext, encoder::TRunRequest ARequest, TProgress AOnProgress,
                                 TDone AOnDone)
    : shared_(std::make_shared<TShared>()) {
  shared_->Context = &AContext;
  shared_->OnProgress = std::move(AOnProgress);
  shared_->OnDone = std::move(AOnDone);
  worker_ = std::thread([shared = shared_, request = std::move(ARequest)]() mutable { Plan(shared, std::move(request)); });
}

TRunPreparation::~TRunPreparation() {
  shared_->Cancelled = true;
  WaitForWorker();
  worker_.join();
}

// The worker may be waiting for the main thread (a probe's log line goes
// there), so its queued calls are served while it is waited for; the
// window's own events are not, so that nothing of the window runs here.
void TRunPreparation::WaitForWorker() {
  constexpr std::chrono::milliseconds kServeEvery{5};
  while (!shared_->Finished.WaitFor(kServeEvery)) platform::CheckSynchronize();
}

encoder::TRunPlan TRunPreparation::TakePlan() {
  WaitForWorker();
  if (shared_->Error) std::rethrow_exception(shared_->Error);
  return std::move(shared_->Plan);
}

}  // namespace app

#pragma once

// The plan of the window's list, made on a worker thread of its own so that
// the window stays responsive while every file is probed (on a slow stick
// or a network share that takes long). The worker has a probe of its own
// and reads nothing of the window: the request, the rows' texts in it, is
// made on the main thread and handed over whole. How far the planning got
// and its end come back to the main thread as queued calls on the window's
// event loop.

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

#include "encoder/run_plan.h"

class QObject;

namespace app {

class TRunPreparation {
 public:
  // On the main thread: the files planned so far, of how many.
  using TProgress = std::function<void(size_t APlanned, size_t ATotal)>;
  // On the main thread, once: the planning has ended (TakePlan gives it).
  using TDone = std::function<void()>;

  // Starts planning ARequest at once. The calls go to AContext's thread
  // (the main thread) and are dropped with AContext, which must outlive
  // this object. Neither call comes once this object is destroyed.
  TRunPreparation(QObject& AContext, encoder::TRunRequest ARequest, TProgress AOnProgress, TDone AOnDone);
  // Stops the planning before its next file and waits for the worker,
  // serving its calls to the main thread (its log lines) meanwhile.
  ~TRunPreparation();
  TRunPreparation(const TRunPreparation&) = delete;
  TRunPreparation& operator=(const TRunPreparation&) = delete;

  // Main thread, once AOnDone has come: the plan, or what the planning
  // raised, raised again here.
  encoder::TRunPlan TakePlan();

  // What the worker and the main thread share (run_preparation.cpp).
  struct TShared;

 private:
  // Waits until the worker has done its last step.
  void WaitForWorker();

  std::shared_ptr<TShared> shared_;  // also held by the worker and by each queued call
  std::thread worker_;               // joined by the destructor
};

}  // namespace app

#include "platform/dispatch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/thread.h"

namespace platform {
namespace {

// One call handed to the main thread. It lives on the stack of the worker that
// queued it, which does not return before `done` is set.
struct PendingCall {
  explicit PendingCall(const MainThreadCall& c) : call(c) {}

  const MainThreadCall& call;
  std::uint64_t sequence = 0;        // set under the queue lock before queueing
  std::mutex mutex;                  // guards done and error
  std::condition_variable finished;  // notified under mutex by the main thread
  bool done = false;                 // guarded by mutex; set by the main thread
  std::exception_ptr error;          // guarded by mutex; set by the main thread
};

// Runs the call and reports the outcome to the waiting worker. The notify is
// made under the call's mutex: the worker may destroy the call as soon as it
// can take that mutex again.
void RunPendingCall(PendingCall& pending) {
  std::exception_ptr error;
  try {
    pending.call();
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(pending.mutex);
  pending.error = std::move(error);
  pending.done = true;
  pending.finished.notify_one();
}

class CallQueue {
 public:
  // Queues `pending` and tells the listeners; returns without waiting.
  void Push(PendingCall& pending) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending.sequence = nextSequence_++;
    calls_.push_back(&pending);
    for (const std::function<void()>* listener : listeners_) (*listener)();
  }

  // Sequence number of the newest call queued so far.
  std::uint64_t LastSequence() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextSequence_ - 1;
  }

  // Takes the oldest call if it was queued no later than `last`.
  PendingCall* PopUpTo(std::uint64_t last) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (calls_.empty() || calls_.front()->sequence > last) return nullptr;
    PendingCall* pending = calls_.front();
    calls_.pop_front();
    return pending;
  }

  void AddListener(const std::function<void()>* listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(listener);
  }

  void RemoveListener(const std::function<void()>* listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  }

 private:
  mutable std::mutex mutex_;
  std::deque<PendingCall*> calls_;  // guarded by mutex_; pushed by workers, popped by the main thread
  std::uint64_t nextSequence_ = 1;  // guarded by mutex_
  std::vector<const std::function<void()>*> listeners_;  // guarded by mutex_; added/removed by main-thread waits
};

class HostHooks {
 public:
  void SetWake(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(hook);
  }
  void SetPump(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    pump_ = std::move(hook);
  }
  // Copies are taken under the lock and run outside it, so a hook may be
  // replaced from another thread while it runs.
  std::function<void()> Wake() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wake_;
  }
  std::function<void()> Pump() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pump_;
  }

 private:
  mutable std::mutex mutex_;
  std::function<void()> wake_;  // guarded by mutex_; set by any thread, run by queueing workers
  std::function<void()> pump_;  // guarded by mutex_; set by any thread, run by the main thread
};

CallQueue& Queue() {
  static CallQueue queue;
  return queue;
}

HostHooks& Hooks() {
  static HostHooks hooks;
  return hooks;
}

// Kernel id of the thread marked by SetMainThread(); 0 stands for the process's
// initial thread, whose id equals the process id. Written and read by any thread.
std::atomic<pid_t> markedMainThread{0};

void QueueAndWait(const MainThreadCall& call) {
  PendingCall pending(call);
  Queue().Push(pending);
  if (const std::function<void()> wake = Hooks().Wake()) wake();

  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(pending.mutex);
    pending.finished.wait(lock, [&pending] { return pending.done; });
    error = pending.error;
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace

void RunOnMainThread(const MainThreadCall& call) {
  if (IsMainThread()) {
    call();
  } else {
    QueueAndWait(call);
  }
}

bool CheckSynchronize() {
  if (!IsMainThread()) return false;
  const std::uint64_t last = Queue().LastSequence();
  bool ranAny = false;
  // One call at a time: a call that itself pumps (a nested CheckSynchronize)
  // continues with the next one in queue order.
  while (PendingCall* pending = Queue().PopUpTo(last)) {
    RunPendingCall(*pending);
    ranAny = true;
  }
  return ranAny;
}

bool IsMainThread() {
  const pid_t marked = markedMainThread.load(std::memory_order_acquire);
  return CurrentThreadId() == (marked != 0 ? marked : getpid());
}

void SetMainThread() { markedMainThread.store(CurrentThreadId(), std::memory_order_release); }

void SetWakeMainThreadHook(std::function<void()> hook) { Hooks().SetWake(std::move(hook)); }

void SetProcessMessagesHook(std::function<void()> hook) { Hooks().SetPump(std::move(hook)); }

void ProcessMessages() {
  if (!IsMainThread()) return;
  if (const std::function<void()> pump = Hooks().Pump()) pump();
  CheckSynchronize();
}

QueuedCallListener::QueuedCallListener(std::function<void()> onQueued) : onQueued_(std::move(onQueued)) {
  Queue().AddListener(&onQueued_);
}

QueuedCallListener::~QueuedCallListener() { Queue().RemoveListener(&onQueued_); }

}  // namespace platform

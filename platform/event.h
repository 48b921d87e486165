#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class Event;

// Waits for `event`. On the main thread it waits in slices (default 20 ms) and
// calls ProcessMessages() between slices, so that workers delivering calls to
// the main thread can finish; a call queued during a slice ends that slice at
// once. On other threads it is a plain wait. Returns true when signalled, false
// on timeout (a negative timeout means no limit).
bool WaitPumping(Event& event,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(-1),
                 std::chrono::milliseconds slice = std::chrono::milliseconds(20));

// Manual-reset event: once set it stays set, releasing every waiter, until
// Reset() is called. All members may be used from any thread.
class Event {
 public:
  explicit Event(bool initiallySignalled = false);

  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // True when the event is (or becomes) set within `timeout`; a negative timeout
  // waits without limit.
  bool WaitFor(std::chrono::milliseconds timeout);
  void Wait();

 private:
  friend bool WaitPumping(Event& event, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds slice);

  // Wakes a WaitSignalOrNudge() without setting the event.
  void Nudge();
  // Waits until the event is set, a nudge arrives or `timeout` passes; consumes
  // the nudge. True when the event is set.
  bool WaitSignalOrNudge(std::chrono::milliseconds timeout);

  mutable std::mutex mutex_;
  std::condition_variable changed_;  // notified under mutex_ by Set() and Nudge()
  bool signalled_;                   // guarded by mutex_; any thread
  bool nudged_ = false;              // guarded by mutex_; set by queueing workers, cleared by the pumping waiter
};

}  // namespace platform

/*
 * Implements a manual-reset event on a mutex and condition variable, and a main-thread wait that
 * alternates pumping messages with sleeping on the event. A nudge from a newly queued call ends a
 * sleep early without setting the event.
 */
#include "platform/event.h"

#include <algorithm>

#include "platform/dispatch.h"

namespace platform {

Event::Event(bool initiallySignalled) : signalled_(initiallySignalled) {}

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  changed_.notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return signalled_;
}

bool Event::WaitFor(std::chrono::milliseconds timeout) {
  // Any negative timeout means no limit and always reports true, since the plain wait returns only
  // once the event is set.
  if (timeout.count() < 0) {
    Wait();
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return signalled_; });
}

void Event::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return signalled_; });
}

void Event::Nudge() {
  std::lock_guard<std::mutex> lock(mutex_);
  nudged_ = true;
  changed_.notify_all();
}

bool Event::WaitSignalOrNudge(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return signalled_ || nudged_; });
  // Cleared whatever ended the wait, so one nudge shortens at most one slice.
  nudged_ = false;
  return signalled_;
}

bool WaitPumping(Event& event, std::chrono::milliseconds timeout, std::chrono::milliseconds slice) {
  if (!IsMainThread()) return event.WaitFor(timeout);

  using Clock = std::chrono::steady_clock;
  const bool limited = timeout.count() >= 0;
  const Clock::time_point deadline = Clock::now() + (limited ? timeout : std::chrono::milliseconds(0));
  // A zero or negative slice becomes 1 ms, which avoids zero-length waits.
  slice = std::max(slice, std::chrono::milliseconds(1));

  // A call queued while this thread sleeps ends the slice at once. The nudge
  // flag is sticky, so a call queued while ProcessMessages() runs is not missed.
  QueuedCallListener listener([&event] { event.Nudge(); });
  for (;;) {
    if (event.IsSet()) return true;
    ProcessMessages();
    // Checked again because a call run by the pump may have set the event.
    if (event.IsSet()) return true;
    std::chrono::milliseconds wait = slice;
    if (limited) {
      // Rounded up, so 0.3 ms left still waits 1 ms rather than timing out early. For example,
      // timeout 50 and slice 20 wait 20, 20, then 10 ms.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      wait = std::min(wait, left);
    }
    if (event.WaitSignalOrNudge(wait)) return true;
  }
}

}  // namespace platform

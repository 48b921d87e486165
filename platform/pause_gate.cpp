/*
 * Pass waits only on paused_, and Open clears it and sets heldOpen_, which stops Pause from
 * setting it again, so after Open no Pass blocks.
 */
#include "platform/pause_gate.h"

namespace platform {

void PauseGate::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!heldOpen_) paused_ = true;
}

void PauseGate::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = false;
  opened_.notify_all();
}

bool PauseGate::Paused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paused_;
}

void PauseGate::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  heldOpen_ = true;
  paused_ = false;
  opened_.notify_all();
}

void PauseGate::Pass() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked again after every wakeup, so a spurious wakeup or a later Pause keeps
  // the worker waiting.
  opened_.wait(lock, [this] { return !paused_; });
}

}  // namespace platform

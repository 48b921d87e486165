#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

// A gate that a worker passes at its safe points, standing in for suspending
// the worker from outside (which Linux threads do not allow). Pause() closes the
// gate and the worker stops at its next Pass(); Resume() lets it go on. Open()
// opens the gate for good: a stopping worker must never be held, so Pause()
// has no effect afterwards. All members may be used from any thread.
class PauseGate {
 public:
  PauseGate() = default;
  PauseGate(const PauseGate&) = delete;
  PauseGate& operator=(const PauseGate&) = delete;

  void Pause();
  void Resume();
  bool Paused() const;
  void Open();

  // Worker side: returns at once when the gate is open, otherwise blocks until
  // it opens. No lock is held while blocked.
  void Pass();

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;  // notified under mutex_ by Resume() and Open()
  bool paused_ = false;             // guarded by mutex_; any thread
  bool heldOpen_ = false;           // guarded by mutex_; set once by Open()
};

}  // namespace platform

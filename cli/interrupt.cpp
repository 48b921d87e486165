#include "cli/interrupt.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "encoder/ff_encoder.h"
#include "platform/dispatch.h"

namespace cli {

namespace {

volatile std::sig_atomic_t GInterrupted = 0;  // set by the handler, read by the waiting thread

void OnInterrupt(int) { GInterrupted = 1; }

}  // namespace

void CatchInterrupts() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() { return GInterrupted != 0; }

bool ServeEventsUntil(const bool& AEnded, encoder::TCustomEncoder& AEncoder) {
  // A call a worker queues for this thread ends the wait at once; without
  // one, the interrupt flag is looked at every few milliseconds.
  constexpr auto kInterruptCheck = std::chrono::milliseconds(5);
  std::mutex lock;
  std::condition_variable woken;
  bool queued = false;
  platform::QueuedCallListener listener([&] {
    {
      std::lock_guard guard(lock);
      queued = true;
    }
    woken.notify_one();
  });
  bool stopped = false;
  while (!AEnded) {
    platform::CheckSynchronize();
    if (AEnded) break;
    {
      std::unique_lock guard(lock);
      woken.wait_for(guard, kInterruptCheck, [&] { return queued; });
      queued = false;
    }
    if (Interrupted() && !stopped) {
      stopped = true;
      AEncoder.Stop(false);
    }
  }
  return stopped;
}

}  // namespace cli

#include "cli/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>

#include "cli/exit_codes.h"
#include "encoder/ff_encoder.h"
#include "platform/event.h"

namespace cli {

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The number of the first interrupt signal, 0 before one arrives. Written
// only by the handler (on whichever thread the signal is delivered to), read
// by the waiting main thread; lock-free, so the handler may touch it.
std::atomic<int> GFirstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free atomic");

// Async-signal-safe: an atomic exchange and _exit, nothing else.
void OnInterrupt(int ASignal) {
  int none = 0;
  if (GFirstSignal.compare_exchange_strong(none, ASignal)) return;
  // A stop is already under way: the user insists.
  _exit(128 + ASignal);
}

// Sets AHandler for ASignal. The other interrupt signals are blocked while
// the handler runs, and calls it breaks into are restarted. sigaction fails
// only for a signal that cannot be caught, which none of ours is.
void SetHandler(int ASignal, void (*AHandler)(int)) {
  struct sigaction action {};
  action.sa_handler = AHandler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
  sigaction(ASignal, &action, nullptr);
}

}  // namespace

void IgnoreBrokenPipes() { SetHandler(SIGPIPE, SIG_IGN); }

void CatchInterrupts() {
  for (const int signal : kInterruptSignals) SetHandler(signal, OnInterrupt);
}

bool Interrupted() { return GFirstSignal.load() != 0; }

int InterruptedExitCode() {
  const int signal = GFirstSignal.load();
  return signal != 0 ? 128 + signal : kExitInterrupted;
}

bool ServeEventsUntil(platform::Event& AEnded, encoder::TCustomEncoder& AEncoder) {
  // A call a worker queues for this thread ends the wait at once; without
  // one, the interrupt flag is looked at every few milliseconds.
  constexpr auto kInterruptCheck = std::chrono::milliseconds(5);
  bool stopped = false;
  while (!platform::WaitPumping(AEnded, kInterruptCheck, kInterruptCheck)) {
    if (Interrupted() && !stopped) {
      stopped = true;
      AEncoder.Stop(false);
    }
  }
  return stopped;
}

}  // namespace cli

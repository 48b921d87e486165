#include "cli/interrupt.h"

#include <chrono>
#include <csignal>

#include "encoder/ff_encoder.h"
#include "platform/event.h"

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

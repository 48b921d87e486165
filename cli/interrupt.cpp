#include "cli/interrupt.h"

#include <chrono>
#include <csignal>
#include <thread>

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
  bool stopped = false;
  while (!AEnded) {
    platform::CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (Interrupted() && !stopped) {
      stopped = true;
      AEncoder.Stop(false);
    }
  }
  return stopped;
}

}  // namespace cli

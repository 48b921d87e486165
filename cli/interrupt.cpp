#include "cli/interrupt.h"

#include <csignal>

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

}  // namespace cli

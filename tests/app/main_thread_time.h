#pragma once

// How much of the window's main thread a test may see taken: the bound the
// bench holds the window to, in the time of the build under test, and the
// thread's own clocks to measure against it.

#include <time.h>

#include <fstream>

namespace apptest {

// How much slower this build runs than the release build: the sanitizers'
// checks cost the main thread several times its own work.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kBuildSlowdown = 4;
#else
constexpr double kBuildSlowdown = 1;
#endif

// The longest the main thread may be busy between two of its events: the
// bound that bench/suite.sh holds the converting window to (measure 6), in
// this build's time.
constexpr double kBusyBoundMs = 50 * kBuildSlowdown;

// The CPU time the calling thread has used, in milliseconds.
inline double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How long the calling thread has waited, ready to run, for a processor, in
// milliseconds (the scheduler's statistics); 0 where the system keeps none.
inline double ThreadRunQueueMs() {
  std::ifstream stats("/proc/thread-self/schedstat");
  unsigned long long running = 0, waiting = 0;
  if (!(stats >> running >> waiting)) return 0;
  return static_cast<double>(waiting) / 1e6;
}

}  // namespace apptest

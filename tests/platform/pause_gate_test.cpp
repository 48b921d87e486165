/*
 * Checks PauseGate across threads. Pass returns at once on an open or resumed gate and blocks
 * while the gate is paused. Resume and Open each release every held worker, and after Open a later
 * Pause changes nothing. Timing is judged with Event waits and short sleeps, so the holding checks
 * only show that workers stayed held for the time waited.
 */
#include "platform/pause_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/event.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(PauseGateTest, OpenGateLetsTheWorkerThroughAtOnce) {
  PauseGate gate;
  EXPECT_FALSE(gate.Paused());
  gate.Pass();  // would block forever if it did not return at once
  gate.Pause();
  gate.Resume();
  EXPECT_FALSE(gate.Paused());
  gate.Pass();
}

TEST(PauseGateTest, PausedGateHoldsWorkersUntilReleased) {
  struct Case {
    const char* name;
    std::function<void(PauseGate&)> release;
  };
  const std::vector<Case> cases = {
      {"Resume", [](PauseGate& gate) { gate.Resume(); }},
      {"Open", [](PauseGate& gate) { gate.Open(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PauseGate gate;
    gate.Pause();
    EXPECT_TRUE(gate.Paused());

    constexpr int kWorkers = 3;
    std::atomic<int> passed{0};
    Event allPassed;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
      workers.emplace_back([&] {
        gate.Pass();
        if (++passed == kWorkers) allPassed.Set();
      });
    }
    // 100 ms gives the three workers time to reach Pass; none may get past it while the gate is
    // paused.
    EXPECT_FALSE(allPassed.WaitFor(milliseconds(100)));
    EXPECT_EQ(passed.load(), 0);

    c.release(gate);
    EXPECT_FALSE(gate.Paused());
    // The 10 s limit only bounds a hang, since the wait ends as soon as the third worker sets the
    // event.
    EXPECT_TRUE(allPassed.WaitFor(seconds(10)));
    for (std::thread& worker : workers) worker.join();
  }
}

TEST(PauseGateTest, OpenedGateIgnoresLaterPause) {
  PauseGate gate;
  gate.Open();
  gate.Pause();
  EXPECT_FALSE(gate.Paused());
  gate.Pass();
}

TEST(PauseGateTest, WorkerStopsAtItsNextPassWhilePaused) {
  // A worker that passes the gate in a loop makes no progress while paused and
  // goes on after Resume.
  PauseGate gate;
  std::atomic<long> rounds{0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop) {
      gate.Pass();
      ++rounds;
    }
  });
  while (rounds < 10) std::this_thread::yield();

  gate.Pause();
  std::this_thread::sleep_for(milliseconds(20));  // the round in flight ends
  const long held = rounds;
  std::this_thread::sleep_for(milliseconds(50));
  // At most one more round may finish, because the worker can already be past Pass when Pause
  // takes hold.
  EXPECT_LE(rounds - held, 1);

  gate.Resume();
  const long resumedAt = rounds;
  while (rounds < resumedAt + 10) std::this_thread::yield();

  stop = true;
  worker.join();
}

}  // namespace
}  // namespace platform

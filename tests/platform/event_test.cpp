#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/dispatch.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(EventTest, StaysSetUntilReset) {
  for (const bool initial : {false, true}) {
    SCOPED_TRACE(initial ? "created signalled" : "created unsignalled");
    Event event(initial);
    EXPECT_EQ(event.IsSet(), initial);
    EXPECT_EQ(event.WaitFor(milliseconds(0)), initial);

    event.Set();
    // Manual reset: waiting does not consume the signal.
    EXPECT_TRUE(event.WaitFor(milliseconds(0)));
    EXPECT_TRUE(event.WaitFor(milliseconds(10)));
    event.Wait();
    EXPECT_TRUE(event.IsSet());

    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(milliseconds(0)));
  }
}

TEST(EventTest, WaitForTimesOutOnlyAfterTheTimeout) {
  Event event;
  const auto start = Clock::now();
  EXPECT_FALSE(event.WaitFor(milliseconds(60)));
  EXPECT_GE(Since(start), milliseconds(60));
}

TEST(EventTest, SetReleasesEveryWaiter) {
  Event event;
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (event.WaitFor(seconds(10))) ++released;
    });
  }
  std::thread unlimited([&] {
    event.Wait();
    ++released;
  });
  std::this_thread::sleep_for(milliseconds(20));
  const auto start = Clock::now();
  event.Set();
  for (std::thread& waiter : waiters) waiter.join();
  unlimited.join();
  EXPECT_EQ(released.load(), 5);
  EXPECT_LT(Since(start), seconds(5));
}

TEST(EventTest, WaitPumpingHonoursTimeoutAndSignalOnEveryThread) {
  // The main thread pumps, other threads wait plainly; both must time out and
  // both must see a signal given later by another thread.
  const auto check = [](bool& timedOut, bool& signalled, milliseconds& timeoutElapsed) {
    Event never;
    const auto start = Clock::now();
    timedOut = !WaitPumping(never, milliseconds(80));
    timeoutElapsed = Since(start);

    Event later;
    std::thread setter([&] {
      std::this_thread::sleep_for(milliseconds(30));
      later.Set();
    });
    signalled = WaitPumping(later);
    setter.join();
  };

  bool timedOut = false;
  bool signalled = false;
  milliseconds elapsed{0};
  check(timedOut, signalled, elapsed);
  EXPECT_TRUE(timedOut);
  EXPECT_GE(elapsed, milliseconds(80));
  EXPECT_TRUE(signalled);

  std::thread([&] { check(timedOut, signalled, elapsed); }).join();
  EXPECT_TRUE(timedOut);
  EXPECT_GE(elapsed, milliseconds(80));
  EXPECT_TRUE(signalled);
}

TEST(EventTest, WaitPumpingOnTheMainThreadPumpsMessagesInSlices) {
  std::atomic<int> pumps{0};
  std::atomic<bool> pumpedOffMain{false};
  SetProcessMessagesHook([&] {
    if (!IsMainThread()) pumpedOffMain = true;
    ++pumps;
  });

  Event never;
  EXPECT_FALSE(WaitPumping(never, milliseconds(200), milliseconds(20)));
  const int onMain = pumps.exchange(0);

  std::thread([&] { EXPECT_FALSE(WaitPumping(never, milliseconds(50))); }).join();
  SetProcessMessagesHook(nullptr);

  // 200 ms in 20 ms slices: about one pump per slice (11), neither a busy loop
  // nor a single sleep; the margins allow for a slow machine.
  EXPECT_GE(onMain, 3);
  EXPECT_LE(onMain, 15);
  EXPECT_EQ(pumps.load(), 0);
  EXPECT_FALSE(pumpedOffMain.load());
}

TEST(EventTest, WaitPumpingServesAQueuedCallBeforeTheSliceEnds) {
  // With a very long slice, only the early wake-up can serve the call in time.
  Event done;
  std::atomic<long> servedAfterMs{-1};
  const auto start = Clock::now();
  std::thread worker([&] {
    std::this_thread::sleep_for(milliseconds(20));
    RunOnMainThread([&] { servedAfterMs = Since(start).count(); });
    done.Set();
  });
  const bool signalled = WaitPumping(done, seconds(20), seconds(10));
  worker.join();
  ASSERT_TRUE(signalled);
  EXPECT_LT(servedAfterMs.load(), 5000);
}

}  // namespace
}  // namespace platform

/*
 * Tests RunOnMainThread and its queue. On the main thread a call runs at once; from any other
 * thread it is queued, the wake-up hook runs on the queueing thread, and the caller waits until
 * WaitPumping, CheckSynchronize or ProcessMessages runs the call on the main thread, getting back
 * any exception it threw. HookScope and Worker keep hooks and threads from outliving a test.
 */
#include "platform/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Installs the given hooks for one test and removes them again.
class HookScope {
 public:
  // The hooks are process-wide, so they are cleared on leaving the scope to keep them out of later
  // tests.
  explicit HookScope(std::function<void()> wake, std::function<void()> pump = nullptr) {
    SetWakeMainThreadHook(std::move(wake));
    SetProcessMessagesHook(std::move(pump));
  }
  ~HookScope() {
    SetWakeMainThreadHook(nullptr);
    SetProcessMessagesHook(nullptr);
  }
};

// Joins its worker at the end of the test, also when an assertion returned
// early; meanwhile it serves the worker's queued calls so that cannot hang.
class Worker {
 public:
  // done_ is declared before thread_, so it is initialised before the thread can set it.
  explicit Worker(std::function<void()> body)
      : thread_([this, body = std::move(body)] {
          body();
          done_ = true;
        }) {}
  // A body may be blocked in RunOnMainThread, so joining without serving the queue first could
  // wait forever.
  ~Worker() {
    while (!done_) {
      CheckSynchronize();
      std::this_thread::sleep_for(milliseconds(1));
    }
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// 8 workers each queue 10000 calls; every worker's calls must arrive complete and in the order it
// queued them.
TEST(DispatchTest, ManyWorkersDeliverEveryCallInOrderWhileMainThreadWaitsPumping) {
  constexpr int kWorkers = 8;
  constexpr int kCallsPerWorker = 10000;
  const pid_t mainThread = CurrentThreadId();

  // Touched only by the calls, so only on the main thread.
  std::vector<std::vector<int>> received(kWorkers);
  // received is filled without a lock, which holds only while every call runs on the main thread;
  // this counts any call that did not.
  int callsOffMainThread = 0;

  Event allDone;
  std::atomic<int> workersLeft{kWorkers};
  std::vector<std::unique_ptr<Worker>> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.push_back(std::make_unique<Worker>([&, w] {
      for (int i = 0; i < kCallsPerWorker; ++i) {
        RunOnMainThread([&, w, i] {
          if (CurrentThreadId() != mainThread) ++callsOffMainThread;
          received[w].push_back(i);
        });
      }
      // The atomic count lets only the last worker to finish set allDone.
      if (--workersLeft == 0) allDone.Set();
    }));
  }

  ASSERT_TRUE(WaitPumping(allDone, seconds(60)));
  // Clearing joins every worker before the results are read.
  workers.clear();

  EXPECT_EQ(callsOffMainThread, 0);
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_EQ(received[w].size(), static_cast<size_t>(kCallsPerWorker)) << "worker " << w;
    for (int i = 0; i < kCallsPerWorker; ++i) {
      ASSERT_EQ(received[w][i], i) << "worker " << w;
    }
  }
}

TEST(DispatchTest, MainThreadWaitingOnAWorkerServesThatWorkersCall) {
  // No wake-up hook: only the wait itself can serve the call.
  Event workerDone;
  bool ran = false;
  Worker worker([&] {
    RunOnMainThread([&] { ran = true; });
    workerDone.Set();
  });

  ASSERT_TRUE(WaitPumping(workerDone, seconds(10)));
  EXPECT_TRUE(ran);
}

TEST(DispatchTest, CallRunningOnMainThreadMayItselfRunOnMainThread) {
  std::vector<std::string> order;
  // Run on the main thread, the inner call runs at once inside the outer one, which gives the
  // order outer, inner, outer end.
  const auto nested = [&] {
    order.push_back("outer");
    RunOnMainThread([&] { order.push_back("inner"); });
    order.push_back("outer end");
  };
  const std::vector<std::string> expected{"outer", "inner", "outer end"};

  RunOnMainThread(nested);
  EXPECT_EQ(order, expected);

  order.clear();
  Event workerDone;
  Worker worker([&] {
    // Queued from a worker, the outer call runs on the main thread, so its inner call again runs
    // at once.
    RunOnMainThread(nested);
    workerDone.Set();
  });
  ASSERT_TRUE(WaitPumping(workerDone, seconds(10)));
  EXPECT_EQ(order, expected);
}

// A type not derived from std::exception, to show that any thrown type reaches the caller.
struct TaskFailure {
  int code;
};

TEST(DispatchTest, ExceptionOfACallReachesTheCaller) {
  // From a worker the exception crosses threads: its type and text must survive.
  Event workerDone;
  std::string caughtText;
  int caughtCode = 0;
  bool laterCallRan = false;
  Worker worker([&] {
    try {
      RunOnMainThread([] { throw std::runtime_error("disk full"); });
    } catch (const std::runtime_error& error) {
      caughtText = error.what();
    }
    try {
      RunOnMainThread([] { throw TaskFailure{42}; });
    } catch (const TaskFailure& failure) {
      caughtCode = failure.code;
    }
    // Runs only if the two throwing calls left the queue working.
    RunOnMainThread([&] { laterCallRan = true; });
    workerDone.Set();
  });
  ASSERT_TRUE(WaitPumping(workerDone, seconds(10)));
  EXPECT_EQ(caughtText, "disk full");
  EXPECT_EQ(caughtCode, 42);
  EXPECT_TRUE(laterCallRan);

  // On the main thread the call runs at once, so its exception comes straight out.
  EXPECT_THROW(RunOnMainThread([] { throw std::invalid_argument("direct"); }), std::invalid_argument);
}

TEST(DispatchTest, WakeHookRunsOnTheQueueingThreadAndCallsRunInQueueOrder) {
  std::atomic<int> wakes{0};
  std::atomic<pid_t> wakeThread{0};
  Event woken;
  HookScope hooks([&] {
    wakeThread = CurrentThreadId();
    ++wakes;
    woken.Set();
  });

  // CheckSynchronize returns true only when it ran at least one queued call.
  EXPECT_FALSE(CheckSynchronize()) << "nothing queued yet";

  // Queue two calls one after the other; the main thread waits without pumping,
  // so both stay queued until CheckSynchronize runs them.
  std::vector<char> order;
  std::atomic<pid_t> firstWorker{0};
  Worker first([&] {
    firstWorker = CurrentThreadId();
    RunOnMainThread([&] { order.push_back('a'); });
  });
  ASSERT_TRUE(woken.WaitFor(seconds(10))) << "wake-up hook not called";
  // The hook ran on the worker that queued, not on the main thread.
  EXPECT_EQ(wakeThread.load(), firstWorker.load());
  EXPECT_TRUE(order.empty());

  woken.Reset();
  Worker second([&] { RunOnMainThread([&] { order.push_back('b'); }); });
  ASSERT_TRUE(woken.WaitFor(seconds(10)));
  // One wake-up per queued call.
  EXPECT_EQ(wakes.load(), 2);

  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<char>{'a', 'b'}));
  EXPECT_FALSE(CheckSynchronize());
}

TEST(DispatchTest, ProcessMessagesPumpsThenRunsQueuedCalls) {
  std::vector<std::string> order;
  Event woken;
  HookScope hooks([&] { woken.Set(); }, [&] { order.push_back("pump"); });

  Worker worker([&] { RunOnMainThread([&] { order.push_back("call"); }); });
  ASSERT_TRUE(woken.WaitFor(seconds(10)));
  // The pump hook runs before the queued calls.
  ProcessMessages();
  EXPECT_EQ(order, (std::vector<std::string>{"pump", "call"}));
}

TEST(DispatchTest, OnlyTheMarkedMainThreadRunsQueuedCalls) {
  EXPECT_TRUE(IsMainThread()) << "tests run on the process's initial thread";

  bool workerSawMain = true;
  bool workerRanQueue = true;
  bool workerPumped = false;
  {
    // The worker is destroyed, and so joined, before the hooks are removed.
    HookScope hooks(nullptr, [&] { workerPumped = true; });
    Worker worker([&] {
      workerSawMain = IsMainThread();
      // Off the main thread neither CheckSynchronize nor ProcessMessages runs the queue or the
      // pump hook.
      workerRanQueue = CheckSynchronize();
      ProcessMessages();
    });
  }
  EXPECT_FALSE(workerSawMain);
  EXPECT_FALSE(workerRanQueue);
  EXPECT_FALSE(workerPumped);

  // Another thread becomes the main thread; a call from this one is then queued
  // and served by it.
  Event marked;
  Event callServed;
  Event released;
  bool servedOnMarked = false;
  Worker newMain([&] {
    SetMainThread();
    marked.Set();
    const pid_t self = CurrentThreadId();
    // newMain is the main thread now, so this call runs at once on it.
    RunOnMainThread([&] { servedOnMarked = CurrentThreadId() == self; });
    WaitPumping(released, seconds(10));
  });
  ASSERT_TRUE(marked.WaitFor(seconds(10)));
  EXPECT_FALSE(IsMainThread());
  // This thread is no longer the main thread, so the call is queued and the caller waits until
  // newMain serves it in WaitPumping; callServed is therefore already set.
  RunOnMainThread([&] { callServed.Set(); });
  EXPECT_TRUE(callServed.IsSet());
  EXPECT_TRUE(servedOnMarked);
  // The mark is taken back before newMain is released, so later tests find the initial thread as
  // the main thread.
  SetMainThread();
  released.Set();
  EXPECT_TRUE(IsMainThread());
}

}  // namespace
}  // namespace platform

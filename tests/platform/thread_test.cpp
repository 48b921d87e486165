#include "platform/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch.h"
#include "platform/event.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

int NiceOf(pid_t threadId) {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
}

// A thread whose body is given as a function; it waits for the body itself in
// its destructor, as a derived class with state must.
class FunctionThread : public Thread {
 public:
  explicit FunctionThread(std::function<void(FunctionThread&)> body) : body_(std::move(body)) {}
  ~FunctionThread() override { WaitFor(); }

  pid_t ExecutedOn() const { return executedOn_; }
  int ExecuteCount() const { return executeCount_; }

 protected:
  void Execute() override {
    executedOn_ = CurrentThreadId();
    ++executeCount_;
    body_(*this);
  }

 private:
  std::function<void(FunctionThread&)> body_;
  std::atomic<pid_t> executedOn_{0};
  std::atomic<int> executeCount_{0};
};

TEST(ThreadTest, SuspendedThreadRunsExecuteOnceAfterStart) {
  Event release;
  FunctionThread thread([&](FunctionThread&) { release.Wait(); });
  EXPECT_TRUE(thread.Suspended());
  EXPECT_EQ(thread.ThreadId(), 0);
  thread.WaitFor();  // nothing started, nothing to wait for
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(thread.ExecuteCount(), 0);

  thread.Start();
  thread.Start();  // a second start changes nothing
  EXPECT_FALSE(thread.Suspended());
  release.Set();
  thread.WaitFor();

  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.ExecuteCount(), 1);
  EXPECT_NE(thread.ExecutedOn(), CurrentThreadId());
  EXPECT_EQ(thread.ThreadId(), thread.ExecutedOn());
  EXPECT_EQ(thread.FatalException(), "");
  EXPECT_EQ(thread.FatalExceptionObject(), nullptr);
}

TEST(ThreadTest, TerminateEndsAPollingExecute) {
  Event running;
  FunctionThread thread([&](FunctionThread& self) {
    running.Set();
    while (!self.Terminated()) std::this_thread::sleep_for(milliseconds(1));
  });
  thread.Start();
  ASSERT_TRUE(running.WaitFor(seconds(10)));
  EXPECT_FALSE(thread.Finished());
  EXPECT_FALSE(thread.Terminated());

  thread.Terminate();
  thread.WaitFor();
  EXPECT_TRUE(thread.Terminated());
  EXPECT_TRUE(thread.Finished());
}

struct CustomFailure {};

TEST(ThreadTest, ExceptionEscapingExecuteIsKept) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"std exception", [] { throw std::runtime_error("cannot open output"); }, "cannot open output"},
      {"other type", [] { throw CustomFailure{}; }, "Unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FunctionThread thread([&](FunctionThread&) { c.body(); });
    thread.Start();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.FatalException(), c.text);
    ASSERT_NE(thread.FatalExceptionObject(), nullptr);
  }

  FunctionThread thread([](FunctionThread&) { throw CustomFailure{}; });
  thread.Start();
  thread.WaitFor();
  EXPECT_THROW(std::rethrow_exception(thread.FatalExceptionObject()), CustomFailure);
}

TEST(ThreadTest, WaitForOnTheMainThreadServesSynchronizeCalls) {
  pid_t ranOn = 0;
  FunctionThread thread([&](FunctionThread& self) {
    for (int i = 0; i < 3; ++i) self.Synchronize([&] { ranOn = CurrentThreadId(); });
  });
  thread.Start();
  thread.WaitFor();  // no wake-up hook: the wait itself must serve the calls
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(ranOn, CurrentThreadId());
}

TEST(ThreadTest, ThreadCannotWaitForItself) {
  bool refused = false;
  FunctionThread thread([&](FunctionThread& self) {
    try {
      self.WaitFor();
    } catch (const std::logic_error&) {
      refused = true;
    }
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(refused);
}

// Reads the thread's own nice value once it runs, and again after the test has
// changed its priority while it runs.
struct PriorityProbe {
  Event started;
  Event changed;
  std::atomic<int> atStart{0};
  std::atomic<int> afterChange{0};

  std::function<void(FunctionThread&)> Body() {
    return [this](FunctionThread&) {
      atStart = NiceOf(CurrentThreadId());
      started.Set();
      changed.Wait();
      afterChange = NiceOf(CurrentThreadId());
    };
  }
};

TEST(ThreadTest, LoweredPriorityIsAppliedToTheThreadItself) {
  // Lowering is always allowed, so each value reads back exactly. A value below
  // this process's own would be a raise; such cases are left out.
  const int base = NiceOf(CurrentThreadId());
  struct Case {
    TThreadPriority beforeStart;
    TThreadPriority whileRunning;
  };
  const std::vector<Case> cases = {
      {TThreadPriority::tpNormal, TThreadPriority::tpLower},
      {TThreadPriority::tpLower, TThreadPriority::tpLowest},
      {TThreadPriority::tpLowest, TThreadPriority::tpIdle},
  };
  for (const Case& c : cases) {
    const int first = NiceValueOf(c.beforeStart);
    const int second = NiceValueOf(c.whileRunning);
    if (first < base) continue;
    SCOPED_TRACE(first);
    PriorityProbe probe;
    FunctionThread thread(probe.Body());
    thread.SetPriority(c.beforeStart);
    thread.Start();
    ASSERT_TRUE(probe.started.WaitFor(seconds(10)));
    thread.SetPriority(c.whileRunning);
    EXPECT_EQ(thread.Priority(), c.whileRunning);
    probe.changed.Set();
    thread.WaitFor();
    EXPECT_EQ(probe.atStart.load(), first);
    EXPECT_EQ(probe.afterChange.load(), second);
  }
  EXPECT_EQ(NiceOf(CurrentThreadId()), base) << "only the worker's own value may change";
}

TEST(ThreadTest, RaisedPriorityIsAppliedOrQuietlyRefused) {
  const int base = NiceOf(CurrentThreadId());
  for (const TThreadPriority priority : {TThreadPriority::tpHigher, TThreadPriority::tpHighest,
                                         TThreadPriority::tpTimeCritical}) {
    const int wanted = NiceValueOf(priority);
    SCOPED_TRACE(wanted);
    PriorityProbe probe;
    FunctionThread thread(probe.Body());
    thread.SetPriority(priority);
    thread.Start();
    probe.changed.Set();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.FatalException(), "");
    EXPECT_TRUE(probe.atStart == wanted || probe.atStart == base) << probe.atStart;
  }
}

// Signals when its Execute ends, to show that the destructor waited for it.
// Its Execute uses its own members, so it stops the thread in its own
// destructor, as a derived thread must: the base destructor runs only after
// those members are gone.
class PollingThread : public Thread {
 public:
  PollingThread(Event& started, std::atomic<bool>& executeEnded) : started_(started), executeEnded_(executeEnded) {}
  ~PollingThread() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override {
    started_.Set();
    while (!Terminated()) std::this_thread::sleep_for(milliseconds(1));
    executeEnded_ = true;
  }

 private:
  Event& started_;
  std::atomic<bool>& executeEnded_;
};

TEST(ThreadTest, DestroyingARunningThreadTerminatesAndJoinsIt) {
  Event started;
  std::atomic<bool> executeEnded{false};
  auto thread = std::make_unique<PollingThread>(started, executeEnded);
  thread->Start();
  ASSERT_TRUE(started.WaitFor(seconds(10)));
  thread.reset();  // without the join, std::thread's destructor would abort
  EXPECT_TRUE(executeEnded.load());

  // Destroying a thread that never started needs no join at all.
  auto never = std::make_unique<PollingThread>(started, executeEnded);
  never.reset();
}

// Records on which thread it was destroyed.
class SelfFreeingThread : public Thread {
 public:
  SelfFreeingThread(Event& release, Event& destroyed, std::atomic<pid_t>& destroyedOn, bool fail)
      : release_(release), destroyed_(destroyed), destroyedOn_(destroyedOn), fail_(fail) {}
  ~SelfFreeingThread() override {
    destroyedOn_ = CurrentThreadId();
    destroyed_.Set();
  }

 protected:
  void Execute() override {
    release_.Wait();
    if (fail_) throw std::runtime_error("task failed");
  }

 private:
  Event& release_;
  Event& destroyed_;
  std::atomic<pid_t>& destroyedOn_;
  bool fail_;
};

TEST(ThreadTest, DetachedThreadFreesItselfWhenItEnds) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "Execute throws" : "Execute returns");
    Event release;
    Event destroyed;
    std::atomic<pid_t> destroyedOn{0};
    std::weak_ptr<Thread> reference =
        Thread::StartDetached(std::make_unique<SelfFreeingThread>(release, destroyed, destroyedOn, fail));

    // While it runs, the weak reference reaches it and it is not freed.
    {
      const std::shared_ptr<Thread> running = reference.lock();
      ASSERT_NE(running, nullptr);
      EXPECT_FALSE(running->Suspended());
      EXPECT_FALSE(destroyed.IsSet());
    }

    release.Set();
    ASSERT_TRUE(destroyed.WaitFor(seconds(10)));
    EXPECT_TRUE(reference.expired());
    EXPECT_NE(destroyedOn.load(), 0);
    EXPECT_NE(destroyedOn.load(), CurrentThreadId()) << "freed by its own thread";
  }
}

TEST(ThreadTest, StartDetachedRefusesAStartedThread) {
  auto thread = std::make_shared<FunctionThread>([](FunctionThread&) {});
  thread->Start();
  EXPECT_THROW(Thread::StartDetached(thread), std::logic_error);
  EXPECT_THROW(Thread::StartDetached(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace platform

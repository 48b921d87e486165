#pragma once

#include <sys/types.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dispatch.h"
#include "platform/event.h"

namespace platform {

// Scheduling priority of a thread, realised as the thread's nice value.
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The nice value that stands for `priority`: 19, 10, 5, 0, -5, -10, -20.
int NiceValueOf(TThreadPriority priority);

// Kernel id of the calling thread (the id that `top -H` shows).
pid_t CurrentThreadId();

// A worker thread whose body is the virtual Execute().
//
// Life cycle: a Thread is always constructed suspended, because Execute() of a
// derived class must not run before that class is fully constructed; Start()
// lets it run. Terminate() only raises the Terminated() flag, which Execute()
// is expected to poll. An exception escaping Execute() ends the thread and is
// kept (FatalException()).
//
// Ownership, two forms:
//  - Owned by its creator (a unique_ptr or a member). The destructor raises
//    Terminated() and waits for the thread to end (pumping queued calls when it
//    runs on the main thread). That wait happens after the derived part is
//    already destroyed, so a derived class whose Execute() uses its own members
//    must call WaitFor() in its own destructor. Such a thread must not be
//    destroyed from its own Execute().
//  - Freed when it ends: StartDetached() hands the object to the thread itself,
//    which destroys it right after Execute() returns. Others reach it through
//    the weak reference returned; a reference locked from it keeps the object
//    alive only until it is released.
//
// Priority: SetPriority() may be called before Start() (the thread applies it to
// itself as its first step) or while it runs. Lowering always works; raising
// above the process's allowance is refused by the kernel and silently ignored,
// the thread then keeps its current nice value.
class Thread {
 public:
  Thread();
  virtual ~Thread();

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Lets a suspended thread run; does nothing for a thread already started.
  void Start();
  // True until Start() (or StartDetached()) was called.
  bool Suspended() const;

  void Terminate();
  bool Terminated() const;

  // Waits until Execute() has returned; returns at once for a thread never
  // started. On the main thread it keeps running queued calls while it waits, so
  // a thread inside Synchronize() can finish. A thread cannot wait for itself
  // (std::logic_error).
  void WaitFor();
  bool Finished() const;

  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority priority);

  // Kernel id of the thread; 0 until it has started running.
  pid_t ThreadId() const;

  // Text of the exception that escaped Execute(), empty when none did.
  std::string FatalException() const;
  // The exception itself (null when none escaped), for rethrowing elsewhere.
  std::exception_ptr FatalExceptionObject() const;

  // Runs `call` on the main thread and waits for it (RunOnMainThread).
  static void Synchronize(const MainThreadCall& call);

  // Starts `thread` (it must not have been started) and makes it free itself when
  // Execute() has returned. A unique_ptr converts to the parameter.
  static std::weak_ptr<Thread> StartDetached(std::shared_ptr<Thread> thread);

 protected:
  virtual void Execute() = 0;

 private:
  void LaunchLocked(std::shared_ptr<Thread> self);  // startMutex_ held
  void Run();
  void EnterRunning();
  void LeaveRunning();
  void KeepFatalException(std::exception_ptr error, std::string text);
  void WaitUntilFinished();

  mutable std::mutex startMutex_;  // guards started_ and thread_; any thread
  bool started_ = false;           // guarded by startMutex_
  std::thread thread_;             // guarded by startMutex_; joined by WaitFor or the destructor

  mutable std::mutex priorityMutex_;                    // guards the three fields below; any thread
  TThreadPriority priority_ = TThreadPriority::tpNormal;  // guarded by priorityMutex_
  pid_t threadId_ = 0;                                  // guarded by priorityMutex_; written by the thread itself
  bool running_ = false;  // guarded by priorityMutex_; while true threadId_ names a live thread

  mutable std::mutex fatalMutex_;  // guards the two fields below; written by the thread, read by any
  std::exception_ptr fatalException_;  // guarded by fatalMutex_
  std::string fatalMessage_;           // guarded by fatalMutex_

  std::atomic<bool> terminated_{false};  // set by any thread, polled by Execute()
  std::atomic<bool> finished_{false};    // set by the thread after Execute() returned
  Event finishedEvent_;                  // set together with finished_
};

}  // namespace platform

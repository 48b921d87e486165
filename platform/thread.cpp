#include "platform/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace platform {
namespace {

// Applies the nice value of `priority` to one thread. A raise beyond the
// process's allowance fails with EPERM/EACCES; the thread then keeps its current
// value, which is all the caller can ask for.
void ApplyPriority(pid_t threadId, TThreadPriority priority) {
  static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), NiceValueOf(priority)));
}

}  // namespace

int NiceValueOf(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -20;
  }
  return 0;
}

pid_t CurrentThreadId() {
  thread_local const pid_t id = gettid();
  return id;
}

Thread::Thread() = default;

Thread::~Thread() {
  Terminate();
  try {
    WaitUntilFinished();
  } catch (...) {
    // The host's message pump failed while we waited; the join below still
    // waits for the thread, just without serving queued calls.
  }
  std::lock_guard<std::mutex> lock(startMutex_);
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // destroyed by its own thread: nothing left to wait for
  } else {
    thread_.join();
  }
}

void Thread::Start() {
  std::lock_guard<std::mutex> lock(startMutex_);
  if (!started_) LaunchLocked(nullptr);
}

std::weak_ptr<Thread> Thread::StartDetached(std::shared_ptr<Thread> thread) {
  if (!thread) throw std::invalid_argument("StartDetached needs a thread");
  // `thread` (a parameter) is released only after `lock`: the lock lives inside
  // the object, which may be destroyed then if its thread has already ended.
  std::lock_guard<std::mutex> lock(thread->startMutex_);
  if (thread->started_) throw std::logic_error("Thread has already been started");
  thread->LaunchLocked(thread);
  return thread;
}

// With `self` set, the thread holds its own reference to this object and drops
// it as its very last step, after which nothing here is touched; whichever of
// it and StartDetached's reference goes last destroys the object.
void Thread::LaunchLocked(std::shared_ptr<Thread> self) {
  const bool detach = self != nullptr;
  thread_ = std::thread([this, owner = std::move(self)]() mutable {
    Run();
    owner.reset();
  });
  started_ = true;
  if (detach) thread_.detach();
}

bool Thread::Suspended() const {
  std::lock_guard<std::mutex> lock(startMutex_);
  return !started_;
}

void Thread::Run() {
  EnterRunning();
  try {
    Execute();
  } catch (const std::exception& error) {
    KeepFatalException(std::current_exception(), error.what());
  } catch (...) {
    KeepFatalException(std::current_exception(), "Unknown exception");
  }
  LeaveRunning();
  finished_.store(true, std::memory_order_release);
  finishedEvent_.Set();
}

void Thread::EnterRunning() {
  std::lock_guard<std::mutex> lock(priorityMutex_);
  threadId_ = CurrentThreadId();
  running_ = true;
  ApplyPriority(threadId_, priority_);
}

void Thread::LeaveRunning() {
  std::lock_guard<std::mutex> lock(priorityMutex_);
  running_ = false;  // the kernel may hand the id to another thread from now on
}

void Thread::KeepFatalException(std::exception_ptr error, std::string text) {
  std::lock_guard<std::mutex> lock(fatalMutex_);
  fatalException_ = std::move(error);
  fatalMessage_ = std::move(text);
}

void Thread::Terminate() { terminated_.store(true, std::memory_order_release); }

bool Thread::Terminated() const { return terminated_.load(std::memory_order_acquire); }

void Thread::WaitFor() {
  if (Suspended()) return;
  if (CurrentThreadId() == ThreadId()) throw std::logic_error("Thread cannot wait for itself");
  WaitUntilFinished();
  std::lock_guard<std::mutex> lock(startMutex_);
  if (thread_.joinable()) thread_.join();
}

void Thread::WaitUntilFinished() {
  if (Suspended()) return;
  if (CurrentThreadId() == ThreadId()) return;
  WaitPumping(finishedEvent_);
}

bool Thread::Finished() const { return finished_.load(std::memory_order_acquire); }

TThreadPriority Thread::Priority() const {
  std::lock_guard<std::mutex> lock(priorityMutex_);
  return priority_;
}

void Thread::SetPriority(TThreadPriority priority) {
  std::lock_guard<std::mutex> lock(priorityMutex_);
  priority_ = priority;
  if (running_) ApplyPriority(threadId_, priority_);
}

pid_t Thread::ThreadId() const {
  std::lock_guard<std::mutex> lock(priorityMutex_);
  return threadId_;
}

std::string Thread::FatalException() const {
  std::lock_guard<std::mutex> lock(fatalMutex_);
  return fatalMessage_;
}

std::exception_ptr Thread::FatalExceptionObject() const {
  std::lock_guard<std::mutex> lock(fatalMutex_);
  return fatalException_;
}

void Thread::Synchronize(const MainThreadCall& call) { RunOnMainThread(call); }

}  // namespace platform

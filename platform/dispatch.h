#pragma once

#include <functional>

namespace platform {

// Hand-over of calls from worker threads to the main thread.
//
// A worker that must touch main-thread state (a window, an event handler of
// the host) queues the call and waits until the main thread has run it. The
// main thread runs queued calls whenever it calls CheckSynchronize(), either
// from its message loop (woken by the installed wake-up hook) or from one of
// its own waits (WaitPumping, Thread::WaitFor).

using MainThreadCall = std::function<void()>;

// On the main thread: runs `call` at once. From any other thread: queues it,
// wakes the main thread through the installed wake-up hook, and blocks until the
// main thread has run it; an exception thrown by `call` is re-thrown in the caller.
// The caller holds no lock of the queue while it waits.
void RunOnMainThread(const MainThreadCall& call);

// On the main thread: runs the calls that were pending when it was entered, in
// the order they were queued; true when any ran. Calls queued while it runs are
// left for the next call, so a steady stream of workers cannot keep the main
// thread in here. Elsewhere: does nothing and returns false.
bool CheckSynchronize();

bool IsMainThread();

// Marks the calling thread as the main thread. Until it is called, the main
// thread is the process's initial thread.
void SetMainThread();

// The hook runs on the thread that queued a call, right after queueing. It may be
// installed from any thread, must return at once and must not call back into the
// queue (it only schedules a later CheckSynchronize() on the main thread).
// An empty function removes it.
void SetWakeMainThreadHook(std::function<void()> hook);

// The host's message pump (processing pending window messages), run by
// ProcessMessages(). An empty function removes it.
void SetProcessMessagesHook(std::function<void()> hook);

// On the main thread: runs the pump hook (if any) and then CheckSynchronize().
// Elsewhere it does nothing: other threads have no messages of the host to pump
// and cannot run the queued calls.
void ProcessMessages();

// While an object of this class lives, `onQueued` runs each time a call is
// queued for the main thread. Waits on the main thread use it to cut their
// current slice short, so a worker's call is served at once instead of at the
// end of the slice. `onQueued` runs on the queueing thread while the queue is
// locked: it must return at once and must not call into the queue.
class QueuedCallListener {
 public:
  explicit QueuedCallListener(std::function<void()> onQueued);
  ~QueuedCallListener();

  QueuedCallListener(const QueuedCallListener&) = delete;
  QueuedCallListener& operator=(const QueuedCallListener&) = delete;

 private:
  std::function<void()> onQueued_;  // set once by the constructor; read under the queue lock
};

}  // namespace platform

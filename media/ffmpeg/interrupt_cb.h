#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
}

namespace media {

// The question a waiting read or write asks its task: true means "give up".
// Entries are compared by this function's address, so a task must add and
// remove itself with the same function (a named function, not two separate
// lambdas).
using TInterruptProc = bool (*)(void* ASender);

struct TInterruptEntry {
  uint32_t ThreadID;
  TInterruptProc Interrupt;
  void* Sender;

  bool operator==(const TInterruptEntry&) const = default;
};

// Registry through which a read or write that waits inside the format library
// asks the task on the current thread whether it should give up. Tasks change
// it from their worker threads, the format library queries it from those
// threads; every operation holds the registry's lock, including the call of an
// entry's function in Interrupt, so that an entry cannot be removed while its
// function runs.
class TInterruptCB {
 public:
  TInterruptCB() = default;
  TInterruptCB(const TInterruptCB&) = delete;
  TInterruptCB& operator=(const TInterruptCB&) = delete;

  // Appends the entry unless an equal one (same thread, sender and function) exists.
  void Add(uint32_t AThreadID, void* ASender, TInterruptProc AInterrupt);
  // Removes the first entry equal in all three.
  void Remove(uint32_t AThreadID, void* ASender, TInterruptProc AInterrupt);
  // What the first entry of the thread answers when asked with its sender;
  // false when the thread has no entry.
  bool Interrupt(uint32_t AThreadID);
  void Clear();

  // Enters the registry's lock and returns the list; UnlockList leaves it.
  // Prefer TLockedList, which pairs the two.
  std::vector<TInterruptEntry>& LockList();
  void UnlockList();

  // Holds the registry's lock for its lifetime and gives access to the list.
  class TLockedList {
   public:
    explicit TLockedList(TInterruptCB& ARegistry) : registry_(ARegistry), list_(ARegistry.LockList()) {}
    ~TLockedList() { registry_.UnlockList(); }
    TLockedList(const TLockedList&) = delete;
    TLockedList& operator=(const TLockedList&) = delete;

    std::vector<TInterruptEntry>& List() const { return list_; }

   private:
    TInterruptCB& registry_;
    std::vector<TInterruptEntry>& list_;
  };

 private:
  // Recursive: a thread holding LockList may still call the other operations,
  // and an entry's function may query the registry.
  std::recursive_mutex lock_;
  std::vector<TInterruptEntry> entries_;  // guarded by lock_; any thread
};

// The process-wide registry, created when the program starts.
TInterruptCB& InterruptCBInstance();

// The callback of the format library's interrupt hook: 1 when the registry
// exists and Interrupt() is true for the calling thread, otherwise 0. Its
// argument is unused.
int InterruptCallback(void* AOpaque);

// The hook to give every format context the system opens
// (AVFormatContext::interrupt_callback, and the int_cb argument of avio_open2).
AVIOInterruptCB MakeInterruptCB();

}  // namespace media

#include "media/ffmpeg/interrupt_cb.h"

#include <algorithm>
#include <atomic>

#include "media/ffmpeg/thread_id.h"

namespace media {

void TInterruptCB::Add(uint32_t AThreadID, void* ASender, TInterruptProc AInterrupt) {
  const TInterruptEntry entry{AThreadID, AInterrupt, ASender};
  std::lock_guard guard(lock_);
  if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end()) entries_.push_back(entry);
}

void TInterruptCB::Remove(uint32_t AThreadID, void* ASender, TInterruptProc AInterrupt) {
  const TInterruptEntry entry{AThreadID, AInterrupt, ASender};
  std::lock_guard guard(lock_);
  const auto found = std::find(entries_.begin(), entries_.end(), entry);
  if (found != entries_.end()) entries_.erase(found);
}

bool TInterruptCB::Interrupt(uint32_t AThreadID) {
  std::lock_guard guard(lock_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [AThreadID](const TInterruptEntry& e) { return e.ThreadID == AThreadID; });
  return found != entries_.end() && found->Interrupt(found->Sender);
}

void TInterruptCB::Clear() {
  std::lock_guard guard(lock_);
  entries_.clear();
}

std::vector<TInterruptEntry>& TInterruptCB::LockList() {
  lock_.lock();
  return entries_;
}

void TInterruptCB::UnlockList() { lock_.unlock(); }

namespace {

// Set while the process-wide registry lives. A plain atomic pointer is
// constant-initialised and never destroyed, so the callback can still test it
// after the registry is gone at program end.
std::atomic<TInterruptCB*> liveRegistry{nullptr};

struct TRegistryHolder {
  TInterruptCB Registry;
  TRegistryHolder() { liveRegistry.store(&Registry); }
  ~TRegistryHolder() { liveRegistry.store(nullptr); }
};

TRegistryHolder& Holder() {
  static TRegistryHolder holder;
  return holder;
}

// Creates the registry while the program starts, before any thread can ask.
[[maybe_unused]] const bool registryCreatedAtStart = (Holder(), true);

}  // namespace

TInterruptCB& InterruptCBInstance() { return Holder().Registry; }

int InterruptCallback(void* /*AOpaque*/) {
  TInterruptCB* registry = liveRegistry.load();
  return registry && registry->Interrupt(CurrentThreadID()) ? 1 : 0;
}

AVIOInterruptCB MakeInterruptCB() { return AVIOInterruptCB{&InterruptCallback, nullptr}; }

}  // namespace media

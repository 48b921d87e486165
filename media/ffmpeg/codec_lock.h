#pragma once

#include <memory>

namespace media {

// Operations of the codec lock manager.
enum TCodecLockOp : int { clCreate = 0, clObtain = 1, clRelease = 2, clDestroy = 3 };

// One codec mutex. It belongs to the thread that obtained it, which may obtain
// it again; each obtain needs a release.
class TCodecMutex;

// Where a user of the lock manager keeps its codec mutex (empty when none).
using TCodecMutexSlot = std::shared_ptr<TCodecMutex>;

// The codec lock manager: serialises the opening and closing of codecs across
// all tasks with one shared mutex. Returns 0 on success and -1 on failure;
// failures are logged (llError), each step at llDebug, and a create that finds
// the shared mutex still alive drops it with a warning:
//   clCreate   fills an empty slot with a new mutex, which becomes the shared one
//   clObtain   waits without time limit for the slot's mutex; the main thread
//              keeps running the calls that workers hand to it while it waits
//   clRelease  releases the slot's mutex, which the caller must own
//   clDestroy  empties the slot and forgets the shared mutex (0 also when empty)
// While the program is ending (SetCodecLockEnding), every call returns 0 at once.
int CodecLockManager(TCodecMutexSlot& AMutex, int AOp);

void SetCodecLockEnding(bool AEnding);

// Registration of the lock manager with the codec side, done when the codec
// library is loaded: creates the registered codec mutex (destroying the one of
// an earlier registration first). Unregistering destroys it. Main thread.
void RegisterCodecLockManager();
void UnregisterCodecLockManager();

// Holds the registered codec mutex for its lifetime; the engine opens and closes
// codecs under it. Without a registered lock manager it holds nothing and
// counts as obtained. When obtaining fails, Obtained() is false and the codec
// operation must fail.
class TCodecLock {
 public:
  TCodecLock();
  ~TCodecLock();

  TCodecLock(const TCodecLock&) = delete;
  TCodecLock& operator=(const TCodecLock&) = delete;

  bool Obtained() const noexcept { return obtained_; }

 private:
  TCodecMutexSlot mutex_;    // the registered mutex when this lock was taken; owning thread only
  bool registered_ = false;  // owning thread only
  bool obtained_ = false;    // owning thread only
};

}  // namespace media

#include "media/ffmpeg/codec_lock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "media/log/ff_logger.h"
#include "platform/dispatch.h"
#include "platform/format.h"

namespace media {

class TCodecMutex {
 public:
  explicit TCodecMutex(int AHandle) : handle_(AHandle) {}

  int Handle() const { return handle_; }

  // Empty on success, otherwise the reason of the failure.
  std::string Obtain() {
    const std::thread::id me = std::this_thread::get_id();
    try {
      std::unique_lock lock(state_);
      if (owner_ != me) {
        if (platform::IsMainThread()) {
          WaitServingWorkers(lock);
        } else {
          released_.wait(lock, [this] { return depth_ == 0; });
        }
        owner_ = me;
      }
      ++depth_;
    } catch (const std::system_error& error) {
      return error.what();
    }
    return {};
  }

  std::string Release() {
    std::lock_guard lock(state_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return std::strerror(EPERM);
    if (--depth_ == 0) {
      owner_ = std::thread::id();
      released_.notify_one();
    }
    return {};
  }

 private:
  // A worker holding the mutex may be waiting for the main thread (it logs,
  // for instance), so the main thread serves those calls while it waits.
  void WaitServingWorkers(std::unique_lock<std::mutex>& lock) {
    while (!released_.wait_for(lock, std::chrono::milliseconds(10), [this] { return depth_ == 0; })) {
      lock.unlock();
      platform::CheckSynchronize();
      lock.lock();
    }
  }

  const int handle_;
  std::mutex state_;                   // guards owner_ and depth_
  std::condition_variable released_;   // notified under state_ when depth_ drops to 0
  std::thread::id owner_;              // guarded by state_; the thread holding the mutex
  int depth_ = 0;                      // guarded by state_; how often the owner obtained it
};

namespace {

std::atomic<bool> ending{false};  // set once the program is ending; any thread
std::atomic<int> nextHandle{1};   // numbers the mutexes in the messages

// Guards the shared mutex and the registration.
std::recursive_mutex stateLock;
TCodecMutexSlot sharedMutex;     // guarded by stateLock; the mutex shared by all users
bool registered = false;         // guarded by stateLock; changed on the main thread
TCodecMutexSlot registeredSlot;  // guarded by stateLock; the slot of the registered manager

// What an operation did: its result and the messages to log once no lock is held.
struct TLockOutcome {
  int Result = 0;
  std::vector<std::pair<TLogLevel, std::string>> Messages;

  void Note(TLogLevel level, std::string message) { Messages.emplace_back(level, std::move(message)); }
  void Fail(std::string message) {
    Note(llError, std::move(message));
    Result = -1;
  }
};

// A diagnostic must not break the locking, so a failing log handler is ignored.
void LogOutcome(const TLockOutcome& outcome) {
  for (const auto& [level, message] : outcome.Messages) {
    try {
      FFLoggerInstance().Log(nullptr, level, message);
    } catch (...) {
    }
  }
}

// stateLock held.
TLockOutcome Create(TCodecMutexSlot& slot) {
  TLockOutcome outcome;
  if (slot) {
    outcome.Fail(platform::Format("error, codec mutex [%d] already exist.", slot->Handle()));
    return outcome;
  }
  if (sharedMutex) {
    outcome.Note(llWarning, platform::Format("warning, local codec mutex [%d] not destroyed.", sharedMutex->Handle()));
    sharedMutex.reset();  // its other holders keep it alive until they let go
  }
  try {
    sharedMutex = std::make_shared<TCodecMutex>(nextHandle++);
  } catch (const std::exception& error) {
    outcome.Fail(platform::Format("error, failed to create codec mutex: %s.", error.what()));
    return outcome;
  }
  slot = sharedMutex;
  outcome.Note(llDebug, platform::Format("create codec mutex [%d].", slot->Handle()));
  return outcome;
}

// stateLock held.
TLockOutcome Destroy(TCodecMutexSlot& slot) {
  TLockOutcome outcome;
  if (!slot) return outcome;
  outcome.Note(llDebug, platform::Format("destory codec mutex [%d].", slot->Handle()));
  slot.reset();
  sharedMutex.reset();
  return outcome;
}

TLockOutcome Obtain(const TCodecMutexSlot& slot) {
  TLockOutcome outcome;
  if (!slot) {
    outcome.Fail("error, codec mutex not available.");
  } else if (const std::string failure = slot->Obtain(); !failure.empty()) {
    outcome.Fail(platform::Format("error, could not wait on codec mutex [%d]: %s.", slot->Handle(), failure));
  } else {
    outcome.Note(llDebug, platform::Format("obtain codec mutex [%d].", slot->Handle()));
  }
  return outcome;
}

TLockOutcome Release(const TCodecMutexSlot& slot) {
  TLockOutcome outcome;
  if (!slot) {
    outcome.Fail("error, codec mutex not available.");
  } else if (const std::string failure = slot->Release(); !failure.empty()) {
    outcome.Fail(platform::Format("error, could not release codec mutex [%d]: %s.", slot->Handle(), failure));
  } else {
    outcome.Note(llDebug, platform::Format("release codec mutex [%d].", slot->Handle()));
  }
  return outcome;
}

TLockOutcome Dispatch(TCodecMutexSlot& slot, int op) {
  switch (op) {
    case clCreate: {
      std::lock_guard guard(stateLock);
      return Create(slot);
    }
    case clObtain:
      return Obtain(slot);
    case clRelease:
      return Release(slot);
    case clDestroy: {
      std::lock_guard guard(stateLock);
      return Destroy(slot);
    }
    default: {
      TLockOutcome outcome;
      outcome.Fail(platform::Format("error, invalid codec mutex operation %d.", op));
      return outcome;
    }
  }
}

}  // namespace

int CodecLockManager(TCodecMutexSlot& AMutex, int AOp) {
  if (ending.load()) return 0;
  const TLockOutcome outcome = Dispatch(AMutex, AOp);
  LogOutcome(outcome);
  return outcome.Result;
}

void SetCodecLockEnding(bool AEnding) { ending.store(AEnding); }

void RegisterCodecLockManager() {
  if (ending.load()) return;
  TLockOutcome destroyed;
  TLockOutcome created;
  {
    std::lock_guard guard(stateLock);
    if (registered) destroyed = Destroy(registeredSlot);
    registered = true;
    created = Create(registeredSlot);
  }
  LogOutcome(destroyed);
  LogOutcome(created);
}

void UnregisterCodecLockManager() {
  if (ending.load()) return;
  TLockOutcome destroyed;
  {
    std::lock_guard guard(stateLock);
    if (!registered) return;
    registered = false;
    destroyed = Destroy(registeredSlot);
  }
  LogOutcome(destroyed);
}

TCodecLock::TCodecLock() {
  {
    std::lock_guard guard(stateLock);
    registered_ = registered;
    mutex_ = registeredSlot;
  }
  obtained_ = !registered_ || CodecLockManager(mutex_, clObtain) == 0;
}

TCodecLock::~TCodecLock() {
  if (registered_ && obtained_) CodecLockManager(mutex_, clRelease);
}

}  // namespace media

#pragma once

// Ends the test program when a test does not finish in time: a dead-lock or
// a read that never returns would otherwise hang it, and CTest's own time
// limit names no test.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace platform::testing {

class TWatchdog {
 public:
  // AWhat names what is watched in the message ("the test" by default).
  explicit TWatchdog(int ASeconds, std::string AWhat = "the test")
      : what_(std::move(AWhat)), thread_([this, ASeconds] {
          std::unique_lock lock(lock_);
          if (!done_.wait_for(lock, std::chrono::seconds(ASeconds), [this] { return finished_; })) {
            std::fprintf(stderr, "hang: %s did not finish within %d s\n", what_.c_str(), ASeconds);
            std::_Exit(1);
          }
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard guard(lock_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

 private:
  std::string what_;
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;  // guarded by lock_
  std::thread thread_;     // made last: it reads the fields above
};

}  // namespace platform::testing

#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace media {

// The part of a thread's library output that has not yet reached a line end.
struct TLogItem {
  uint32_t ThreadID = 0;
  std::string LogMsg;
};

// Turns the media libraries' message fragments into whole lines: one pending
// item per thread, and the collapsing of repeated messages, whose state (the
// previous message and the repeat counter) is shared by all threads, so that
// identical messages from two threads in a row also count as repeats.
// Not thread-safe: the caller holds the log lock around every call.
class TLogList {
 public:
  // The pending item of a thread, created the first time the thread logs and
  // kept until Clear().
  TLogItem& ItemOf(uint32_t AThreadID);

  // Takes one formatted library message of AItem's thread and returns the
  // lines it completes, in delivery order: possibly the notice of the
  // repeats it ends, then each line the message completes (without its line
  // feed). A message that ends with a line feed and equals the previous
  // message is only counted.
  std::vector<std::string> Accept(TLogItem& AItem, const std::string& AText);

  // Discards the pending items and the repeat state.
  void Clear();

 private:
  std::unordered_map<uint32_t, TLogItem> items_;
  std::string previous_;  // the previous library message
  int repeatCount_ = 0;   // how many times previous_ came again in a row
};

}  // namespace media

/*
 * Splits each thread's library fragments into whole lines and collapses consecutive identical
 * messages, with one repeat state shared by all threads; callers fetch the thread's item with
 * ItemOf before Accept.
 */
#include "media/log/log_list.h"

#include "platform/format.h"

namespace media {

TLogItem& TLogList::ItemOf(uint32_t AThreadID) {
  TLogItem& item = items_[AThreadID];
  item.ThreadID = AThreadID;
  return item;
}

std::vector<std::string> TLogList::Accept(TLogItem& AItem, const std::string& AText) {
  std::vector<std::string> lines;
  // Only a message that ends in a line feed counts as a repeat; fragments always pass.
  if (!AText.empty() && AText.back() == '\n' && AText == previous_) {
    ++repeatCount_;
    return lines;
  }
  // A single repeat is dropped without notice.
  if (repeatCount_ > 1) lines.push_back(platform::Format("    Last message repeated %d times", repeatCount_));
  repeatCount_ = 0;
  previous_ = AText;

  AItem.LogMsg += AText;
  std::string::size_type start = 0;
  for (auto feed = AItem.LogMsg.find('\n'); feed != std::string::npos; feed = AItem.LogMsg.find('\n', start)) {
    lines.push_back(AItem.LogMsg.substr(start, feed - start));
    start = feed + 1;
  }
  // Only the unterminated tail stays pending for the thread's next fragment.
  AItem.LogMsg.erase(0, start);
  return lines;
}

void TLogList::Clear() {
  items_.clear();
  previous_.clear();
  repeatCount_ = 0;
}

}  // namespace media

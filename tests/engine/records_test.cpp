// The open-codec lists of the engine records and their process-wide lock.

#include "engine/records.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace engine {
namespace {

using namespace std::chrono_literals;

// Add puts each new item at the head, so Items lists them newest first. Remove takes out only the
// given pointer and keeps the rest in order; removing a pointer that is not listed leaves the list
// as it was.
TEST(CodecListTest, NewItemsGoToTheHeadAndRemovalKeepsTheOrder) {
  TAVOutputStream a, b, c;
  TEncoderList list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  EXPECT_EQ(list.Items(), (std::vector<TAVOutputStream*>{&c, &b, &a}));
  list.Remove(&b);
  EXPECT_EQ(list.Items(), (std::vector<TAVOutputStream*>{&c, &a}));
  list.Remove(&b);  // not listed: nothing changes
  EXPECT_EQ(list.Items(), (std::vector<TAVOutputStream*>{&c, &a}));
}

TEST(CodecListTest, CloseAllHandsOverEveryItemHeadFirstAndEmptiesTheList) {
  TAVInputStream a, b;
  a.file_index = 1;
  b.file_index = 2;
  TDecoderList list;
  list.Add(&a);
  list.Add(&b);
  std::vector<int> closed;
  // CloseAll hands each item to the callback starting at the head. Since b was added last, its
  // file_index 2 is passed before a's 1, and the list is empty afterwards.
  list.CloseAll([&closed](TAVInputStream& stream) { closed.push_back(stream.file_index); });
  EXPECT_EQ(closed, (std::vector<int>{2, 1}));
  EXPECT_TRUE(list.Items().empty());
  // On an empty list CloseAll calls nothing, so closed still holds two entries.
  list.CloseAll([&closed](TAVInputStream&) { closed.push_back(0); });
  EXPECT_EQ(closed.size(), 2u);
}

TEST(CodecListTest, ListsOfDifferentEnginesWaitForTheSameLock) {
  TAVOutputStream stream;
  TEncoderList otherEnginesList;
  std::atomic<bool> added{false};
  std::thread worker;
  {
    // Holding CodecListLock here stands in for another engine. Add on an unrelated list has to
    // wait for the same lock, so after 100 ms the worker has not set added. It finishes only after
    // the guard's scope ends, before join.
    std::lock_guard held(CodecListLock());  // as while one engine closes its codecs
    worker = std::thread([&] {
      otherEnginesList.Add(&stream);
      added = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(added) << "a list changed while another engine held the codec-list lock";
  }
  worker.join();
  EXPECT_TRUE(added);
  EXPECT_EQ(otherEnginesList.Items(), std::vector<TAVOutputStream*>{&stream});
}

}  // namespace
}  // namespace engine

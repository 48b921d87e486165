/*
 * Tests TInterruptCB, a registry of entries made of a thread id, a sender and a function, and the
 * library hook that asks it whether the calling thread's work should stop. FakeTask counts how
 * often it is asked and answers with its stop flag. The tests check that only the first entry of a
 * thread answers and that entries are unique per triple. They also check that Remove waits while
 * an entry is being asked, and that a format context given the hook gives up opening a file.
 */
#include "media/ffmpeg/interrupt_cb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/thread_id.h"
#include "media/loader/ff_loader.h"
#include "platform/event.h"

namespace media {
namespace {

using namespace std::chrono_literals;

// A task as the registry sees it: a stop flag, and a record of the questions.
struct FakeTask {
  std::atomic<bool> stop{false};
  std::atomic<int> asked{0};
};

bool AskTask(void* sender) {
  auto* task = static_cast<FakeTask*>(sender);
  ++task->asked;
  return task->stop.load();
}

bool AlwaysStop(void*) { return true; }

// Counts the entries through a temporary TLockedList, the type that gives access to List().
size_t EntryCount(TInterruptCB& registry) { return TInterruptCB::TLockedList(registry).List().size(); }

TEST(InterruptCBTest, AnswersForTheFirstEntryOfTheThreadOnly) {
  TInterruptCB registry;
  FakeTask first;
  FakeTask second;
  EXPECT_FALSE(registry.Interrupt(7));  // no entry at all

  registry.Add(7, &first, AskTask);
  registry.Add(7, &second, AlwaysStop);
  // The first entry for thread 7 decides, so its false hides the second entry's true.
  EXPECT_FALSE(registry.Interrupt(7));
  EXPECT_EQ(first.asked, 1);  // asked with its own sender
  first.stop = true;
  EXPECT_TRUE(registry.Interrupt(7));
  EXPECT_FALSE(registry.Interrupt(8));  // another thread has no entry
  EXPECT_EQ(first.asked, 2);

  registry.Remove(7, &first, AskTask);
  EXPECT_TRUE(registry.Interrupt(7));  // the second entry answers now
}

TEST(InterruptCBTest, AddKeepsOneEntryPerTripleAndRemoveTakesOnlyAnEqualOne) {
  TInterruptCB registry;
  FakeTask task;
  FakeTask other;
  registry.Add(1, &task, AskTask);
  registry.Add(1, &task, AskTask);
  EXPECT_EQ(EntryCount(registry), 1u);

  // Each field tells entries apart.
  registry.Add(2, &task, AskTask);
  registry.Add(1, &other, AskTask);
  registry.Add(1, &task, AlwaysStop);
  EXPECT_EQ(EntryCount(registry), 4u);

  registry.Remove(1, &task, AlwaysStop);
  // Thread 3 has no such entry, so the count stays 3.
  registry.Remove(3, &task, AskTask);  // not there: nothing happens
  EXPECT_EQ(EntryCount(registry), 3u);
  {
    TInterruptCB::TLockedList locked(registry);
    // The aggregate order here is thread, function, sender, which differs from Add's thread,
    // sender, function.
    const TInterruptEntry removed{1, AlwaysStop, &task};
    for (const TInterruptEntry& entry : locked.List()) EXPECT_FALSE(entry == removed);
  }

  registry.Clear();
  EXPECT_EQ(EntryCount(registry), 0u);
  EXPECT_FALSE(registry.Interrupt(1));
}

// While an entry's function runs, nobody can remove the entry.
TEST(InterruptCBTest, RemoveWaitsWhileTheEntryIsBeingAsked) {
  TInterruptCB registry;
  // Static so that slowAnswer can use the events without captures, and so stays convertible to a
  // plain function for Add.
  static platform::Event entered;
  static platform::Event release;
  entered.Reset();
  release.Reset();
  auto slowAnswer = [](void*) {
    entered.Set();
    release.Wait();
    return true;
  };
  registry.Add(5, nullptr, slowAnswer);

  std::thread asker([&] { EXPECT_TRUE(registry.Interrupt(5)); });
  ASSERT_TRUE(entered.WaitFor(10s));
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    registry.Remove(5, nullptr, slowAnswer);
    removed = true;
  });
  // The 100 ms give the remover time to run. removed still being false shows Remove is blocked
  // while slowAnswer runs.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(removed.load());
  release.Set();
  asker.join();
  remover.join();
  EXPECT_TRUE(removed.load());
  EXPECT_EQ(EntryCount(registry), 0u);
}

TEST(InterruptCBTest, LibraryCallbackAsksForTheCallingThread) {
  FakeTask task;
  TInterruptCB& registry = InterruptCBInstance();
  const AVIOInterruptCB hook = MakeInterruptCB();
  ASSERT_EQ(hook.callback, &InterruptCallback);
  registry.Add(CurrentThreadID(), &task, AskTask);

  // The hook returns 0 while the task says go on, and 1 once its stop flag is set.
  EXPECT_EQ(hook.callback(hook.opaque), 0);
  task.stop = true;
  EXPECT_EQ(hook.callback(hook.opaque), 1);
  int fromOtherThread = -1;
  // A new thread has another id and no entry, so the hook returns 0.
  std::thread([&] { fromOtherThread = hook.callback(hook.opaque); }).join();
  EXPECT_EQ(fromOtherThread, 0);

  registry.Remove(CurrentThreadID(), &task, AskTask);
  EXPECT_EQ(hook.callback(hook.opaque), 0);
}

// The hook given to a format context makes a read that the task wants to give
// up end with AVERROR_EXIT.
TEST(InterruptCBTest, FormatContextWithTheHookGivesUpWhenAsked) {
  TFFLoader& loader = FFLoaderInstance();
  ASSERT_TRUE(loader.Load(DecoderLibraries)) << loader.LastErrMsg();
  const std::string clip = std::string(VASK_FIXTURES_DIR) + "/clip.mp4";
  FakeTask task;
  InterruptCBInstance().Add(CurrentThreadID(), &task, AskTask);

  for (const bool stop : {false, true}) {
    task.stop = stop;
    AVFormatContext* context = ff::avformat.avformat_alloc_context();
    ASSERT_NE(context, nullptr);
    context->interrupt_callback = MakeInterruptCB();
    // With stop set, the open fails at the hook's first check. Only the successful open leaves a
    // context to close.
    const int result = ff::avformat.avformat_open_input(&context, clip.c_str(), nullptr, nullptr);
    if (stop) {
      EXPECT_EQ(result, AVERROR_EXIT);  // the context is freed on failure
    } else {
      EXPECT_EQ(result, 0);
      ff::avformat.avformat_close_input(&context);
    }
  }
  // The registry is the process-wide instance, so the entry is removed before the libraries are
  // unloaded.
  InterruptCBInstance().Remove(CurrentThreadID(), &task, AskTask);
  loader.Unload(DecoderLibraries);
}

}  // namespace
}  // namespace media

// The encoder component running real conversions of the fixtures, with the
// test thread as the main thread: the order of the events, thread counts,
// stopping, pausing, the guards and the capacity.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "encoder/ff_encoder.h"
#include "platform/exceptions.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;
using testing::WaitUntil;

// What the events of a run delivered, in order: "P<task>" for progress,
// "T<task>" for termination.
struct TRecorder {
  // Guards events and terminations, which the handlers may fill from worker threads while the test
  // thread reads them.
  std::mutex lock;
  std::vector<std::string> events;
  std::vector<TTerminateInfo> terminations;
  // Counts the notes taken off the main thread; it is atomic so that Note can count before it
  // takes the lock.
  std::atomic<int> offMainThread{0};
  // Set by the termination with task index -1, the run's final event, which the tests wait for
  // through WaitUntil.
  std::atomic<bool> finalSeen{false};

  // Replaces both handlers of the encoder; a test that needs its own OnProgress assigns it after
  // Attach and calls Note itself, so the order of the events stays complete.
  void Attach(TCustomEncoder& AEncoder) {
    AEncoder.OnProgress = [this](TCustomEncoder*, PProgressInfo AInfo) {
      Note("P" + std::to_string(AInfo->TaskIndex));
    };
    AEncoder.OnTerminate = [this](TCustomEncoder*, const TTerminateInfo& AInfo) {
      // Note takes the lock and releases it before the guard below is built, so the two never nest
      // on the non-recursive mutex.
      Note("T" + std::to_string(AInfo.TaskIndex));
      std::lock_guard guard(lock);
      terminations.push_back(AInfo);
      if (AInfo.TaskIndex == -1) finalSeen = true;
    };
  }
  void Note(const std::string& AEvent) {
    if (!platform::IsMainThread()) ++offMainThread;
    std::lock_guard guard(lock);
    events.push_back(AEvent);
  }
  // Gives the position of the first matching event, or npos if it never came: IndexOf("P0")
  // leaving npos means task 0 has started converting.
  size_t IndexOf(const std::string& AEvent) {
    std::lock_guard guard(lock);
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i] == AEvent) return i;
    }
    return std::string::npos;
  }
  // Gives the first termination of ATask; with none recorded it adds a non-fatal failure and
  // returns a default info, so the calling test goes on checking.
  TTerminateInfo TerminationOf(int ATask) {
    std::lock_guard guard(lock);
    for (const TTerminateInfo& info : terminations) {
      if (info.TaskIndex == ATask) return info;
    }
    ADD_FAILURE() << "no termination of task " << ATask;
    return {};
  }
};

class EncoderRunTest : public EncoderTest {
 protected:
  // A task converting clip.mp4 (2 s) to MPEG-4 video and MP2 sound.
  int AddShortTask(TCustomEncoder& AEncoder, int ANumber) {
    const int index = AEncoder.AddTask(Fixture("clip.mp4"));
    EXPECT_GE(index, 0) << AEncoder.LastErrMsg();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "mp2";
    // The name follows ANumber: number 2 writes short2.mkv, which the first test probes.
    EXPECT_TRUE(AEncoder.SetOutputFile(index, Out("short" + std::to_string(ANumber) + ".mkv"), &options))
        << AEncoder.LastErrMsg();
    return index;
  }
  // A task that runs for seconds: a minute of generated pictures.
  int AddLongTask(TCustomEncoder& AEncoder, int ANumber) {
    TInputOptions input;
    input.ForceFormat = "lavfi";
    // With the lavfi format the name is a filter description: 60 s at 25 pictures a second is 1500
    // pictures, so the task is still running when a test stops or pauses it.
    const int index = AEncoder.AddTask("testsrc2=size=320x240:rate=25:duration=60", &input);
    EXPECT_GE(index, 0) << AEncoder.LastErrMsg();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    EXPECT_TRUE(AEncoder.SetOutputFile(index, Out("long" + std::to_string(ANumber) + ".mkv"), &options))
        << AEncoder.LastErrMsg();
    return index;
  }

  TRecorder recorder_;
};

TEST_F(EncoderRunTest, OneThreadStartsEachTaskAfterThePreviousOneEnded) {
  TCustomEncoder encoder;
  recorder_.Attach(encoder);
  // A task reports progress only once it runs: by then every task before it
  // has ended.
  std::atomic<int> earlyStarts{0};
  // This handler replaces the recorder's: when task 2 reports, tasks 0 and 1 must already be
  // terminated, or earlyStarts grows.
  encoder.OnProgress = [&](TCustomEncoder* ASender, PProgressInfo AInfo) {
    for (int i = 0; i < AInfo->TaskIndex; ++i) earlyStarts += ASender->Task(i).Terminated() ? 0 : 1;
    recorder_.Note("P" + std::to_string(AInfo->TaskIndex));
  };
  for (int i = 0; i < 3; ++i) AddShortTask(encoder, i);
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.finalSeen.load(); }));
  EXPECT_TRUE(encoder.Terminated());
  for (int i = 0; i < 3; ++i) EXPECT_NE(recorder_.IndexOf("P" + std::to_string(i)), std::string::npos);
  EXPECT_EQ(earlyStarts.load(), 0);
  // The final event, task -1, comes after every task's termination.
  EXPECT_EQ(recorder_.events.back(), "T-1");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(recorder_.TerminationOf(i).Finished);
  // By default events are delivered on the main thread, which here is the test thread.
  EXPECT_EQ(recorder_.offMainThread.load(), 0);
  EXPECT_EQ(testing::ProbeStreams(Out("short2.mkv")), "video:mpeg4 audio:mp2");
}

TEST_F(EncoderRunTest, TwoThreadsRunAtMostTwoTasksAtOnce) {
  TCustomEncoder encoder;
  recorder_.Attach(encoder);
  std::atomic<int> mostAtOnce{0};
  encoder.OnProgress = [&](TCustomEncoder* ASender, PProgressInfo AInfo) {
    int running = 0;
    // Samples how many tasks are converting at each progress event; the largest sample must not
    // exceed the thread count.
    for (int i = 0; i < ASender->TasksCount(); ++i) running += ASender->Task(i).Converting() ? 1 : 0;
    mostAtOnce = std::max(mostAtOnce.load(), running);
    recorder_.Note("P" + std::to_string(AInfo->TaskIndex));
  };
  for (int i = 0; i < 5; ++i) AddShortTask(encoder, i);
  encoder.Start(2);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.finalSeen.load(); }));
  EXPECT_LE(mostAtOnce.load(), 2);
  // Five task terminations plus the final one.
  EXPECT_EQ(recorder_.terminations.size(), 6u);
  EXPECT_EQ(recorder_.events.back(), "T-1");
}

TEST_F(EncoderRunTest, NoThreadRunsEveryTaskInsideStart) {
  TCustomEncoder encoder;
  recorder_.Attach(encoder);
  for (int i = 0; i < 5; ++i) AddShortTask(encoder, i);
  // With no thread, Start runs the tasks on the calling thread and returns only when all have
  // ended, so nothing needs waiting for.
  encoder.Start(0);
  EXPECT_TRUE(encoder.Terminated());
  ASSERT_EQ(recorder_.terminations.size(), 6u);
  // Without threads the terminations come in task order, 0 to 4.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(recorder_.terminations[static_cast<size_t>(i)].TaskIndex, i);
  EXPECT_EQ(recorder_.terminations.back().TaskIndex, -1);
  EXPECT_EQ(recorder_.offMainThread.load(), 0);
}

TEST_F(EncoderRunTest, StopEndsTheRunningTaskAndFinishesThePendingOnes) {
  TCustomEncoder encoder;
  recorder_.Attach(encoder);
  for (int i = 0; i < 3; ++i) AddLongTask(encoder, i);
  encoder.Start(1);
  // Waits for task 0's progress, so that Stop meets a running task.
  ASSERT_TRUE(WaitUntil([&] { return recorder_.IndexOf("P0") != std::string::npos; }));
  encoder.Stop(true);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.finalSeen.load(); }));
  EXPECT_FALSE(recorder_.TerminationOf(0).Finished);
  // Tasks 1 and 2 never ran: they end unfinished, without an exception and without any progress
  // event.
  for (int i = 1; i < 3; ++i) {
    const TTerminateInfo info = recorder_.TerminationOf(i);
    EXPECT_FALSE(info.Finished);
    EXPECT_FALSE(info.Exception) << info.ExceptionMsg;
    EXPECT_EQ(recorder_.IndexOf("P" + std::to_string(i)), std::string::npos) << "task " << i << " ran";
  }
  EXPECT_EQ(recorder_.events.back(), "T-1");
  EXPECT_TRUE(encoder.Terminated());
}

TEST_F(EncoderRunTest, PauseThenStopDoesNotHang) {
  TCustomEncoder encoder;
  recorder_.Attach(encoder);
  AddLongTask(encoder, 0);
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.IndexOf("P0") != std::string::npos; }));
  encoder.Pause();
  EXPECT_TRUE(encoder.Paused());
  // Lets the pause take hold, so that Stop is called on a paused task and must still reach the
  // final event.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  encoder.Stop(true);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.finalSeen.load(); }, 20));
  EXPECT_FALSE(recorder_.TerminationOf(0).Finished);
}

TEST_F(EncoderRunTest, ATaskWithoutOutputEndsWithItsMessage) {
  TCustomEncoder encoder;
  recorder_.Attach(encoder);
  // Task 0 has an input but no output, so it fails once it is started.
  ASSERT_EQ(encoder.AddTask(Fixture("clip.mp4")), 0);
  AddShortTask(encoder, 1);
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.finalSeen.load(); }));
  const TTerminateInfo failed = recorder_.TerminationOf(0);
  EXPECT_TRUE(failed.Exception);
  EXPECT_FALSE(failed.Finished);
  EXPECT_EQ(failed.ExceptionMsg, "At least one output file must be specified");
  EXPECT_TRUE(recorder_.TerminationOf(1).Finished);  // the failure stops nothing else
}

TEST_F(EncoderRunTest, EventsStayOnTheWorkersWhenAsked) {
  TCustomEncoder encoder;
  // With delivery on the main thread turned off, every event arrives on a worker, so the count off
  // the main thread equals the number of events.
  encoder.SetTriggerEventInMainThread(false);
  recorder_.Attach(encoder);
  AddShortTask(encoder, 0);
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.finalSeen.load(); }));
  // Holds the lock while reading the events, which a late handler could still touch.
  std::lock_guard guard(recorder_.lock);
  EXPECT_EQ(recorder_.offMainThread.load(), static_cast<int>(recorder_.events.size()));
}

TEST_F(EncoderRunTest, WithoutHandlersTheRunStillEnds) {
  TCustomEncoder encoder;
  for (int i = 0; i < 3; ++i) AddShortTask(encoder, i);
  encoder.Start(2);
  // Without handlers there is no final event to watch, so the test polls Terminated.
  ASSERT_TRUE(WaitUntil([&] { return encoder.Terminated(); }));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(encoder.Task(i).Finished());
}

TEST_F(EncoderRunTest, GuardsHoldFromStartUntilClearTasks) {
  TCustomEncoder encoder;
  recorder_.Attach(encoder);
  AddLongTask(encoder, 0);
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.IndexOf("P0") != std::string::npos; }));
  // Gives the text of a platform::Exception, or "no exception" if the call returned; any other
  // exception passes through.
  const auto message = [](const std::function<void()>& ACall) {
    try {
      ACall();
    } catch (const platform::Exception& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message([&] { encoder.ClearTasks(); }), "Cannot ClearTasks while working.");
  encoder.Stop(true);
  ASSERT_TRUE(WaitUntil([&] { return recorder_.finalSeen.load(); }));
  // The guards outlast the run: after the final event every editing call and Start still throw
  // until ClearTasks.
  EXPECT_EQ(message([&] { encoder.AddTask(Fixture("clip.mp4")); }), "Cannot AddTask while working.");
  EXPECT_EQ(message([&] { encoder.AddInputFile(0, Fixture("clip.mp4")); }), "Cannot AddInputFile while working.");
  EXPECT_EQ(message([&] { encoder.SetOutputFile(0, Out("x.mkv")); }), "Cannot SetOutputFile while working.");
  EXPECT_EQ(message([&] { encoder.Exchange(0, 0); }), "Cannot Exchange while working.");
  EXPECT_EQ(message([&] { encoder.RemoveTask(0); }), "Cannot RemoveTask while working.");
  EXPECT_EQ(message([&] { encoder.Start(1); }), "Cannot StartTask while working.");
  // ClearTasks is allowed once the run has ended; it clears Working, so tasks are numbered from 0
  // again.
  encoder.ClearTasks();
  EXPECT_FALSE(encoder.Working());
  EXPECT_EQ(encoder.TasksCount(), 0);
  EXPECT_EQ(encoder.AddTask(Fixture("clip.mp4")), 0);
}

TEST_F(EncoderRunTest, PropertiesCapacityAndTaskList) {
  TCustomEncoder encoder;
  // Intervals below 100 read back as 100: 50 and 99 give 100, while 250 stays 250.
  for (const auto& [set, read] : {std::pair{50, 100}, {100, 100}, {99, 100}, {250, 250}}) {
    encoder.SetProgressInterval(set);
    EXPECT_EQ(encoder.ProgressInterval(), read) << set;
  }
  encoder.SetCustomMaxFiles(1);
  TInputOptions input;  // FileName empty: filled by AddTask
  ASSERT_EQ(encoder.AddTask(Fixture("clip.mp4"), &input), 0) << encoder.LastErrMsg();
  EXPECT_EQ(input.FileName, Fixture("clip.mp4"));
  // The limit of one file refuses a second input, and the task keeps its single input.
  EXPECT_FALSE(encoder.AddInputFile(0, Fixture("clip.avi")));
  EXPECT_EQ(encoder.LastErrMsg(), "max input files 1 reached");
  EXPECT_EQ(encoder.Task(0).InputFileCount(), 1);
  ASSERT_TRUE(encoder.SetOutputFile(0, Out("a.mkv"), "vcodec=mpeg4")) << encoder.LastErrMsg();
  // The same limit of one applies to the output files.
  EXPECT_FALSE(encoder.SetOutputFile(0, Out("b.mkv"), "vcodec=mpeg4"));
  EXPECT_EQ(encoder.LastErrMsg(), "max output files 1 reached");

  // A failed AddTask returns -1, names the file in LastErrMsg and adds no task; an unknown option
  // fails the same way.
  EXPECT_EQ(encoder.AddTask(Fixture("no-such-file.mp4")), -1);
  EXPECT_NE(encoder.LastErrMsg().find("no-such-file.mp4"), std::string::npos) << encoder.LastErrMsg();
  EXPECT_EQ(encoder.AddTask(Fixture("clip.mp4"), "nosuchoption=1"), -1);
  EXPECT_EQ(encoder.TasksCount(), 1);

  ASSERT_EQ(encoder.AddTask(Fixture("clip.avi")), 1);
  // Keeps the task object itself; after Exchange it sits at index 0, since GetTaskIndex finds
  // tasks by their address.
  TFFmpeg* second = &encoder.Task(1);
  encoder.Exchange(0, 1);
  EXPECT_EQ(encoder.GetTaskIndex(second), 0);
  TCustomEncoder other;
  ASSERT_EQ(other.AddTask(Fixture("clip.avi")), 0);
  // A task of another encoder is not found there and gives -1.
  EXPECT_EQ(encoder.GetTaskIndex(&other.Task(0)), -1);
  encoder.RemoveTask(0);
  EXPECT_EQ(encoder.TasksCount(), 1);
  // An index past the list throws std::out_of_range.
  EXPECT_THROW(encoder.RemoveTask(5), std::out_of_range);
}

}  // namespace
}  // namespace encoder

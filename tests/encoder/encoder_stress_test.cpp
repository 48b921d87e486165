// Runs of four tasks disturbed at random moments, round after round: stopped,
// paused and resumed (then stopped or left to finish), or the component
// destroyed while the tasks run. Every round must end without a hang (a
// watchdog aborts the program, naming the round), with each task's
// termination and then the final event where the run is not destroyed, and
// with every output either finished or cut cleanly: absent, or a file ffprobe
// opens. Leaks show under LeakSanitizer in an AddressSanitizer build. A few
// rounds run with the other tests; VASK_STRESS_ROUNDS asks for more (the
// "stress" test label runs 500, also under the sanitizers: see the Makefile's
// stress targets).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;
namespace fs = std::filesystem;
using testing::ProbeOpens;
using testing::ProbeStreams;
using testing::WaitUntil;
using namespace std::chrono_literals;

int Rounds() {
  const char* text = std::getenv("VASK_STRESS_ROUNDS");
  return text ? std::max(1, std::atoi(text)) : 3;
}

// Aborts the program when a round outlives its time: a hang inside Stop or
// the destructor would otherwise last until the test runner's limit, without
// saying which round hung.
class TWatchdog {
 public:
  explicit TWatchdog(std::chrono::seconds ALimit) : FLimit(ALimit), FThread([this] { Watch(); }) {}
  ~TWatchdog() {
    {
      std::lock_guard guard(FLock);
      FQuit = true;
    }
    FWake.notify_one();
    FThread.join();
  }
  // Starts timing AWhat.
  void Arm(const std::string& AWhat) {
    std::lock_guard guard(FLock);
    FWhat = AWhat;
    FDeadline = std::chrono::steady_clock::now() + FLimit;
  }

 private:
  void Watch() {
    std::unique_lock guard(FLock);
    while (!FQuit) {
      if (FWake.wait_until(guard, FDeadline) == std::cv_status::timeout && !FQuit &&
          std::chrono::steady_clock::now() >= FDeadline) {
        std::fprintf(stderr, "watchdog: %s has not ended after %lld s\n", FWhat.c_str(),
                     static_cast<long long>(FLimit.count()));
        std::abort();
      }
    }
  }

  const std::chrono::seconds FLimit;
  std::mutex FLock;
  std::condition_variable FWake;
  std::string FWhat = "the test";
  std::chrono::steady_clock::time_point FDeadline = std::chrono::steady_clock::now() + FLimit;
  bool FQuit = false;
  std::thread FThread;  // last: starts once the fields above are set
};

// What a round does to the running tasks.
enum class TDisturbance { Stop, PauseAndResume, Destroy };

// The termination events of one run.
struct TRunEvents {
  std::mutex Lock;
  std::multiset<int> Ended;  // task indexes, -1 for the final event
  std::set<int> Finished;    // tasks that ran to their end
  bool FinalLast = true;

  bool Over() {
    std::lock_guard guard(Lock);
    return Ended.count(-1) == 1;
  }
};

class EncoderStress : public EncoderTest, public ::testing::WithParamInterface<TDisturbance> {
 protected:
  // Four tasks: two fixtures, and a generated picture that lasts
  // AGeneratedSeconds so that a run is still going when it is disturbed.
  void AddFourTasks(TCustomEncoder& AEncoder, int AGeneratedSeconds) {
    outputs_.clear();
    for (int i = 0; i < 4; ++i) {
      TInputOptions input;
      std::string name = Fixture(i % 2 ? "clip.avi" : "clip.mp4");
      if (i == 3) {
        input.ForceFormat = "lavfi";
        name = "testsrc2=size=320x240:rate=25:duration=" + std::to_string(AGeneratedSeconds);
      }
      const int index = AEncoder.AddTask(name, &input);
      ASSERT_EQ(index, i) << AEncoder.LastErrMsg();
      outputs_.push_back(Out("r" + std::to_string(i) + (i % 2 ? ".avi" : ".mp4")));
      fs::remove(outputs_.back());
      ASSERT_TRUE(AEncoder.SetOutputFile(index, outputs_.back(), "vcodec=mpeg4")) << AEncoder.LastErrMsg();
    }
  }

  static void Listen(TCustomEncoder& AEncoder, TRunEvents& AEvents) {
    AEncoder.OnTerminate = [&AEvents](TCustomEncoder*, const TTerminateInfo& AInfo) {
      std::lock_guard guard(AEvents.Lock);
      if (AEvents.Ended.count(-1)) AEvents.FinalLast = false;
      AEvents.Ended.insert(AInfo.TaskIndex);
      if (AInfo.Finished && AInfo.TaskIndex >= 0) AEvents.Finished.insert(AInfo.TaskIndex);
    };
    AEncoder.OnProgress = [](TCustomEncoder*, PProgressInfo) {};
  }

  void Sleep(int AMaxMilliseconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(std::uniform_int_distribution<int>(0, AMaxMilliseconds)(random_));
    WaitUntil([&] { return std::chrono::steady_clock::now() >= until; });
  }

  // A finished task's output holds its video; any other output is absent or
  // a file that ffprobe opens, however early the task was cut (MP4 and AVI
  // outputs: both are unreadable without what the end of a run writes).
  void ExpectCleanOutputs(const std::set<int>& AFinished, int ARound) const {
    for (int i = 0; i < static_cast<int>(outputs_.size()); ++i) {
      if (AFinished.count(i)) {
        EXPECT_NE(ProbeStreams(outputs_[i]).find("video:mpeg4"), std::string::npos)
            << "round " << ARound << ", finished task " << i;
      } else if (fs::exists(outputs_[i])) {
        EXPECT_TRUE(ProbeOpens(outputs_[i])) << "round " << ARound << ": ffprobe cannot open the cut output of task "
                                             << i << " (" << fs::file_size(outputs_[i]) << " bytes)";
      }
    }
  }

  std::mt19937 random_{20261213};
  std::vector<std::string> outputs_;
};

TEST_P(EncoderStress, FourTasksDisturbedAtRandomMoments) {
  const TDisturbance disturbance = GetParam();
  random_.seed(20261213 + static_cast<unsigned>(disturbance));
  // Generous: a starved machine (sanitizers, a low priority, a busy CI) slows a
  // round down a hundredfold, and a real hang lasts for ever.
  TWatchdog watchdog(900s);
  const int rounds = Rounds();
  for (int round = 0; round < rounds; ++round) {
    watchdog.Arm("round " + std::to_string(round));
    TRunEvents events;
    // Pausing rounds let one run in four finish, so their generated picture is short.
    const bool finish = disturbance == TDisturbance::PauseAndResume && round % 4 == 0;
    auto encoder = std::make_unique<TCustomEncoder>();
    Listen(*encoder, events);
    AddFourTasks(*encoder, disturbance == TDisturbance::PauseAndResume ? 3 : 30);
    if (HasFatalFailure()) return;
    encoder->Start(4);
    if (disturbance == TDisturbance::Destroy) {
      Sleep(300);
      encoder.reset();
      ExpectCleanOutputs({}, round);
      continue;
    }
    if (disturbance == TDisturbance::PauseAndResume) {
      for (int pauses = std::uniform_int_distribution<int>(1, 5)(random_); pauses > 0; --pauses) {
        Sleep(80);
        encoder->Pause();
        Sleep(80);
        encoder->Resume();
      }
    }
    if (!finish) {
      Sleep(300);
      encoder->Stop(true);
    }
    ASSERT_TRUE(WaitUntil([&] { return events.Over(); }, 600)) << "round " << round;
    std::lock_guard guard(events.Lock);
    EXPECT_EQ(events.Ended, (std::multiset<int>{-1, 0, 1, 2, 3})) << "round " << round;
    EXPECT_TRUE(events.FinalLast) << "round " << round;
    if (finish) {
      EXPECT_EQ(events.Finished, (std::set<int>{0, 1, 2, 3})) << "round " << round;
    }
    ExpectCleanOutputs(events.Finished, round);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, EncoderStress,
                         ::testing::Values(TDisturbance::Stop, TDisturbance::PauseAndResume, TDisturbance::Destroy),
                         [](const ::testing::TestParamInfo<TDisturbance>& AInfo) {
                           switch (AInfo.param) {
                             case TDisturbance::Stop: return std::string("Stop");
                             case TDisturbance::PauseAndResume: return std::string("PauseAndResume");
                             case TDisturbance::Destroy: break;
                           }
                           return std::string("Destroy");
                         });

}  // namespace
}  // namespace encoder

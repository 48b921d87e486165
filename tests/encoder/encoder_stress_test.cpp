// Runs of four tasks stopped at a random moment, round after round: every
// round must end with each task's termination and then the final event,
// without a hang, a crash or a leak. A few rounds run with the other tests;
// VASK_STRESS_ROUNDS asks for more (the "stress" test label runs 200, also
// under the sanitizers: see the Makefile's stress targets).

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;
using testing::WaitUntil;

int Rounds() {
  const char* text = std::getenv("VASK_STRESS_ROUNDS");
  return text ? std::max(1, std::atoi(text)) : 3;
}

class EncoderStress : public EncoderTest {};

TEST_F(EncoderStress, StartFourAndStopAtARandomMoment) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delay(0, 300);
  const int rounds = Rounds();
  for (int round = 0; round < rounds; ++round) {
    TCustomEncoder encoder;
    std::mutex lock;
    std::multiset<int> ended;
    bool finalLast = true;
    encoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) {
      std::lock_guard guard(lock);
      if (ended.count(-1)) finalLast = false;
      ended.insert(AInfo.TaskIndex);
    };
    encoder.OnProgress = [](TCustomEncoder*, PProgressInfo) {};
    for (int i = 0; i < 4; ++i) {
      TInputOptions input;
      std::string name = Fixture(i % 2 ? "clip.avi" : "clip.mp4");
      if (i == 3) {
        input.ForceFormat = "lavfi";
        name = "testsrc2=size=320x240:rate=25:duration=30";
      }
      const int index = encoder.AddTask(name, &input);
      ASSERT_EQ(index, i) << encoder.LastErrMsg();
      ASSERT_TRUE(encoder.SetOutputFile(index, Out("r" + std::to_string(i) + ".mkv"), "vcodec=mpeg4"))
          << encoder.LastErrMsg();
    }
    encoder.Start(4);
    const auto stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay(random));
    WaitUntil([&] { return std::chrono::steady_clock::now() >= stopAt; });
    encoder.Stop(true);
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard guard(lock);
      return ended.count(-1) == 1;
    }, 30)) << "round " << round;
    std::lock_guard guard(lock);
    EXPECT_EQ(ended, (std::multiset<int>{-1, 0, 1, 2, 3})) << "round " << round;
    EXPECT_TRUE(finalLast) << "round " << round;
  }
}

}  // namespace
}  // namespace encoder

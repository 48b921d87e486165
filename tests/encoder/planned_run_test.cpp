// A planned run on the encoder component: files open only when their task
// starts, outputs are written aside and take their names when complete, a
// failure leaves nothing and names the output, and each file's outcome.

#include "encoder/planned_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "encoder/option_records.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder::testing {
namespace {

class PlannedRunTest : public EncoderTest {
 protected:
  // The plan of converting AFixtures (copied into in/ as a.avi, b.avi, ...)
  // to MPEG-4 in AVI in out/, with AExtOptions as the output's option text.
  TRunPlan Plan(const std::vector<std::string>& AFixtures, const std::string& AExtOptions = "") {
    TRunRequest request;
    fs::create_directories(dir_ / "in");
    char name = 'a';
    for (const std::string& fixture : AFixtures) {
      request.Inputs.push_back((dir_ / "in" / (std::string(1, name++) + ".avi")).string());
      fs::copy_file(Fixture(fixture), request.Inputs.back(), fs::copy_options::overwrite_existing);
    }
    request.Folder = (dir_ / "out").string();
    InitOutputOptions(request.Profile);
    request.Profile.VideoCodec = "mpeg4";
    request.Profile.AudioCodec = "libmp3lame";
    request.Profile.FileExt = "avi";
    request.Profile.ExtOptions = AExtOptions;
    fs::create_directories(dir_ / "out");
    return TRunPlan::Make(encoder_.Decoder(), request);
  }
  std::set<std::string> OutFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) names.insert(entry.path().filename().string());
    return names;
  }

  TCustomEncoder encoder_;
};

TEST_F(PlannedRunTest, EachFileConvertsIntoItsNameAndEndsDone) {
  TPlannedRun run(encoder_);
  std::vector<size_t> started, ended;
  run.OnFileStarted = [&](size_t AFile) { started.push_back(AFile); };
  run.OnFileEnded = [&](size_t AFile) { ended.push_back(AFile); };
  ASSERT_TRUE(run.Start(Plan({"clip.mp4", "clip.mkv", "clip.avi"}), 2));
  ASSERT_TRUE(WaitUntil([&] { return !run.Running(); }, 120));
  EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(std::set<size_t>(ended.begin(), ended.end()), (std::set<size_t>{0, 1, 2}));
  for (size_t file = 0; file < 3; ++file) {
    EXPECT_EQ(run.Outcome(file).State, TFileState::Done) << run.Outcome(file).Reason;
    EXPECT_EQ(ProbeStreams(run.Outcome(file).Output), "video:mpeg4 audio:mp3");
  }
  EXPECT_EQ(OutFiles(), (std::set<std::string>{"a.avi", "b.avi", "c.avi"}));
}

// A stop before the waiting tasks start: they end stopped without having
// opened a file, and only the running one leaves a (cut) output.
TEST_F(PlannedRunTest, TasksThatNeverStartOpenNoFile) {
  TPlannedRun run(encoder_);
  ASSERT_TRUE(run.Start(Plan({"clip.mp4", "clip.mkv", "clip.avi"}), 1));
  run.Stop(true);
  EXPECT_FALSE(run.Running());
  for (size_t file = 1; file < 3; ++file) {
    EXPECT_EQ(run.Outcome(file).State, TFileState::Stopped);
    EXPECT_FALSE(run.Outcome(file).Started);
    EXPECT_EQ(run.Outcome(file).Output, "");
  }
  const std::set<std::string> names = OutFiles();
  EXPECT_TRUE(names.empty() || names == std::set<std::string>{"a.avi"}) << *names.begin();
}

// An option the engine refuses fails each task as it starts, with the
// reason; nothing is left in the output folder.
TEST_F(PlannedRunTest, AFailedTaskLeavesNothingBehind) {
  TPlannedRun run(encoder_);
  ASSERT_TRUE(run.Start(Plan({"clip.mp4", "clip.avi"}, "no_such_option=1"), 2));
  ASSERT_TRUE(WaitUntil([&] { return !run.Running(); }, 60));
  for (size_t file = 0; file < 2; ++file) {
    EXPECT_EQ(run.Outcome(file).State, TFileState::Failed);
    EXPECT_NE(run.Outcome(file).Reason.find("no_such_option"), std::string::npos) << run.Outcome(file).Reason;
  }
  EXPECT_TRUE(OutFiles().empty()) << *OutFiles().begin();
  EXPECT_EQ(run.Count(TFileState::Failed), 2);
}

// The partial outputs a killed run left in the output folder are removed
// when the next run starts, before any task writes; this process's own and
// anything that only looks like one stay.
TEST_F(PlannedRunTest, StartRemovesThePartialOutputsOfKilledRuns) {
  TRunPlan plan = Plan({"clip.mp4"});
  const std::string gone = std::to_string(EndedProcessId());
  const std::string own = ".b." + std::to_string(::getpid()) + "-9.part.avi";
  const std::set<std::string> kept = {own, ".a." + gone + "-0.avi", "notes.txt"};
  const std::vector<std::string> stale = {".a." + gone + "-0.part.avi", ".c." + gone + "-3.part"};
  for (const std::string& name : kept) std::ofstream(dir_ / "out" / name) << "x";
  for (const std::string& name : stale) std::ofstream(dir_ / "out" / name) << "x";
  TPlannedRun run(encoder_);
  ASSERT_TRUE(run.Start(std::move(plan), 1));
  // The task may be writing its own partial output already.
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir_ / "out" / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir_ / "out" / name)) << name;
  ASSERT_TRUE(WaitUntil([&] { return !run.Running(); }, 60));
  std::set<std::string> after = kept;
  after.insert("a.avi");
  EXPECT_EQ(OutFiles(), after);
}

}  // namespace
}  // namespace encoder::testing

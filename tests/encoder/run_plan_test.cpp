// The plan of a run: output names distinct over the whole list and never an
// input's, the same in every share; what happens to outputs that exist; the
// hidden name an output is written under; and putting an output in place
// without replacing what nobody asked to replace.

#include "encoder/run_plan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoder/output_names.h"
#include "media/decode/ff_decoder.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/media/media_libraries.h"

namespace encoder {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;

class RunPlanTest : public media::testing::MediaLibrariesTest {
 protected:
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "vask-plan-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A file at ARelative holding AText; its path.
  std::string Write(const std::string& ARelative, const std::string& AText = "x") {
    const fs::path path = root_ / ARelative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << AText;
    return path.string();
  }
  std::string Path(const std::string& ARelative) const { return (root_ / ARelative).string(); }
  std::string Read(const std::string& ARelative) const {
    std::ifstream in(root_ / ARelative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path root_;
};

TEST_F(RunPlanTest, OutputNamesAreDistinctAndNeverAnInput) {
  const std::string out = Path("out");
  const std::string inOut = Write("out/movie.mp4");
  const std::string linked = Write("in/show.mkv");
  fs::create_symlink(linked, Path("out/show.mp4"));
  const struct {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;  // file names in out/
  } cases[] = {
      {{Write("a/clip.mp4"), Write("b/clip.mp4"), Write("c/clip.avi")}, {"clip.mp4", "clip (2).mp4", "clip (3).mp4"}},
      // An input in the output folder, listed after or before the file whose output would take its name.
      {{Write("in/movie.avi"), inOut}, {"movie (2).mp4", "movie (3).mp4"}},
      {{inOut, Write("in/movie.avi")}, {"movie (2).mp4", "movie (3).mp4"}},
      // A link to an input is that input.
      {{Write("in/show.avi"), linked}, {"show (2).mp4", "show (3).mp4"}},
      // A listed "name (2)" keeps its own name; the clash after it moves on.
      {{Write("x/clip (2).avi"), Write("y/clip.avi"), Write("z/clip.avi")},
       {"clip (2).mp4", "clip.mp4", "clip (3).mp4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs[0]);
    std::vector<std::string> expected;
    for (const std::string& name : c.outputs) expected.push_back(out + "/" + name);
    EXPECT_EQ(DistinctOutputNames(c.inputs, out, "mp4"), expected);
  }
}

// Every share of a list plans the names the whole list gets.
TEST_F(RunPlanTest, EveryShareNamesItsFilesAsTheWholeListDoes) {
  TRunRequest request;
  for (const char* folder : {"a", "b", "c", "d"}) {
    request.Inputs.push_back(Path(std::string(folder) + "/clip.mp4"));
    fs::create_directories(root_ / folder);
    fs::copy_file(Fixture("clip.mp4"), request.Inputs.back());
  }
  request.Folder = Path("out");
  request.Profile.FileExt = "avi";
  const std::vector<std::string> whole = DistinctOutputNames(request.Inputs, request.Folder, "avi");
  TFFDecoder probe;
  for (int share = 0; share < 3; ++share) {
    request.Share = {share, 3};
    const TRunPlan plan = TRunPlan::Make(probe, request);
    for (const TPlannedFile& file : plan.Files()) {
      EXPECT_EQ(static_cast<int>(file.ListIndex % 3), share);
      EXPECT_EQ(file.Output, whole[file.ListIndex]);
      EXPECT_EQ(file.Records.Output.FileName, file.Output);
      EXPECT_EQ(file.Action, TPlannedAction::Convert);
    }
  }
}

// A host that plans on a worker hears before each file of its share how
// far the planning got, and can end it between two files: the plan then
// holds the files before that point and says it was stopped.
TEST_F(RunPlanTest, PlanningReportsEachFileAndEndsWhereTheHostSays) {
  TRunRequest request;
  for (const char* name : {"a", "b", "c", "d", "e"}) request.Inputs.push_back(Path(std::string("in/") + name + ".mp4"));
  fs::create_directories(root_ / "in");
  for (const std::string& input : request.Inputs) fs::copy_file(Fixture("clip.mp4"), input);
  request.Folder = Path("out");
  request.Profile.FileExt = "avi";
  request.Share = {0, 2};  // positions 0, 2 and 4
  const struct {
    size_t stopBefore;  // the number of planned files at which the host says stop
    std::vector<size_t> planned;
    bool stopped;
  } cases[] = {{0, {}, true}, {2, {0, 2}, true}, {99, {0, 2, 4}, false}};
  TFFDecoder probe;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopBefore);
    std::vector<std::pair<size_t, size_t>> asked;
    request.KeepPlanning = [&](size_t APlanned, size_t ATotal) {
      asked.emplace_back(APlanned, ATotal);
      return APlanned < c.stopBefore;
    };
    const TRunPlan plan = TRunPlan::Make(probe, request);
    std::vector<size_t> planned;
    for (const TPlannedFile& file : plan.Files()) {
      planned.push_back(file.ListIndex);
      EXPECT_EQ(file.Action, TPlannedAction::Convert);
    }
    EXPECT_EQ(planned, c.planned);
    EXPECT_EQ(plan.Stopped(), c.stopped);
    std::vector<std::pair<size_t, size_t>> expected;
    for (size_t done = 0; done <= std::min<size_t>(c.stopBefore, 2); ++done) expected.emplace_back(done, 3);
    EXPECT_EQ(asked, expected);
  }
}

TEST_F(RunPlanTest, ExistingOutputsFollowTheChoice) {
  TRunRequest request;
  request.Inputs = {Path("in/clip.mp4")};
  fs::create_directories(root_ / "in");
  fs::copy_file(Fixture("clip.mp4"), request.Inputs[0]);
  request.Folder = Path("out");
  request.Profile.FileExt = "avi";
  Write("out/clip.avi", "earlier");
  Write("out/clip (2).avi", "earlier");
  const struct {
    TExistingOutput choice;
    TPlannedAction action;
    std::string output;
    std::string reason;
  } cases[] = {
      {TExistingOutput::Refuse, TPlannedAction::Fail, "clip.avi", Path("out/clip.avi") + " exists"},
      {TExistingOutput::Skip, TPlannedAction::Skip, "clip.avi", Path("out/clip.avi") + " exists"},
      {TExistingOutput::Overwrite, TPlannedAction::Convert, "clip.avi", ""},
      {TExistingOutput::OtherName, TPlannedAction::Convert, "clip (3).avi", ""},
  };
  TFFDecoder probe;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    request.Existing = c.choice;
    const TRunPlan plan = TRunPlan::Make(probe, request);
    ASSERT_EQ(plan.Files().size(), 1u);
    EXPECT_EQ(plan.Files()[0].Action, c.action);
    EXPECT_EQ(plan.Files()[0].Output, Path("out/" + c.output));
    EXPECT_EQ(plan.Files()[0].Reason, c.reason);
  }
  // Asked: undecided until the host answers.
  request.Existing = TExistingOutput::Ask;
  TRunPlan plan = TRunPlan::Make(probe, request);
  EXPECT_EQ(plan.Undecided(), std::vector<size_t>{0});
  plan.Decide(0, TExistingOutput::OtherName);
  EXPECT_TRUE(plan.Undecided().empty());
  EXPECT_EQ(plan.Files()[0].Output, Path("out/clip (3).avi"));
  // A folder in the output's place fails, whatever the choice.
  fs::remove(Path("out/clip.avi"));
  fs::create_directories(Path("out/clip.avi"));
  request.Existing = TExistingOutput::Overwrite;
  plan = TRunPlan::Make(probe, request);
  EXPECT_EQ(plan.Files()[0].Action, TPlannedAction::Fail);
  // A file the probe cannot open fails with the probe's reason.
  request.Inputs = {Write("in/text.avi", "no media here")};
  plan = TRunPlan::Make(probe, request);
  EXPECT_EQ(plan.Files()[0].Action, TPlannedAction::Fail);
  EXPECT_NE(plan.Files()[0].Reason.find("text.avi"), std::string::npos) << plan.Files()[0].Reason;
}

// Streams that fit are copied, each on its own; a row that starts at a
// chosen time has its pictures converted, as a copy could only start at a
// key frame.
TEST_F(RunPlanTest, FittingStreamsAreCopiedUnlessTheFileIsCut) {
  TRunRequest request;
  request.Inputs = {Fixture("clip.mp4"), Fixture("clip.mp4")};  // H.264 and AAC
  request.Folder = Path("out");
  request.Profile.VideoCodec = "libx264";
  request.Profile.AudioCodec = "aac";
  request.Profile.FileExt = "mp4";
  request.StartTimes = {0, 1000000};
  TFFDecoder probe;
  const TRunPlan plan = TRunPlan::Make(probe, request);
  ASSERT_EQ(plan.Files().size(), 2u);
  const TFileTaskRecords& whole = plan.Files()[0].Records;
  EXPECT_EQ(whole.Output.VideoCodec, "copy");
  EXPECT_EQ(whole.Output.AudioCodec, "copy");
  EXPECT_TRUE(whole.Video.Copied && whole.Audio.Copied);
  const TFileTaskRecords& cut = plan.Files()[1].Records;
  EXPECT_EQ(cut.Output.VideoCodec, "libx264");
  EXPECT_EQ(cut.Video.Reason, "starts at a chosen time");
  EXPECT_EQ(cut.Output.AudioCodec, "copy");
  EXPECT_EQ(cut.Output.TimeStart, 1000000);

  request.PassThrough.Enabled = false;
  const TRunPlan off = TRunPlan::Make(probe, request);
  EXPECT_EQ(off.Files()[0].Records.Output.VideoCodec, "libx264");
  EXPECT_EQ(off.Files()[0].Records.Output.AudioCodec, "aac");
}

TEST_F(RunPlanTest, TemporaryNamesAreHiddenBesideTheOutputWithItsExtension) {
  const std::string first = TemporaryName("/v/out/clip (2).mp4");
  const std::string second = TemporaryName("/v/out/clip (2).mp4");
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_EQ(name.rfind("/v/out/.clip (2).", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".mp4") << name;
  }
}

// A complete output replaces only what the user chose to replace; else, and
// for a cut output, it takes the first free tagged name.
TEST_F(RunPlanTest, PuttingInPlaceReplacesOnlyWhatWasAsked) {
  const struct {
    bool existing;
    bool replace;
    std::string tag;
    std::string name;  // where the output went
  } cases[] = {
      {false, false, "", "a.mp4"},
      {true, true, "", "a.mp4"},
      {true, false, "", "a (2).mp4"},
      {false, false, "stopped", "a.mp4"},
      {true, false, "stopped", "a (stopped).mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.existing ? " over an existing file" : ""));
    fs::remove_all(root_ / "out");
    if (c.existing) Write("out/a.mp4", "earlier");
    const std::string temporary = Write("out/.a.part.mp4", "new");
    std::string error;
    EXPECT_EQ(PutInPlace(temporary, Path("out/a.mp4"), c.replace, c.tag, error), Path("out/" + c.name)) << error;
    EXPECT_EQ(Read("out/" + c.name), "new");
    if (c.existing && c.name != "a.mp4") {
      EXPECT_EQ(Read("out/a.mp4"), "earlier");
    }
    EXPECT_FALSE(fs::exists(temporary));
  }
  Write("out/a (stopped).mp4", "earlier cut");
  std::string error;
  EXPECT_EQ(PutInPlace(Write("out/.a.part.mp4", "new"), Path("out/a.mp4"), false, "stopped", error),
            Path("out/a (stopped 2).mp4"));
}

}  // namespace
}  // namespace encoder

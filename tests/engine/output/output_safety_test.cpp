// An output never overwrites an input of any task, however the file is named,
// and two tasks never write the same file.

#include <filesystem>
#include <fstream>

#include "tests/engine/output_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

class OutputSafetyTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    input_ = folder_.File("input.avi");
    fs::copy_file(Fixture("clip.avi"), input_);
    original_ = FileBytes(input_);
    ASSERT_FALSE(original_.empty());
  }

  std::string input_;
  std::vector<char> original_;
};

TEST_F(OutputSafetyTest, AnOutputNamingAnInputOfTheTaskIsRefusedAndTheInputKeptIntact) {
  ASSERT_TRUE(engine_->OpenInputFile(input_)) << engine_->LastErrMsg();
  fs::create_directory(folder_.File("sub"));
  fs::create_symlink(input_, folder_.File("link.avi"));
  fs::create_hard_link(input_, folder_.File("hard.avi"));
  const std::string names[] = {
      input_,
      folder_.File("link.avi"),
      folder_.File("hard.avi"),
      folder_.File("sub/../input.avi"),
      fs::relative(input_, fs::current_path()).string(),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine_->OpenOutputFile(name, false), -1);
    EXPECT_EQ(engine_->LastErrMsg(), name + ": output file is the same as an input file");
    EXPECT_EQ(engine_->OutputFileCount(), 0);
    EXPECT_EQ(FileBytes(input_), original_);
  }
}

TEST_F(OutputSafetyTest, AnInputOfAnotherTaskIsRefusedAsWell) {
  TTestEngine reader(1);
  ASSERT_TRUE(reader.OpenInputFile(input_)) << reader.LastErrMsg();
  EXPECT_EQ(engine_->OpenOutputFile(input_, false), -1);
  EXPECT_EQ(engine_->LastErrMsg(), input_ + ": output file is the same as an input file");
  EXPECT_EQ(FileBytes(input_), original_);
}

TEST_F(OutputSafetyTest, TwoTasksNamingTheSameOutputTheSecondIsRefused) {
  const std::string output = folder_.File("out.mkv");
  {
    TTestEngine first(1);
    first.SetExtOption("vn", "");
    first.SetExtOption("an", "");
    ASSERT_EQ(first.OpenOutputFile(output, false), 1) << first.LastErrMsg();
    // Something of the first task's in the file, which the second must not truncate.
    std::ofstream(output, std::ios::binary | std::ios::app) << "written by the first task";
    const std::vector<char> written = FileBytes(output);

    engine_->SetExtOption("vn", "");
    engine_->SetExtOption("an", "");
    EXPECT_EQ(engine_->OpenOutputFile(output, false), -1);
    EXPECT_EQ(engine_->LastErrMsg(), output + ": output file is already being written");
    EXPECT_EQ(FileBytes(output), written);
  }
  // Once the first task has let the file go, it may be written again.
  EXPECT_EQ(engine_->OpenOutputFile(output, false), 1) << engine_->LastErrMsg();
}

}  // namespace
}  // namespace engine::testing

// The registry of the files that engines read and write: an output is refused
// when it is an input under any spelling (relative path, symbolic link, hard
// link) or another engine's output.

#include "engine/output/open_file_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Two engines, by identity only.
const char kOwnerA = 'a';
const char kOwnerB = 'b';
// Addresses of two distinct objects, so the two engine keys never compare equal.
const void* const kEngineA = &kOwnerA;
const void* const kEngineB = &kOwnerB;

// Each test gets its own folder, named by process id and test name, with a "sub" folder for the
// "sub/.." spellings and a fresh input file.
class OpenFileRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("vask-registry-" + std::to_string(::getpid()) + "-" + std::string(info->name()));
    fs::create_directories(dir_ / "sub");
    input_ = MakeFile("input.mp4");
  }

  void TearDown() override {
    // The registry functions keep state beyond a single test, so both engines are unregistered;
    // otherwise a leftover entry could refuse a path in a later test.
    for (const void* owner : {kEngineA, kEngineB}) UnregisterFiles(owner);
    fs::remove_all(dir_);
  }

  std::string MakeFile(const std::string& AName) {
    const fs::path path = dir_ / AName;
    // Content is written so the file exists on disk, which hard links and file-identity checks
    // need.
    std::ofstream(path) << "media";
    return path.string();
  }

  // The expected messages echo the path exactly as it was passed, not a normalized form.
  std::string SameAsInput(const std::string& APath) { return APath + ": output file is the same as an input file"; }
  std::string BeingWritten(const std::string& APath) { return APath + ": output file is already being written"; }

  fs::path dir_;
  std::string input_;
};

TEST_F(OpenFileRegistryTest, AnInputIsRefusedAsOutputUnderEverySpelling) {
  RegisterInputFile(kEngineA, input_);
  const fs::path symlink = dir_ / "link.mp4";
  fs::create_symlink(input_, symlink);
  const fs::path hardlink = dir_ / "hard.mp4";
  fs::create_hard_link(input_, hardlink);
  // This spelling is made relative to the working directory, and the assert makes sure it really
  // is relative.
  const std::string relative = fs::relative(dir_ / "sub" / ".." / "input.mp4", fs::current_path()).string();
  ASSERT_FALSE(fs::path(relative).is_absolute());

  // Plain, "sub/.." relative, symlink and hard-link spellings are all refused as outputs, both for
  // the reading engine and for any other.
  for (const std::string& spelling :
       {input_, (dir_ / "sub" / ".." / "input.mp4").string(), relative, symlink.string(), hardlink.string()}) {
    // For the engine that reads it and for any other.
    EXPECT_EQ(CheckOutputFile(kEngineA, spelling), SameAsInput(spelling));
    EXPECT_EQ(CheckOutputFile(kEngineB, spelling), SameAsInput(spelling));
  }
  const std::string other = MakeFile("other.mp4");
  EXPECT_EQ(CheckOutputFile(kEngineA, other), "");
  EXPECT_EQ(CheckOutputFile(kEngineA, (dir_ / "new.mp4").string()), "") << "a file that does not exist yet";

  // After the reading engine is unregistered, its input is free to be written.
  UnregisterFiles(kEngineA);
  EXPECT_EQ(CheckOutputFile(kEngineB, input_), "");
}

TEST_F(OpenFileRegistryTest, AnotherEnginesOutputIsRefusedEvenBeforeItExists) {
  const fs::path output = dir_ / "out.mp4";
  // The output is registered before the file exists, so the "sub/.." spelling must match by its
  // path alone.
  RegisterOutputFile(kEngineA, output.string());
  const std::string spelling = (dir_ / "sub" / ".." / "out.mp4").string();
  EXPECT_EQ(CheckOutputFile(kEngineB, spelling), BeingWritten(spelling));
  EXPECT_EQ(CheckOutputFile(kEngineA, spelling), "") << "an engine may write its own output again";

  // Once it exists, a hard link of it is the same file too.
  MakeFile("out.mp4");
  const fs::path hardlink = dir_ / "out-link.mp4";
  // Once the file exists, a hard link with a different name is matched as the same file.
  fs::create_hard_link(output, hardlink);
  EXPECT_EQ(CheckOutputFile(kEngineB, hardlink.string()), BeingWritten(hardlink.string()));

  UnregisterFiles(kEngineA);
  EXPECT_EQ(CheckOutputFile(kEngineB, spelling), "");
}

// A path that is one engine's output and another engine's input gives the input message; after the
// input's engine is unregistered, the output refusal shows.
TEST_F(OpenFileRegistryTest, BeingAnInputWinsOverBeingAnOutput) {
  RegisterOutputFile(kEngineA, input_);
  RegisterInputFile(kEngineB, input_);
  EXPECT_EQ(CheckOutputFile(kEngineB, input_), SameAsInput(input_));
  UnregisterFiles(kEngineB);
  EXPECT_EQ(CheckOutputFile(kEngineB, input_), BeingWritten(input_));
}

}  // namespace
}  // namespace engine

#pragma once

// Running the command-line host vaskconverter-cli of the build's bin/ folder
// (laid out as an installation) from a test, with a folder of its own.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/run_test_support.h"

namespace engine::testing {

// Every regular file under AFolder (hidden ones too) with its bytes.
inline std::map<std::string, std::vector<char>> Snapshot(const std::filesystem::path& AFolder) {
  std::map<std::string, std::vector<char>> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(AFolder, error)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), AFolder).string()] = FileBytes(entry.path().string());
    }
  }
  return files;
}

// The names in folder AFolder.
inline std::set<std::string> Names(const std::filesystem::path& AFolder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }

  // Runs the program with AArgs (already quoted as needed) and
  // AStandardInput as its standard input; standard output and standard
  // error are kept apart.
  TCommandResult Run(const std::string& AArgs, const std::string& AStandardInput = "") {
    const std::string errors = folder_.File("stderr.txt");
    const std::string input = folder_.File("stdin.txt");
    std::ofstream(input, std::ios::binary) << AStandardInput;
    TCommandResult result = RunCommand(std::string(VASK_BIN_DIR) + "/vaskconverter-cli " + AArgs + " <'" + input +
                                       "' 2>'" + errors + "'");
    const std::vector<char> text = FileBytes(errors);
    errors_.assign(text.begin(), text.end());
    return result;
  }

  // A copy of AFixture at ARelative in the test's folder; its path.
  std::string Copy(const std::string& AFixture, const std::string& ARelative) {
    const std::filesystem::path path = folder_.File(ARelative);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(Fixture(AFixture), path, std::filesystem::copy_options::overwrite_existing);
    return path.string();
  }

  std::string Quoted(const std::string& APath) const { return "'" + APath + "'"; }
  std::string Out(const std::string& AName) const { return Quoted(folder_.File(AName)); }
  std::string In(const std::string& AFixture) const { return Quoted(Fixture(AFixture)); }

  TTempFolder folder_;
  std::string errors_;  // standard error of the last run
};

}  // namespace engine::testing

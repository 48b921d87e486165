#pragma once

// Running the command-line host vaskconverter-cli of the build's bin/ folder
// (laid out as an installation) from a test, with a folder of its own.

#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/run_test_support.h"

namespace engine::testing {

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

  std::string Quoted(const std::string& APath) const { return "'" + APath + "'"; }
  std::string Out(const std::string& AName) const { return Quoted(folder_.File(AName)); }
  std::string In(const std::string& AFixture) const { return Quoted(Fixture(AFixture)); }

  TTempFolder folder_;
  std::string errors_;  // standard error of the last run
};

}  // namespace engine::testing

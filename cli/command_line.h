#pragma once

// The command line of vaskconverter-cli:
//
//   vaskconverter-cli --raw [--log LEVEL] [--opt name=value ...] -i INPUT
//                     [[--opt name=value ...] -i INPUT ...]
//                     [--opt name=value ...] [--join] -o OUTPUT [...]
//
// Raw mode converts one task: the steps run in command-line order, so every
// --opt applies to the next -i or -o, as the engine's options apply to the
// next input or output it opens. --join makes the next output a join
// of all inputs.

#include <string>
#include <vector>

namespace cli {

struct TCliStep {
  enum class TKind { Option, Input, Output };
  TKind Kind = TKind::Option;
  std::string Name;   // the option's name (Option)
  std::string Value;  // the option's value, or the file name (Input, Output)
  bool Join = false;  // Output: join every input into it
};

struct TCliCommand {
  std::vector<TCliStep> Steps;
  std::string LogLevel = "error";  // the engine logger's level (quiet .. debug)
  int InputCount = 0;
  int OutputCount = 0;
};

// Parses the arguments after the program name. A command line that does not
// follow the syntax above gives false and the reason in AError.
bool ParseCommandLine(const std::vector<std::string>& AArgs, TCliCommand& ACommand, std::string& AError);

// The usage text printed with a usage error.
const char* UsageText();

}  // namespace cli

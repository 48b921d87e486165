#include "cli/command_line.h"

namespace cli {

namespace {

// The argument after AArgs[AIndex], moving AIndex onto it; false when there is none.
bool NextValue(const std::vector<std::string>& AArgs, size_t& AIndex, std::string& AValue) {
  if (AIndex + 1 >= AArgs.size()) return false;
  AValue = AArgs[++AIndex];
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: vaskconverter-cli --raw [--log LEVEL] [--opt name=value ...] -i INPUT\n"
         "                         [[--opt name=value ...] -i INPUT ...]\n"
         "                         [--opt name=value ...] [--join] -o OUTPUT [...]\n"
         "Each --opt applies to the next -i or -o. --join makes the next output\n"
         "a join of all inputs. LEVEL: quiet, panic, fatal, error, warning, info,\n"
         "verbose or debug (default error).\n";
}

bool ParseCommandLine(const std::vector<std::string>& AArgs, TCliCommand& ACommand, std::string& AError) {
  ACommand = TCliCommand{};
  if (AArgs.empty() || AArgs[0] != "--raw") {
    AError = "the first argument must be --raw (the only mode)";
    return false;
  }
  bool pendingStep = false;  // options or --join waiting for their -i or -o
  bool join = false;
  for (size_t i = 1; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    std::string value;
    if (arg == "--log") {
      if (!NextValue(AArgs, i, value)) {
        AError = "--log needs a level";
        return false;
      }
      ACommand.LogLevel = value;
    } else if (arg == "--opt") {
      const size_t equals = NextValue(AArgs, i, value) ? value.find('=') : std::string::npos;
      if (equals == std::string::npos || equals == 0) {
        AError = "--opt needs name=value";
        return false;
      }
      ACommand.Steps.push_back({TCliStep::TKind::Option, value.substr(0, equals), value.substr(equals + 1), false});
      pendingStep = true;
    } else if (arg == "--join") {
      join = true;
      pendingStep = true;
    } else if (arg == "-i" || arg == "-o") {
      if (!NextValue(AArgs, i, value) || value.empty()) {
        AError = arg + " needs a file name";
        return false;
      }
      const bool input = arg == "-i";
      if (input && join) {
        AError = "--join applies to an output (-o)";
        return false;
      }
      ACommand.Steps.push_back({input ? TCliStep::TKind::Input : TCliStep::TKind::Output, {}, value, join});
      ++(input ? ACommand.InputCount : ACommand.OutputCount);
      join = false;
      pendingStep = false;
    } else {
      AError = "unknown argument \"" + arg + "\"";
      return false;
    }
  }
  if (pendingStep) {
    AError = "--opt and --join must be followed by the -i or -o they apply to";
    return false;
  }
  if (ACommand.InputCount == 0 || ACommand.OutputCount == 0) {
    AError = "at least one input (-i) and one output (-o) are needed";
    return false;
  }
  return true;
}

}  // namespace cli

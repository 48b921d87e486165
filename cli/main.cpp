// vaskconverter-cli: converts media files with one engine, configured from
// the command line (see cli/command_line.h).

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/raw_run.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  cli::TCliCommand command;
  std::string error;
  if (!cli::ParseCommandLine(args, command, error)) {
    std::fprintf(stderr, "error: %s\n%s", error.c_str(), cli::UsageText());
    return cli::kExitUsage;
  }
  return cli::RunRaw(command);
}

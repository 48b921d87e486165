// vaskconverter-cli: converts media files without a display, with the
// window's device profiles or with raw engine options (see cli/command_line.h).

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/listing_run.h"
#include "cli/profile_run.h"
#include "cli/raw_run.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  cli::TCliCommand command;
  std::string error;
  if (!cli::ParseCommandLine(args, command, error)) {
    std::fprintf(stderr, "error: %s\n%s", error.c_str(), cli::UsageText());
    return cli::kExitUsage;
  }
  switch (command.Mode) {
    case cli::TCliCommand::TMode::ListProfiles: return cli::ListProfiles();
    case cli::TCliCommand::TMode::Info: return cli::PrintFileInfo(command.InfoFiles);
    case cli::TCliCommand::TMode::Profile: return cli::RunProfile(command);
    case cli::TCliCommand::TMode::Raw: break;
  }
  return cli::RunRaw(command);
}

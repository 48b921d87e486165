// vaskconverter-cli: converts media files without a display, with the
// window's device profiles or with raw engine options (see cli/command_line.h).

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/listing_run.h"
#include "cli/profile_run.h"
#include "cli/raw_run.h"

int main(int argc, char* argv[]) {
  // A reader that goes away (vaskconverter-cli ... | head -1) must not end
  // a run: writing to standard output then only fails.
  cli::IgnoreBrokenPipes();
  const std::vector<std::string> args(argv + 1, argv + argc);
  cli::TCliCommand command;
  std::string error;
  if (!cli::ParseCommandLine(args, command, error)) {
    std::fprintf(stderr, "error: %s\n%s", error.c_str(), cli::UsageText());
    return cli::kExitUsage;
  }
  // Noted from the start, so that a signal while the inputs are still being
  // read stops the conversion as soon as it starts instead of being lost.
  if (command.Mode == cli::TCliCommand::TMode::Profile || command.Mode == cli::TCliCommand::TMode::Raw) {
    cli::CatchInterrupts();
  }
  switch (command.Mode) {
    case cli::TCliCommand::TMode::Help:
      std::fputs(cli::UsageText(), stdout);
      return cli::kExitSuccess;
    case cli::TCliCommand::TMode::Version: return cli::PrintVersion();
    case cli::TCliCommand::TMode::ListProfiles: return cli::ListProfiles();
    case cli::TCliCommand::TMode::Info: return cli::PrintFileInfo(command.InfoFiles);
    case cli::TCliCommand::TMode::Profile: return cli::RunProfile(command);
    case cli::TCliCommand::TMode::Raw: break;
  }
  return cli::RunRaw(command);
}

#pragma once

// Profile mode of vaskconverter-cli: every input file converted with a
// device profile into the output folder, one encoder task per file, built
// exactly as the window's conversion driver builds them
// (encoder/profile_output_records.h); at most -j tasks at once.

#include "cli/command_line.h"
#include "cli/exit_codes.h"

namespace cli {

// Runs ACommand (TMode::Profile): progress lines while converting, then one
// line per file, "done: INPUT -> OUTPUT (SIZE bytes)" on standard output or
// "failed: INPUT: TEXT" / "stopped: INPUT" on standard error. Gives the exit
// code.
int RunProfile(const TCliCommand& ACommand);

}  // namespace cli

#pragma once

// Raw mode of vaskconverter-cli: one engine, configured step by step from
// the command line, converting on its worker thread while this thread waits
// (an interrupt signal stops the conversion, which still finishes its
// outputs).

#include "cli/command_line.h"

namespace cli {

// The program's exit codes.
enum TExitCode : int { kExitSuccess = 0, kExitFailed = 1, kExitUsage = 2 };

// Loads the media libraries (from lib/ beside the program when they are
// there, else the system's), runs ACommand and prints progress lines to
// standard output and the log and the failure text to standard error.
int RunRaw(const TCliCommand& ACommand);

}  // namespace cli

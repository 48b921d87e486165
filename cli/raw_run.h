#pragma once

// Raw mode of vaskconverter-cli: one task of the encoder component, each
// input and output added with the options before it as its option text,
// converting on its worker thread while this thread serves the component's
// events (an interrupt signal stops the conversion, which still finishes
// its outputs).

#include "cli/command_line.h"
#include "cli/exit_codes.h"

namespace cli {

// Loads the media libraries (from lib/ beside the program when they are
// there, else the system's), runs ACommand and prints progress lines, the
// log and the failure text to standard error.
int RunRaw(const TCliCommand& ACommand);

}  // namespace cli

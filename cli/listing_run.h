#pragma once

// The modes of vaskconverter-cli that only read: --version, --list-profiles
// and --info.

#include <string>
#include <vector>

namespace cli {

// The program's version, FFmpeg's, and that of every library a conversion
// loads (the seven FFmpeg libraries and the C library they run on), each as
// the library reports it; or why they did not load. Gives the exit code (0).
int PrintVersion();

// One line per installed profile: its file name, a tab, its English title,
// in the device list's order. Gives the exit code.
int ListProfiles();

// The probe's report of each file (the multi-line file information text), or
// "FILE: failed: TEXT" with the probe's failure text, control characters
// shown as "\xHH". Gives the exit code (1 when some file could not be read).
int PrintFileInfo(const std::vector<std::string>& AFiles);

}  // namespace cli

#pragma once

namespace cli {

// The program's exit codes: every file converted, some failed, a usage
// error, stopped by an interrupt signal (Ctrl-C).
enum TExitCode : int { kExitSuccess = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130 };

}  // namespace cli

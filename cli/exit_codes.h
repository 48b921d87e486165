#pragma once

namespace cli {

// The program's exit codes: every file converted, some failed, a usage
// error, stopped by Ctrl-C (128 + SIGINT; a stop by another signal gives
// 128 + its number, see InterruptedExitCode in cli/interrupt.h).
enum TExitCode : int { kExitSuccess = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130 };

}  // namespace cli

#pragma once

// Where the engine's log goes: into the file of --log-file, to standard
// error with -v, else nowhere; at the level of --log.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "media/log/ff_logger.h"

namespace cli {

class TLogOutput {
 public:
  // Sets the logger's level and routes its lines; false with the reason in
  // AError for an unknown level or a log file that cannot be created.
  bool Open(const TLogSettings& ASettings, std::string& AError);
  // Applies the level again, once the libraries are loaded.
  void ApplyLevel() { FLogger.SetLogLevel(FLogger.LogLevel()); }

 private:
  struct TFileCloser {
    void operator()(std::FILE* AFile) const { std::fclose(AFile); }
  };
  media::TFFLogger FLogger;
  std::unique_ptr<std::FILE, TFileCloser> FFile;
};

// Whether the log file of ASettings is one of AFiles (a run's inputs and
// outputs), which opening it would truncate; the usage error in AError.
bool LogFileIsAmong(const TLogSettings& ASettings, const std::vector<std::string>& AFiles, std::string& AError);

}  // namespace cli

/*
 * Routes the logger's lines to a file, to standard error, or both, and refuses a log file that is
 * also an input or output of the run. Open sets the level and the routing. ApplyLevel sets the
 * level again once the libraries are loaded.
 */
#include "cli/log_output.h"

#include <sys/stat.h>

#include <exception>

#include "encoder/output_names.h"

namespace cli {

bool TLogOutput::Open(const TLogSettings& ASettings, std::string& AError) {
  try {
    // Any exception from OptLogLevel is reported as an unknown level name.
    FLogger.OptLogLevel(ASettings.Level);
  } catch (const std::exception&) {
    AError = "unknown log level \"" + ASettings.Level + "\"";
    return false;
  }
  if (!ASettings.FileName.empty()) {
    FFile.reset(std::fopen(ASettings.FileName.c_str(), "w"));
    if (!FFile) {
      AError = "cannot create the log file \"" + ASettings.FileName + "\"";
      return false;
    }
  }
  // Lines are written on the thread that logs them: the main thread only waits.
  FLogger.SetTriggerEventInMainThread(false);
  std::FILE* file = FFile.get();
  const bool toStandardError = ASettings.ToStandardError;
  // With neither a file nor standard error chosen, no callback is set.
  if (!file && !toStandardError) return true;
  // The lambda captures the raw pointer, while FFile keeps owning the file.
  FLogger.SetOnLog([file, toStandardError](const void*, uint32_t, media::TLogLevel, const std::string& AText) {
    if (file) {
      std::fprintf(file, "%s\n", AText.c_str());
      std::fflush(file);
    }
    if (toStandardError) std::fprintf(stderr, "%s\n", AText.c_str());
  });
  return true;
}

bool LogFileIsAmong(const TLogSettings& ASettings, const std::vector<std::string>& AFiles, std::string& AError) {
  if (ASettings.FileName.empty() || !encoder::IsOneOfFiles(ASettings.FileName, AFiles)) return false;
  // A device (/dev/null, a terminal) loses nothing to being opened twice.
  struct stat info {};
  // A name that does not exist yet, such as a planned output, fails stat and is refused like a
  // regular file.
  if (::stat(ASettings.FileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
  AError = "the log file \"" + ASettings.FileName + "\" is an input or an output of this run";
  return true;
}

}  // namespace cli

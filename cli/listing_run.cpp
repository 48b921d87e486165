#include "cli/listing_run.h"

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/installed_profiles.h"
#include "cli/program_folder.h"
#include "media/ff_decoder.h"
#include "media/logger.h"

namespace cli {

int ListProfiles() {
  for (const TInstalledProfile& profile : InstalledProfiles()) {
    const std::string name = profile.FileName.substr(profile.FileName.rfind('/') + 1);
    std::printf("%s\t%s\n", name.c_str(), profile.Title.c_str());
  }
  return kExitSuccess;
}

int PrintFileInfo(const std::vector<std::string>& AFiles) {
  media::TFFLogger logger;  // the probe's messages go nowhere
  std::string error;
  if (!LoadMediaLibraries(error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  TFFDecoder probe;
  int exitCode = kExitSuccess;
  for (const std::string& file : AFiles) {
    if (probe.LoadFile(file)) {
      std::printf("%s:\n%s\n", file.c_str(), probe.FileInfoText().c_str());
    } else {
      std::fprintf(stderr, "%s: failed: %s\n", file.c_str(), probe.LastErrMsg().c_str());
      exitCode = kExitFailed;
    }
    probe.CloseFile();
    std::fflush(stdout);
  }
  return exitCode;
}

}  // namespace cli

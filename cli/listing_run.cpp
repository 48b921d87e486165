#include "cli/listing_run.h"

#include <cstdio>
#include <string>

#include "cli/exit_codes.h"
#include "cli/input_names.h"
#include "cli/installed_profiles.h"
#include "cli/program_folder.h"
#include "cli/terminal_text.h"
#include "media/decode/ff_decoder.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/log/ff_logger.h"

namespace cli {

int PrintVersion() {
  std::printf("vaskconverter-cli %s\n", VASK_VERSION);
  std::string error;
  if (!LoadMediaLibraries(error)) {
    std::printf("FFmpeg libraries: not loaded: %s\n", TerminalSafe(error, "\n").c_str());
    return kExitSuccess;
  }
  const auto version = [](unsigned AVersion) {
    return std::to_string(AVersion >> 16) + "." + std::to_string((AVersion >> 8) & 0xFF) + "." +
           std::to_string(AVersion & 0xFF);
  };
  std::printf("FFmpeg %s\n", media::ff::avutil.av_version_info());
  std::printf("libavutil %s\n", version(media::ff::avutil.avutil_version()).c_str());
  std::printf("libavcodec %s\n", version(media::ff::avcodec.avcodec_version()).c_str());
  std::printf("libavformat %s\n", version(media::ff::avformat.avformat_version()).c_str());
  return kExitSuccess;
}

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
    // Titles and tags come from the file: shown so that none can drive the terminal.
    const std::string name = TerminalSafe(file);
    if (probe.LoadFile(LibraryName(file))) {
      std::printf("%s:\n%s\n", name.c_str(), TerminalSafe(probe.FileInfoText(), "\n\t").c_str());
    } else {
      std::fprintf(stderr, "%s: failed: %s\n", name.c_str(), TerminalSafe(probe.LastErrMsg()).c_str());
      exitCode = kExitFailed;
    }
    probe.CloseFile();
    std::fflush(stdout);
  }
  return exitCode;
}

}  // namespace cli

/*
 * Runs the three modes that only read. PrintVersion and PrintFileInfo load the media libraries
 * first, while ListProfiles reads only the profile files. Each mode writes to standard output and
 * returns an exit code. File names and probe texts go through TerminalSafe before they are
 * printed.
 */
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
#include "media/loader/library_id.h"
#include "media/log/ff_logger.h"

namespace cli {

namespace {

// A library's version number (major << 16 | minor << 8 | micro) as "59.37.100".
std::string Dotted(unsigned AVersion) {
  // Example: 0x3B2564 splits into 0x3B = 59, 0x25 = 37 and 0x64 = 100, giving "59.37.100".
  return std::to_string(AVersion >> 16) + "." + std::to_string((AVersion >> 8) & 0xFF) + "." +
         std::to_string(AVersion & 0xFF);
}

// ALib's name and the version it reports of itself, through its entry table.
std::string VersionLine(media::TLibrary ALib) {
  namespace ff = media::ff;
  switch (ALib) {
    case media::avCodec: return "libavcodec " + Dotted(ff::avcodec.avcodec_version());
    case media::avDevice: return "libavdevice " + Dotted(ff::avdevice.avdevice_version());
    case media::avFilter: return "libavfilter " + Dotted(ff::avfilter.avfilter_version());
    case media::avFormat: return "libavformat " + Dotted(ff::avformat.avformat_version());
    case media::avUtil: return "libavutil " + Dotted(ff::avutil.avutil_version());
    case media::swScale: return "libswscale " + Dotted(ff::swscale.swscale_version());
    case media::swResample: return "libswresample " + Dotted(ff::swresample.swresample_version());
    case media::myUtil: return std::string("libc ") + ff::myutil.gnu_get_libc_version();
  }
  // Reached only for a value outside the listed enumerators; the caller then prints an empty line.
  return {};
}

}  // namespace

int PrintVersion() {
  std::printf("vaskconverter-cli %s\n", VASK_VERSION);
  std::string error;
  // A failed load still exits with 0, since the program's own version is already printed.
  if (!LoadMediaLibraries(error)) {
    std::printf("FFmpeg libraries: not loaded: %s\n", TerminalSafe(error, "\n").c_str());
    return kExitSuccess;
  }
  std::printf("FFmpeg %s\n", media::ff::avutil.av_version_info());
  // Every library the conversions load, so that the list cannot fall behind the loader's.
  for (const media::TLibrary library : media::EncoderLibraries.Members()) {
    std::printf("%s\n", VersionLine(library).c_str());
  }
  return kExitSuccess;
}

int ListProfiles() {
  for (const TInstalledProfile& profile : InstalledProfiles()) {
    // For a name with no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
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
    // LibraryName keeps a local file whose name holds a colon from being opened as a URL.
    if (probe.LoadFile(LibraryName(file))) {
      std::printf("%s:\n%s\n", name.c_str(), TerminalSafe(probe.FileInfoText(), "\n\t").c_str());
    } else {
      std::fprintf(stderr, "%s: failed: %s\n", name.c_str(), TerminalSafe(probe.LastErrMsg()).c_str());
      exitCode = kExitFailed;
    }
    // One decoder serves every file, so each file is closed before the next, whether its load
    // worked or not. The flush puts each report out before the next probe starts.
    probe.CloseFile();
    std::fflush(stdout);
  }
  return exitCode;
}

}  // namespace cli

#include "cli/program_folder.h"

#include <unistd.h>

#include "media/library_id.h"
#include "media/loader.h"

namespace cli {

std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return "./";
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

bool LoadMediaLibraries(std::string& AError) {
  return media::LoadAVLib(ProgramFolder() + "lib/", media::EncoderLibraries, AError);
}

}  // namespace cli

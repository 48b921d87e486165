#include "cli/program_folder.h"

#include "media/library_id.h"
#include "media/loader.h"
#include "platform/special_folders.h"

namespace cli {

std::string ProgramFolder() {
  const std::string folder = platform::ApplicationFolder();
  return folder.empty() ? "./" : folder;
}

bool LoadMediaLibraries(std::string& AError) {
  return media::LoadAVLib(ProgramFolder() + "lib/", media::EncoderLibraries, AError);
}

}  // namespace cli

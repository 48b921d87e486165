#include "cli/program_folder.h"

#include "media/library_id.h"
#include "media/loader.h"
#include "platform/special_folders.h"

namespace cli {

std::string ProgramFolder() { return platform::DataFolder(); }

bool LoadMediaLibraries(std::string& AError) {
  return media::LoadAVLib(ProgramFolder() + "lib/", media::EncoderLibraries, AError);
}

}  // namespace cli

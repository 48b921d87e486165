#include "cli/program_folder.h"

#include "media/library_id.h"
#include "media/loader.h"
#include "media/native_filters.h"
#include "platform/special_folders.h"

namespace cli {

std::string ProgramFolder() { return platform::DataFolder(); }

bool LoadMediaLibraries(std::string& AError) {
  if (!media::LoadAVLib(ProgramFolder() + "lib/", media::EncoderLibraries, AError)) return false;
  // Filter texts may name the program's own filters, as in the window.
  media::RegisterProgramFilters();
  return true;
}

}  // namespace cli

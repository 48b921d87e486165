#include "cli/program_folder.h"

#include "media/filters/native_filter_registry.h"
#include "media/loader/ff_loader.h"
#include "media/loader/library_id.h"
#include "media/loader/library_search.h"
#include "platform/special_folders.h"

namespace cli {

std::string ProgramFolder() { return platform::DataFolder(); }

bool LoadMediaLibraries(std::string& AError) {
  const std::string libraryFolder = ProgramFolder() + "lib/";
  if (!media::LoadAVLib(libraryFolder, media::EncoderLibraries, AError)) {
    AError += "\n" + media::LibrarySearchText(media::LibrarySearchOf(media::EncoderLibraries, libraryFolder));
    return false;
  }
  // Filter texts may name the program's own filters, as in the window.
  media::RegisterProgramFilters();
  return true;
}

}  // namespace cli

#pragma once

// The device profiles installed in profile/ beside the program, read with
// the pass phrase of product.ini, and the profile a command line names.

#include <string>
#include <vector>

#include "settings/video_profile.h"

namespace cli {

struct TInstalledProfile {
  std::string FileName;  // full name of the .pf file
  std::string Title;     // English title
};

// The installed profiles in the device list's order (file names without
// regard to case); a file that does not load is left out.
std::vector<TInstalledProfile> InstalledProfiles();

// Loads the profile AName names into AProfile: a path to a .pf file, a file
// name in profile/, or an English title of an installed profile. False with
// the reason in AError.
bool LoadNamedProfile(const std::string& AName, TVideoProfile& AProfile, std::string& AError);

}  // namespace cli

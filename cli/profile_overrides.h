#pragma once

// --set name=value: the six values of the advanced settings dialog
// (vbitrate, framerate, size, abitrate, samplerate, channels), checked and
// written into the profile as the dialog does, with the dialog's messages
// (the English language file beside the program).

#include <string>
#include <vector>

#include "settings/video_profile.h"

namespace cli {

// Applies the "name=value" texts of ASets, later ones winning, to AProfile.
// Nothing is written when ASets is empty. False with the reason in AError
// for an unknown name or a value that does not have its form (the dialog's
// message for the first such value); AProfile is then unchanged.
bool ApplyProfileOverrides(const std::vector<std::string>& ASets, TVideoProfile& AProfile, std::string& AError);

}  // namespace cli

/*
 * Finds and loads device profiles. NewProfile gives each load the pass phrase from product.ini
 * beside the program, and LoadFile turns a loader exception into an error text. LoadNamedProfile
 * tries an installed file name first, then a path, then a title among InstalledProfiles.
 */
#include "cli/installed_profiles.h"

#include <exception>
#include <filesystem>

#include "cli/program_folder.h"
#include "platform/ini_file.h"
#include "settings/profile_cipher.h"
#include "settings/profile_folder.h"

namespace cli {

namespace {

// A profile object with the installation's pass phrase.
TVideoProfile NewProfile() {
  TVideoProfile profile;
  profile.SetPassPhrase(platform::IniFile(ProgramFolder() + "product.ini")
                            .ReadString("profile", "passPhrase", settings::kDefaultProfilePassPhrase));
  return profile;
}

bool LoadFile(const std::string& AFileName, TVideoProfile& AProfile, std::string& AError) {
  // A fresh object each time, so nothing from an earlier load stays in AProfile.
  AProfile = NewProfile();
  try {
    AProfile.LoadProfileFromFile(AFileName);
    return true;
  } catch (const std::exception& e) {
    AError = "profile \"" + AFileName + "\": " + e.what();
    return false;
  }
}

bool IsFile(const std::string& APath) {
  std::error_code error;
  return std::filesystem::is_regular_file(APath, error);
}

}  // namespace

std::vector<TInstalledProfile> InstalledProfiles() {
  std::vector<TInstalledProfile> profiles;
  for (const std::string& file : settings::ListProfileFiles(ProgramFolder() + "profile")) {
    TVideoProfile profile;
    std::string error;
    // A profile that fails to load is left out of the list, and its error text is dropped.
    if (LoadFile(file, profile, error)) profiles.push_back({file, profile.GetProfileName()});
  }
  return profiles;
}

bool LoadNamedProfile(const std::string& AName, TVideoProfile& AProfile, std::string& AError) {
  const std::string installed = ProgramFolder() + "profile/" + AName;
  // A name with a slash is never looked up in profile/, so "x/y.pf" is only taken as a path.
  if (AName.find('/') == std::string::npos && IsFile(installed)) return LoadFile(installed, AProfile, AError);
  if (IsFile(AName)) return LoadFile(AName, AProfile, AError);
  // Titles are compared exactly, and the first match in list order wins. Each title lookup loads
  // every installed profile.
  for (const TInstalledProfile& profile : InstalledProfiles()) {
    if (profile.Title == AName) return LoadFile(profile.FileName, AProfile, AError);
  }
  AError = "no profile \"" + AName + "\" (see --list-profiles)";
  return false;
}

}  // namespace cli

#pragma once

// What lies beside the program, or in the installed data folder
// (../share/vaskconverter): the media libraries in lib/, the device profiles
// in profile/, the language files in language/ and product.ini.

#include <string>

namespace cli {

// The program's data folder (platform::DataFolder), ending in "/".
std::string ProgramFolder();

// Loads the media libraries (from lib/ beside the program when they are
// there, else the system's) and registers the program's own picture
// filters; false with the loader's text in AError, followed by the places
// searched and the Debian packages to install.
bool LoadMediaLibraries(std::string& AError);

}  // namespace cli

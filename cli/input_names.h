#pragma once

// How the command line's names reach the media library, which takes
// "scheme:rest" as a URL of one of its protocols ("pipe:x.mp4" would read
// standard input): a name that exists as a local file is opened as that
// file, whatever its letters; any other name is a URL only when the library
// knows its scheme, and a local path otherwise (which then fails as a
// missing file).

#include <string>

namespace cli {

// AName as the library must be given it: "./" + AName for a local name that
// the library would take as a URL, else AName. Needs the media libraries.
std::string LibraryName(const std::string& AName);

// Whether the library takes AName as a URL of one of its protocols rather
// than a local file. Needs the media libraries.
bool NamesAUrl(const std::string& AName);

}  // namespace cli

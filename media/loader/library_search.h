#pragma once

// Where a media library is looked for, and which Debian packages hold the
// libraries: what a user needs to hear when FFmpeg cannot be loaded.

#include <string>
#include <vector>

#include "media/loader/library_id.h"

namespace media {

struct TLibrarySearch {
  // In the order they are tried: the program's own library folder (when
  // one is set), then the system's search of this process, as the dynamic
  // linker reports it (LD_LIBRARY_PATH's folders, the linker's cache
  // /etc/ld.so.cache, the system's default folders).
  std::vector<std::string> Places;
  // The Debian packages of the libraries of the set, in identifier order;
  // the C library, a part of every system, has none.
  std::vector<std::string> Packages;
};

// The search for ALibs when ALibraryFolder is the program's library folder.
TLibrarySearch LibrarySearchOf(TLibraries ALibs, const std::string& ALibraryFolder);

// The Debian package that holds a library: "libavcodec59" for avCodec (the
// base name and major version of its file); empty for the C library.
std::string DebianPackageOf(TLibrary ALib);

// The English text of LibrarySearchText: its first %s takes the places, its
// second the packages.
extern const char* const kLibrarySearchPattern;

// APattern (a format text: the places, then the packages, each list joined
// by blanks and commas as a reader expects) with ASearch's lists; the
// English pattern gives two lines for people, after the loader's message:
//   "Looked for the FFmpeg 5.1 libraries in: FOLDER, /etc/ld.so.cache, ..."
//   "On Debian, install them with: apt-get install PACKAGE ..."
std::string LibrarySearchText(const TLibrarySearch& ASearch, const std::string& APattern = kLibrarySearchPattern);

}  // namespace media

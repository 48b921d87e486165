#pragma once

#include <span>
#include <string>

#include "media/loader/library_id.h"

namespace media {

// Fills a library's entry-point table from its loaded module (AHandle, from the
// file AFileName), in the order of its list, then runs the library's
// registration step. The first missing entry point raises ELibraryError
// ("Load function %s@%s error: %s"); the entries resolved before it stay set
// until the table is cleared.
using TFixupProc = void (*)(const std::string& AFileName, void* AHandle);

// Clears a library's entry-point table.
using TUnfixProc = void (*)();

struct TLibraryEntries {
  TFixupProc Fixup;
  TUnfixProc Unfix;
  std::span<const char* const> Names;  // the entry points, in resolution order
};

const TLibraryEntries& EntriesOf(TLibrary ALib);

}  // namespace media

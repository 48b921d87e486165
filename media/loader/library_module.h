#pragma once

#include <string>

#include "platform/exceptions.h"

namespace media {

// A library module that could not be used: the text names the entry point and
// the file ("Load function %s@%s error: %s").
class ELibraryError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

enum class TEntryKind { ekFunction, ekVariable };

// Loads one module. When AFolder is not empty and holds AFileName, the module is
// loaded from there by its full path (its own dependencies are found through its
// RUNPATH or the system's search); otherwise the bare AFileName goes through the
// system's search. Returns the module handle, or null with the system's text of
// the failure in AErrorText.
void* LoadModule(const std::string& AFolder, const std::string& AFileName, std::string& AErrorText);

// Releases a handle returned by LoadModule.
void FreeModule(void* AHandle);

// The address of the entry point AName in a loaded module. A missing one raises
// ELibraryError "Load function %s@%s error: %s" (or "Load variable ..." for a
// variable) with AName, AFileName and the system's text of the failure.
void* ResolveEntry(void* AHandle, const char* AName, const std::string& AFileName, TEntryKind AKind);

}  // namespace media

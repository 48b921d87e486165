#include "media/loader/library_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/format.h"

namespace media {

namespace {

// dlerror() keeps its text per thread; it is null when nothing failed.
std::string TakeSystemError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

bool FileExistsIn(const std::string& folder, const std::string& fileName) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(folder) / fileName, error);
}

}  // namespace

void* LoadModule(const std::string& AFolder, const std::string& AFileName, std::string& AErrorText) {
  const std::string path = !AFolder.empty() && FileExistsIn(AFolder, AFileName)
                               ? (std::filesystem::path(AFolder) / AFileName).string()
                               : AFileName;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) AErrorText = TakeSystemError();
  return handle;
}

void FreeModule(void* AHandle) {
#ifdef VASK_KEEP_LIBRARIES_MAPPED
  // Leak-checking builds: a library's globals stay mapped, so what the
  // library keeps in them is seen as reachable rather than as leaked.
  (void)AHandle;
#else
  if (AHandle) dlclose(AHandle);
#endif
}

void* ResolveEntry(void* AHandle, const char* AName, const std::string& AFileName, TEntryKind AKind) {
  dlerror();  // forget an earlier failure, so that the test below sees only this look-up
  void* address = dlsym(AHandle, AName);
  if (!address) {
    const char* pattern = AKind == TEntryKind::ekFunction ? "Load function %s@%s error: %s"
                                                          : "Load variable %s@%s error: %s";
    throw ELibraryError(platform::Format(pattern, AName, AFileName, TakeSystemError()));
  }
  return address;
}

}  // namespace media

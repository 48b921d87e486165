#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "media/ffmpeg/ffmpeg_fixup.h"
#include "media/loader/library_id.h"

namespace media {

// The fixed description of one library.
struct TLibraryItem {
  TLibrary Lib;
  const char* Name;  // base name: "avcodec" gives libavcodec.so.<Version>
  bool SysLib;       // a system library: always found through the system's search
  int32_t Version;   // major version in the file name, -1 for none
  TFixupProc Fixup;
  TUnfixProc Unfix;
};

// What the loader knows about one library at run time.
struct TLibraryStatus {
  TLibrary Lib = avCodec;
  std::string Name;        // a file name replacing the built one when not empty
  void* Handle = nullptr;  // the module, null when not loaded
  bool Fixuped = false;    // every entry point resolved and the registration step run
};

// Loads the media libraries at run time and resolves their entry points into
// the process-wide tables of media/ffmpeg/ffmpeg_api.h. A library counts as loaded
// only when its module is present and every entry point was found; a
// successful Load also runs the hooks that attach the system to the library
// (the codec lock manager for avCodec, the log callback for avUtil).
//
// One loader exists for the whole process (FFLoaderInstance), used on the main
// thread only, while no task runs.
class TFFLoader {
 public:
  TFFLoader();
  // Unloads every library.
  ~TFFLoader();

  TFFLoader(const TFFLoader&) = delete;
  TFFLoader& operator=(const TFFLoader&) = delete;

  // Loads and resolves one library; true when it is loaded afterwards. The
  // hooks run on every successful call, also when it was loaded already.
  bool Load(TLibrary ALib);
  // Loads the members in identifier order; at the first failure unloads every
  // member and returns false. An empty set is refused (std::invalid_argument).
  bool Load(TLibraries ALibs);

  bool Loaded(TLibrary ALib) const;
  bool Loaded(TLibraries ALibs) const;

  void Unload(TLibrary ALib);
  void Unload(TLibraries ALibs);

  // The folder that libraries whose file name has no folder are loaded from
  // when they are present there.
  const std::string& LibraryPath() const { return libraryPath_; }
  void SetLibraryPath(std::string APath) { libraryPath_ = std::move(APath); }

  // Text of the last load or resolution failure.
  const std::string& LastErrMsg() const { return lastErrMsg_; }

  // Whether loading avUtil installs the logger's callback (default true).
  bool InstallLogger() const { return installLogger_; }
  void SetInstallLogger(bool AValue) { installLogger_ = AValue; }

  // The file name that replaces a library's built one (empty: the built one).
  void SetLibraryName(TLibrary ALib, std::string AFileName);

  // The file name built from the library table, e.g. "libavcodec.so.59".
  static std::string BuiltFileName(TLibrary ALib);

 private:
  std::string FileNameOf(TLibrary ALib) const;
  bool LoadModuleOf(TLibrary ALib, const std::string& AFileName);
  void FixupLibrary(TLibrary ALib, const std::string& AFileName);
  void RunHook(TLibrary ALib);

  std::array<TLibraryStatus, kLibraryCount> status_;  // main thread only
  std::string libraryPath_;                          // main thread only
  std::string lastErrMsg_;                           // main thread only
  bool installLogger_ = true;                        // main thread only
};

// The process-wide loader, created when the program starts. At program end the
// codec lock manager is made a no-op, the floating-point environment of the
// start is restored and every library is unloaded.
TFFLoader& FFLoaderInstance();

// What a component's LoadAVLib does: sets the loader's library folder to APath
// and loads ALibs; on failure ALastErrMsg receives the loader's text.
bool LoadAVLib(const std::string& APath, TLibraries ALibs, std::string& ALastErrMsg);

}  // namespace media

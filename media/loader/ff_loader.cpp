#include "media/loader/ff_loader.h"

#include <filesystem>
#include <stdexcept>

#include "media/ffmpeg/codec_lock.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/fp_env.h"
#include "media/filters/native_filter_registry.h"
#include "media/loader/library_module.h"
#include "media/log/ff_logger.h"
#include "platform/format.h"

namespace media {

namespace {

// Indexed by TLibrary. The versions are the major versions of the headers the
// system is built against, so a library of another series is not picked up.
const TLibraryItem& ItemOf(TLibrary lib) {
  auto item = [](TLibrary id, const char* name, bool sysLib, int32_t version) {
    return TLibraryItem{id, name, sysLib, version, EntriesOf(id).Fixup, EntriesOf(id).Unfix};
  };
  static const std::array<TLibraryItem, kLibraryCount> table{{
      item(avCodec, "avcodec", false, LIBAVCODEC_VERSION_MAJOR),
      item(avDevice, "avdevice", false, LIBAVDEVICE_VERSION_MAJOR),
      item(avFilter, "avfilter", false, LIBAVFILTER_VERSION_MAJOR),
      item(avFormat, "avformat", false, LIBAVFORMAT_VERSION_MAJOR),
      item(avUtil, "avutil", false, LIBAVUTIL_VERSION_MAJOR),
      item(swScale, "swscale", false, LIBSWSCALE_VERSION_MAJOR),
      item(swResample, "swresample", false, LIBSWRESAMPLE_VERSION_MAJOR),
      item(myUtil, "c", true, 6),
  }};
  return table.at(static_cast<size_t>(lib));
}

std::string WithTrailingSlash(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The loader lives for the whole process, together with the floating-point
// environment it saved when the program started.
struct TLoaderProcess {
  TFFLoader Loader;
  TSavedFPEnvironment FPEnvironment;

  // Members end in reverse order: the environment is restored, then every
  // library is unloaded, with the lock manager already silent.
  ~TLoaderProcess() { SetCodecLockEnding(true); }
};

TLoaderProcess& LoaderProcess() {
  static TLoaderProcess process;
  return process;
}

// Creates the loader while the program starts, on the main thread, whose
// floating-point environment it saves.
[[maybe_unused]] const bool loaderCreatedAtStart = (LoaderProcess(), true);

}  // namespace

TFFLoader::TFFLoader() {
  for (int i = 0; i < kLibraryCount; ++i) status_[static_cast<size_t>(i)].Lib = static_cast<TLibrary>(i);
}

TFFLoader::~TFFLoader() { Unload(AllLibraries); }

std::string TFFLoader::BuiltFileName(TLibrary ALib) {
  const TLibraryItem& item = ItemOf(ALib);
  std::string name = std::string("lib") + item.Name + ".so";
  if (item.Version >= 0) name += "." + std::to_string(item.Version);
  return name;
}

void TFFLoader::SetLibraryName(TLibrary ALib, std::string AFileName) {
  status_.at(static_cast<size_t>(ALib)).Name = std::move(AFileName);
}

std::string TFFLoader::FileNameOf(TLibrary ALib) const {
  const TLibraryStatus& status = status_.at(static_cast<size_t>(ALib));
  return status.Name.empty() ? BuiltFileName(ALib) : status.Name;
}

bool TFFLoader::Load(TLibrary ALib) {
  TLibraryStatus& status = status_.at(static_cast<size_t>(ALib));
  const std::string fileName = FileNameOf(ALib);
  if (!status.Handle && !LoadModuleOf(ALib, fileName)) return false;
  if (!status.Fixuped) FixupLibrary(ALib, fileName);
  if (!status.Fixuped) Unload(ALib);
  if (Loaded(ALib)) RunHook(ALib);
  return Loaded(ALib);
}

bool TFFLoader::LoadModuleOf(TLibrary ALib, const std::string& AFileName) {
  const std::filesystem::path path(AFileName);
  std::string folder = path.has_parent_path() ? WithTrailingSlash(path.parent_path().string()) : std::string();
  const std::string bareName = path.filename().string();
  if (folder.empty() && !libraryPath_.empty() && !ItemOf(ALib).SysLib) folder = WithTrailingSlash(libraryPath_);

  std::string systemError;
  void* handle = LoadModule(folder, bareName, systemError);
  if (!handle) {
    lastErrMsg_ = platform::Format("Load library %s error: %s", folder + bareName, systemError);
    return false;
  }
  status_.at(static_cast<size_t>(ALib)).Handle = handle;
  return true;
}

void TFFLoader::FixupLibrary(TLibrary ALib, const std::string& AFileName) {
  TLibraryStatus& status = status_.at(static_cast<size_t>(ALib));
  try {
    ItemOf(ALib).Fixup(AFileName, status.Handle);
    status.Fixuped = true;
  } catch (const platform::Exception& error) {
    lastErrMsg_ = error.Message();
    // The entries resolved before the failure would point into a module that
    // is about to be freed.
    ItemOf(ALib).Unfix();
  }
}

void TFFLoader::RunHook(TLibrary ALib) {
  switch (ALib) {
    case avCodec:
      RegisterCodecLockManager();
      break;
    case avUtil:
      if (installLogger_) FFLoggerInstance().InstallAVLogCallback();
      break;
    case avFilter:
      // Skipped while the library has a "rotate" of its own.
      NativeFilters().Register(RotateFilter());
      break;
    default:
      // The format library has no process-wide interrupt hook: every format
      // context gets MakeInterruptCB() when it is opened. Protocols cannot be
      // registered from outside the libraries.
      break;
  }
}

bool TFFLoader::Load(TLibraries ALibs) {
  if (ALibs.Empty()) throw std::invalid_argument("TFFLoader::Load: empty library set");
  for (TLibrary lib : ALibs.Members()) {
    if (!Load(lib)) {
      Unload(ALibs);
      return false;
    }
  }
  return true;
}

bool TFFLoader::Loaded(TLibrary ALib) const {
  const TLibraryStatus& status = status_.at(static_cast<size_t>(ALib));
  return status.Handle && status.Fixuped;
}

bool TFFLoader::Loaded(TLibraries ALibs) const {
  if (ALibs.Empty()) throw std::invalid_argument("TFFLoader::Loaded: empty library set");
  for (TLibrary lib : ALibs.Members()) {
    if (!Loaded(lib)) return false;
  }
  return true;
}

void TFFLoader::Unload(TLibrary ALib) {
  TLibraryStatus& status = status_.at(static_cast<size_t>(ALib));
  if (status.Fixuped) {
    if (ALib == avCodec) UnregisterCodecLockManager();
    ItemOf(ALib).Unfix();
    status.Fixuped = false;
  }
  if (status.Handle) {
    FreeModule(status.Handle);
    status.Handle = nullptr;
  }
}

void TFFLoader::Unload(TLibraries ALibs) {
  if (ALibs.Empty()) throw std::invalid_argument("TFFLoader::Unload: empty library set");
  for (TLibrary lib : ALibs.Members()) Unload(lib);
}

TFFLoader& FFLoaderInstance() { return LoaderProcess().Loader; }

bool LoadAVLib(const std::string& APath, TLibraries ALibs, std::string& ALastErrMsg) {
  TFFLoader& loader = FFLoaderInstance();
  loader.SetLibraryPath(APath);
  const bool loaded = loader.Load(ALibs);
  if (!loaded) ALastErrMsg = loader.LastErrMsg();
  return loaded;
}

}  // namespace media

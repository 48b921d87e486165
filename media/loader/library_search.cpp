#include "media/loader/library_search.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "media/loader/ff_loader.h"
#include "platform/format.h"

namespace media {

namespace {

constexpr const char* kLinkerCache = "/etc/ld.so.cache";

std::string Joined(const std::vector<std::string>& AItems, const char* ASeparator) {
  std::string text;
  for (const std::string& item : AItems) {
    if (!text.empty()) text += ASeparator;
    text += item;
  }
  return text;
}

// The folders of LD_LIBRARY_PATH, split as the dynamic linker splits it.
std::vector<std::string> LibraryPathFolders() {
  const char* value = std::getenv("LD_LIBRARY_PATH");
  std::vector<std::string> folders;
  std::string folder;
  for (const char* c = value ? value : ""; ; ++c) {
    if (*c == ':' || *c == ';' || *c == '\0') {
      if (!folder.empty()) folders.push_back(folder);
      folder.clear();
      if (*c == '\0') break;
    } else {
      folder += *c;
    }
  }
  return folders;
}

// The folders the dynamic linker searches for a bare name opened from the
// program, as it lists them: LD_LIBRARY_PATH's, then the system's default
// ones (the programs carry no RUNPATH). Its cache is read in between, so it
// is named there. Only the cache when the linker cannot tell.
std::vector<std::string> LinkerSearchPlaces() {
  std::vector<std::string> places;
  const std::unique_ptr<void, int (*)(void*)> program(dlopen(nullptr, RTLD_LAZY), &dlclose);
  Dl_serinfo size{};
  if (program && dlinfo(program.get(), RTLD_DI_SERINFOSIZE, &size) == 0) {
    // The list and its strings live in one block of dls_size bytes.
    const std::unique_ptr<Dl_serinfo, void (*)(void*)> info(static_cast<Dl_serinfo*>(std::malloc(size.dls_size)),
                                                            &std::free);
    if (info) *info = size;
    if (info && dlinfo(program.get(), RTLD_DI_SERINFO, info.get()) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) places.emplace_back(info->dls_serpath[i].dls_name);
    }
  }
  const std::vector<std::string> fromEnvironment = LibraryPathFolders();
  auto cache = places.begin();
  while (cache != places.end() &&
         std::find(fromEnvironment.begin(), fromEnvironment.end(), *cache) != fromEnvironment.end()) {
    ++cache;
  }
  places.insert(cache, kLinkerCache);
  return places;
}

}  // namespace

std::string DebianPackageOf(TLibrary ALib) {
  if (ALib == myUtil) return std::string();
  // "libavcodec.so.59" is in the package "libavcodec59".
  const std::string file = TFFLoader::BuiltFileName(ALib);
  const size_t so = file.find(".so.");
  return file.substr(0, so) + file.substr(so + 4);
}

TLibrarySearch LibrarySearchOf(TLibraries ALibs, const std::string& ALibraryFolder) {
  TLibrarySearch search;
  if (!ALibraryFolder.empty()) search.Places.push_back(ALibraryFolder);
  for (std::string& place : LinkerSearchPlaces()) search.Places.push_back(std::move(place));
  for (TLibrary lib : ALibs.Members()) {
    std::string package = DebianPackageOf(lib);
    if (!package.empty()) search.Packages.push_back(std::move(package));
  }
  return search;
}

const char* const kLibrarySearchPattern =
    "Looked for the FFmpeg 5.1 libraries in: %s\nOn Debian, install them with: apt-get install %s";

std::string LibrarySearchText(const TLibrarySearch& ASearch, const std::string& APattern) {
  return platform::Format(APattern, Joined(ASearch.Places, ", "), Joined(ASearch.Packages, " "));
}

}  // namespace media

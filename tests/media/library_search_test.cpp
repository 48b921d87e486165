// Where the media libraries are looked for and which Debian packages hold
// them, checked against the libraries this process has actually loaded.

#include "media/loader/library_search.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "media/ffmpeg/ffmpeg_api.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

using testing::MediaLibrariesTest;

// The file an entry point of a loaded library lives in.
std::string FileOf(const void* AEntry) {
  Dl_info info{};
  if (dladdr(AEntry, &info) == 0 || !info.dli_fname) return std::string();
  return info.dli_fname;
}

// The Debian package dpkg names as the owner of APath ("" when it cannot tell).
std::string OwnerPackage(const std::string& APath) {
  const std::string command = "dpkg-query -S '" + APath + "' 2>/dev/null";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return std::string();
  char line[512] = {};
  if (!std::fgets(line, sizeof line, pipe.get())) return std::string();
  // "libavcodec59:amd64: /usr/lib/x86_64-linux-gnu/libavcodec.so.59"
  std::string owner(line);
  owner = owner.substr(0, owner.find(": "));
  return owner.substr(0, owner.find(':'));
}

struct TLoadedLibrary {
  TLibrary Lib;
  const void* Entry;  // an entry point the loader resolved in it
};

std::vector<TLoadedLibrary> LoadedLibraries() {
  return {{avCodec, reinterpret_cast<const void*>(ff::avcodec.avcodec_version)},
          {avDevice, reinterpret_cast<const void*>(ff::avdevice.avdevice_version)},
          {avFilter, reinterpret_cast<const void*>(ff::avfilter.avfilter_version)},
          {avFormat, reinterpret_cast<const void*>(ff::avformat.avformat_version)},
          {avUtil, reinterpret_cast<const void*>(ff::avutil.avutil_version)},
          {swScale, reinterpret_cast<const void*>(ff::swscale.swscale_version)},
          {swResample, reinterpret_cast<const void*>(ff::swresample.swresample_version)}};
}

class LibrarySearchTest : public MediaLibrariesTest {};

// The system found each library in one of the places the search names,
// after the program's own folder.
TEST_F(LibrarySearchTest, ThePlacesHoldWhereEachLibraryWasFound) {
  const TLibrarySearch search = LibrarySearchOf(EncoderLibraries, "/opt/vask/lib/");
  ASSERT_FALSE(search.Places.empty());
  EXPECT_EQ(search.Places.front(), "/opt/vask/lib/");
  EXPECT_NE(std::find(search.Places.begin(), search.Places.end(), "/etc/ld.so.cache"), search.Places.end());
  for (const TLoadedLibrary& loaded : LoadedLibraries()) {
    const std::string file = FileOf(loaded.Entry);
    ASSERT_FALSE(file.empty()) << TFFLoader::BuiltFileName(loaded.Lib);
    const std::string folder = std::filesystem::path(file).parent_path().string();
    EXPECT_NE(std::find(search.Places.begin() + 1, search.Places.end(), folder), search.Places.end())
        << file << " is in none of the places named";
  }
  EXPECT_EQ(LibrarySearchOf(EncoderLibraries, "").Places.front(), search.Places[1]) << "no empty own folder";
}

// Each package named is the one dpkg says holds the library loaded.
TEST_F(LibrarySearchTest, EachPackageIsTheOwnerOfItsLibrary) {
  if (OwnerPackage(FileOf(reinterpret_cast<const void*>(&dlopen))).empty()) {
    GTEST_SKIP() << "dpkg cannot tell which package holds the C library here";
  }
  for (const TLoadedLibrary& loaded : LoadedLibraries()) {
    const std::string file = std::filesystem::canonical(FileOf(loaded.Entry)).string();
    // dpkg knows a library under the name its package installed it by.
    std::string owner = OwnerPackage(file);
    if (owner.empty()) owner = OwnerPackage(FileOf(loaded.Entry));
    EXPECT_EQ(DebianPackageOf(loaded.Lib), owner) << file;
  }
  EXPECT_EQ(DebianPackageOf(myUtil), "");
  const TLibrarySearch search = LibrarySearchOf(DecoderLibraries, "");
  EXPECT_EQ(search.Packages, (std::vector<std::string>{DebianPackageOf(avCodec), DebianPackageOf(avFormat),
                                                       DebianPackageOf(avUtil), DebianPackageOf(swScale),
                                                       DebianPackageOf(swResample)}));
}

TEST(LibrarySearchTextTest, NamesThePlacesAndTheInstallCommand) {
  const TLibrarySearch search{{"/opt/vask/lib/", "/etc/ld.so.cache", "/usr/lib"}, {"libavcodec59", "libavutil57"}};
  EXPECT_EQ(LibrarySearchText(search),
            "Looked for the FFmpeg 5.1 libraries in: /opt/vask/lib/, /etc/ld.so.cache, /usr/lib\n"
            "On Debian, install them with: apt-get install libavcodec59 libavutil57");
  EXPECT_EQ(LibrarySearchText(search, "[%s] [%s]"),
            "[/opt/vask/lib/, /etc/ld.so.cache, /usr/lib] [libavcodec59 libavutil57]");
}

}  // namespace
}  // namespace media

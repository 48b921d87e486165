// vaskconverter-cli when the media libraries cannot be loaded: the loader's
// message, then where they were looked for, in the dynamic linker's order,
// and the Debian packages that hold them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the program with its data and a lib/ folder whose codec
// library is no library at all.
class CliMissingLibrariesTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    program_ = folder_.Path() / "program";
    const fs::path bin(VASK_BIN_DIR);
    fs::create_directories(program_ / "lib");
    fs::copy_file(bin / "vaskconverter-cli", program_ / "vaskconverter-cli");
    fs::copy_file(bin / "product.ini", program_ / "product.ini");
    for (const char* data : {"profile", "language"}) fs::copy(bin / data, program_ / data, fs::copy_options::recursive);
    std::ofstream(program_ / "lib" / "libavcodec.so.59") << "not a library";
  }

  fs::path program_;
};

TEST_F(CliMissingLibrariesTest, NamesThePlacesSearchedAndThePackages) {
  const std::string elsewhere = folder_.File("elsewhere");
  for (const char* mode : {"--info", "-p 01-avi-player.pf -o out"}) {
    SCOPED_TRACE(mode);
    const TCommandResult run =
        RunCommand("cd '" + folder_.Path().string() + "' && LD_LIBRARY_PATH='" + elsewhere + "' '" +
                   (program_ / "vaskconverter-cli").string() + "' " + mode + " " + In("clip.mp4") + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string library = (program_ / "lib" / "libavcodec.so.59").string();
    EXPECT_NE(run.output.find("error: Load library " + library + " error: "), std::string::npos) << run.output;
    // Its own folder, then the linker's: LD_LIBRARY_PATH, its cache, the system's folders.
    const std::string places = "\nLooked for the FFmpeg 5.1 libraries in: " + (program_ / "lib").string() + "/, " +
                               elsewhere + ", /etc/ld.so.cache, ";
    EXPECT_NE(run.output.find(places), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nOn Debian, install them with: apt-get install libavcodec59 "), std::string::npos)
        << run.output;
  }
}

}  // namespace
}  // namespace engine::testing

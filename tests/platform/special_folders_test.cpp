/*
 * Checks where the folder functions look by pointing HOME and the XDG variables at a new temporary
 * home. The ScopedVariable members unset HOME, XDG_CONFIG_HOME and XDG_DATA_HOME when the fixture
 * is built and put the old values back when it is destroyed, so no test sees the real environment;
 * SetUp then sets HOME to the new folder. Documents are read from user-dirs.dirs in the config
 * folder, and DataFolderOf is tried on laid-out prefixes to see which product.ini folder it picks.
 */
#include "platform/special_folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Sets or unsets one environment variable and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The value is copied because a later setenv may overwrite the storage getenv returned. An
    // unset variable leaves old_ empty, so the destructor unsets it again instead of setting it to
    // an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  // Copies are deleted so that no two objects restore the same variable.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }

  void Set(const char* value) {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class SpecialFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vask-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    homeVar_.Set(home_.c_str());
  }
  void TearDown() override { fs::remove_all(home_); }

  void WriteUserDirs(const fs::path& configFolder, const std::string& content) {
    fs::create_directories(configFolder);
    // Each call replaces the file, so each case in a loop sees only its own lines.
    std::ofstream(configFolder / "user-dirs.dirs") << content;
  }

  std::string home_;
  // These members are built before SetUp runs and destroyed after TearDown, so the real values
  // return after each test.
  ScopedVariable homeVar_{"HOME", nullptr};
  ScopedVariable configVar_{"XDG_CONFIG_HOME", nullptr};
  ScopedVariable dataVar_{"XDG_DATA_HOME", nullptr};
};

TEST_F(SpecialFoldersTest, WithoutXdgVariablesTheFoldersLieInHome) {
  // With only HOME set, the folders take their usual places under HOME.
  EXPECT_EQ(RoamingAppDataFolder(), home_ + "/.config");
  EXPECT_EQ(LocalAppDataFolder(), home_ + "/.local/share");
  EXPECT_EQ(DocumentsFolder(), home_ + "/Documents");
}

TEST_F(SpecialFoldersTest, XdgVariablesWinAndLoseTheirTrailingSlash) {
  configVar_.Set("/srv/cfg/");
  dataVar_.Set("/srv/data");
  EXPECT_EQ(RoamingAppDataFolder(), "/srv/cfg");
  EXPECT_EQ(LocalAppDataFolder(), "/srv/data");
}

TEST_F(SpecialFoldersTest, EmptyOrRelativeXdgVariablesAreIgnored) {
  configVar_.Set("");
  dataVar_.Set("relative/data");
  EXPECT_EQ(RoamingAppDataFolder(), home_ + "/.config");
  EXPECT_EQ(LocalAppDataFolder(), home_ + "/.local/share");
}

TEST_F(SpecialFoldersTest, HomeWithTrailingSlashMakesNoDoubleSlash) {
  homeVar_.Set((home_ + "/").c_str());
  EXPECT_EQ(RoamingAppDataFolder(), home_ + "/.config");
}

TEST_F(SpecialFoldersTest, DocumentsComeFromUserDirs) {
  struct Case {
    const char* line;
    std::string expected;
  };
  // Each case adds one line after a comment line and a desktop entry. $HOME is expanded, escaped
  // quotes become plain quotes, and a trailing slash is dropped. A relative path, or a file
  // without XDG_DOCUMENTS_DIR, falls back to HOME/Documents.
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home_ + "/Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", home_ + "/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"relative\"", home_ + "/Documents"},
      {"XDG_MUSIC_DIR=\"$HOME/Musik\"", home_ + "/Documents"},
  };
  for (const Case& c : cases) {
    WriteUserDirs(fs::path(home_) / ".config",
                  std::string("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/D\"\n") +
                      c.line + "\n");
    EXPECT_EQ(DocumentsFolder(), c.expected) << c.line;
  }
}

TEST_F(SpecialFoldersTest, UserDirsAreReadFromTheXdgConfigFolder) {
  const fs::path config = fs::path(home_) / "elsewhere";
  WriteUserDirs(config, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // A user-dirs.dirs outside HOME/.config is not read until XDG_CONFIG_HOME points to its folder.
  EXPECT_EQ(DocumentsFolder(), home_ + "/Documents");
  configVar_.Set(config.c_str());
  EXPECT_EQ(DocumentsFolder(), home_ + "/Papers");
}

TEST(ApplicationFolderTest, IsTheFolderOfTheRunningProgramWithTrailingSlash) {
  const std::string folder = ApplicationFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // program_invocation_short_name is the glibc name of the running program without its folder, so
  // that file must lie in the returned folder.
  EXPECT_TRUE(fs::is_regular_file(folder + program_invocation_short_name)) << folder;
}

// A prefix laid out like an installation: <root>/prefix/bin for the program,
// with product.ini beside it and in share/vaskconverter as each case says.
TEST(DataFolderTest, BesideTheProgramFirstThenTheInstalledShareFolder) {
  const struct {
    const char* name;
    bool beside;
    bool shared;
    const char* expected;  // below <root>/prefix
  } cases[] = {
      {"build tree: only beside", true, false, "bin/"},
      {"installed: only in share", false, true, "share/vaskconverter/"},
      {"both: beside wins", true, true, "bin/"},
      {"neither: beside, to fail there by name", false, false, "bin/"},
  };
  // All cases share one mkdtemp root, each under a subfolder named after its case, so files left
  // by one case cannot satisfy another.
  std::string pattern = (fs::temp_directory_path() / "vask-data-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path prefix = root / c.name / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/vaskconverter");
    if (c.beside) std::ofstream(prefix / "bin/product.ini") << "[product]\n";
    if (c.shared) std::ofstream(prefix / "share/vaskconverter/product.ini") << "[product]\n";
    const std::string expected = (prefix / c.expected).string();
    EXPECT_EQ(DataFolderOf((prefix / "bin/").string()), expected);
    // With or without the trailing slash, the result ends in a slash.
    EXPECT_EQ(DataFolderOf((prefix / "bin").string()), expected) << "without the trailing slash";
  }
  // A folder named product.ini is no product file.
  const fs::path odd = root / "odd/prefix";
  // create_directories makes bin/product.ini a folder here, so DataFolderOf must pass over it and
  // take the share copy.
  fs::create_directories(odd / "bin/product.ini");
  fs::create_directories(odd / "share/vaskconverter");
  std::ofstream(odd / "share/vaskconverter/product.ini") << "[product]\n";
  EXPECT_EQ(DataFolderOf((odd / "bin").string()), (odd / "share/vaskconverter/").string());
  fs::remove_all(root);
}

TEST(DataFolderTest, OfTheRunningProgram) {
  // DataFolder gives the same result as DataFolderOf applied to ApplicationFolder.
  EXPECT_EQ(DataFolder(), DataFolderOf(ApplicationFolder()));
  // An empty folder gives './'.
  EXPECT_EQ(DataFolderOf(""), "./");
}

}  // namespace
}  // namespace platform

/*
 * Checks IniFile against real files in a new temporary folder for each test. Each test writes raw
 * bytes with WriteRaw, acts through IniFile, and then compares the bytes left behind (ReadRaw) or
 * the folder listing (FolderEntries). The cases fix these behaviours: lookups ignore case;
 * anything missing or malformed gives the caller's default; values are kept as written; a write
 * changes only the line it touches and turns CRLF endings into LF; and a failed write leaves both
 * the file and its folder as they were. RenameFailure installs a failing rename through
 * SetIniRenameFunctionForTesting so that the failure path can be reached.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder made by mkdtemp, so path_ names a config.ini that does not exist
// until a test writes it. TearDown removes the folder and everything in it.
class IniFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX inside the buffer, so after the call the pattern string
    // itself holds the folder name used below.
    std::string pattern = (fs::temp_directory_path() / "vask-ini-XXXXXX").string();
    // ASSERT stops SetUp when no folder could be made, because every later path would point into a
    // missing place.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = (folder_ / "config.ini").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  void WriteRaw(const std::string& content) {
    // Binary mode passes CR bytes and the byte order mark to the file unchanged. The temporary
    // stream is closed, and so flushed, before the next statement runs.
    std::ofstream(path_, std::ios::binary) << content;
  }
  std::string ReadRaw() const {
    // Binary mode keeps every CR byte, so the comparisons can tell CRLF from LF.
    std::ifstream file(path_, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Lets tests check that a write left no temporary file beside config.ini. directory_iterator
  // gives no fixed order, so the result is only compared where one entry is expected.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
  std::string path_;
};

TEST_F(IniFileTest, SectionAndKeyNamesIgnoreCase) {
  WriteRaw("[Common]\nLanguage=3\n[SETTING]\nfolder=/tmp/out\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("common", "LANGUAGE", 2), 3);
  EXPECT_EQ(ini.ReadString("setting", "Folder", ""), "/tmp/out");
  EXPECT_TRUE(ini.SectionExists("COMMON"));
  EXPECT_TRUE(ini.ValueExists("Setting", "FOLDER"));

  // A write in another case changes the existing entry instead of adding one.
  ini.WriteInteger("COMMON", "language", 1);
  // The key takes the spelling of the write, the section header keeps the file's spelling, and
  // every other byte stays.
  EXPECT_EQ(ReadRaw(), "[Common]\nlanguage=1\n[SETTING]\nfolder=/tmp/out\n");
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
  // A file that was never created reads as empty: every read gives the caller's default and both
  // lists are empty.
  IniFile missing((folder_ / "absent.ini").string());
  EXPECT_EQ(missing.ReadString("common", "language", "dflt"), "dflt");
  EXPECT_EQ(missing.ReadInteger("common", "language", 2), 2);
  EXPECT_TRUE(missing.ReadBool("setting", "x", true));
  EXPECT_FALSE(missing.SectionExists("common"));
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_TRUE(missing.ReadSection("common").empty());

  WriteRaw("[common]\nlanguage=3\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("setting", "language", 2), 2) << "missing section";
  EXPECT_EQ(ini.ReadInteger("common", "skin", 1), 1) << "missing key";
  EXPECT_EQ(ini.ReadString("common", "skin", ""), "");
  EXPECT_FALSE(ini.ValueExists("common", "skin"));
}

TEST_F(IniFileTest, IntegersThatAreNotIntegersGiveTheDefault) {
  struct Case {
    const char* value;
    int expected;
  };
  // 7 comes back for anything that is not a whole number in range. The '$' and '0x' prefixes read
  // as hexadecimal, so '$1F' is 31 and '0x10' is 16, while '99999999999' is too large and gives 7.
  const Case cases[] = {{"12a", 7},  {"", 7},     {"abc", 7}, {"1.5", 7}, {"$1F", 31},
                        {"0x10", 16}, {"-12", -12}, {"42", 42}, {"99999999999", 7}};
  for (const Case& c : cases) {
    WriteRaw(std::string("[setting]\nvalue=") + c.value + "\n");
    EXPECT_EQ(IniFile(path_).ReadInteger("setting", "value", 7), c.expected)
        << "value '" << c.value << "'";
  }
}

TEST_F(IniFileTest, ValuesAreTakenAsTheyStand) {
  WriteRaw(
      "[App]\n"
      "Title = Video %s Converter  \n"
      "quoted=\" spaced \"\n"
      "path=C:\\dir\\\n"
      "equation=a=b\n"
      "comment=text ; not a comment\n"
      "N_Splitter1=-\n"
      "empty=\n");
  IniFile ini(path_);
  // Blanks around the key and around the value are dropped. Quotes, backslashes, later equals
  // signs and semicolons after the first '=' stay part of the value.
  EXPECT_EQ(ini.ReadString("App", "Title", ""), "Video %s Converter");
  EXPECT_EQ(ini.ReadString("App", "quoted", ""), "\" spaced \"");
  EXPECT_EQ(ini.ReadString("App", "path", ""), "C:\\dir\\");
  EXPECT_EQ(ini.ReadString("App", "equation", ""), "a=b");
  EXPECT_EQ(ini.ReadString("App", "comment", ""), "text ; not a comment");
  EXPECT_EQ(ini.ReadString("App", "N_Splitter1", ""), "-");
  // An empty value is still a value: it gives the empty string, not the default.
  EXPECT_EQ(ini.ReadString("App", "empty", "dflt"), "");
  EXPECT_TRUE(ini.ValueExists("App", "empty"));
}

TEST_F(IniFileTest, ReadsCrLfFilesWithByteOrderMarkAndFirstMatchWins) {
  WriteRaw("\xEF\xBB\xBF[frmMain]\r\nN_Add=Add\r\nN_Add=Second\r\n[frmMain]\r\nN_Exit=Exit\r\n");
  IniFile ini(path_);
  // Only the first N_Add of the section counts. The second [frmMain] header is not merged with the
  // first, so N_Exit under it is not found and ReadSections lists the name once.
  EXPECT_EQ(ini.ReadString("frmMain", "N_Add", ""), "Add");
  EXPECT_EQ(ini.ReadString("frmMain", "N_Exit", "none"), "none");
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"frmMain"});
}

TEST_F(IniFileTest, CommentsAndLinesWithoutEqualsAreNoKeys) {
  WriteRaw("[s]\n; a=comment\nnot a key\n  key = v\n");
  IniFile ini(path_);
  // Lines starting with ';' and lines without '=' are skipped, and 'key' loses its leading blanks.
  EXPECT_EQ(ini.ReadSection("s"), std::vector<std::string>{"key"});
  // The comment line is not split at its '=' into a key '; a'.
  EXPECT_EQ(ini.ReadString("s", "; a", "dflt"), "dflt");
}

TEST_F(IniFileTest, WriteChangesOneEntryAndKeepsEverythingElse) {
  WriteRaw(
      "; VaskConverter settings\r\n"
      "[common]\r\n"
      "language=2\r\n"
      "; the skin\r\n"
      "skin=1\r\n"
      "\r\n"
      "[setting]\r\n"
      "displayHelpDialog=1\r\n"
      "\r\n"
      "[app]\r\n"
      "version=2.1\r\n");
  IniFile ini(path_);
  ini.WriteInteger("setting", "displayHelpDialog", 0);
  ini.WriteInteger("setting", "displayHelpItunes", 1);
  ini.WriteString("product", "productTag", "X");
  ini.WriteBool("common", "skin", false);
  // Changed lines keep their place. A new key goes after the last key of its section, before the
  // blank line. A new section is added at the end. Comments and blank lines stay, and each CRLF
  // becomes LF.
  EXPECT_EQ(ReadRaw(),
            "; VaskConverter settings\n"
            "[common]\n"
            "language=2\n"
            "; the skin\n"
            "skin=0\n"
            "\n"
            "[setting]\n"
            "displayHelpDialog=0\n"
            "displayHelpItunes=1\n"
            "\n"
            "[app]\n"
            "version=2.1\n"
            "[product]\n"
            "productTag=X\n");
  // WriteBool stored false as 0, which ReadBool reads back as false.
  EXPECT_FALSE(ini.ReadBool("common", "skin", true));
}

TEST_F(IniFileTest, WriteCreatesAMissingFile) {
  IniFile ini(path_);
  ini.WriteString("setting", "folder", "/home/u/Videos");
  // Without a file, the write creates one that holds only the new section and key.
  EXPECT_EQ(ReadRaw(), "[setting]\nfolder=/home/u/Videos\n");
}

TEST_F(IniFileTest, EachCallReadsTheFileAfresh) {
  IniFile ini(path_);
  ini.WriteInteger("setting", "displayHelpDialog", 1);
  EXPECT_EQ(ini.ReadInteger("setting", "displayHelpDialog", 9), 1);

  // Another writer, not through this object, changes the file.
  IniFile other(path_);
  // This second object changes the file behind the first one's back. Because reads go to the file
  // each time, the first object sees these values.
  other.WriteInteger("setting", "displayHelpDialog", 0);
  other.WriteString("common", "language", "3");
  EXPECT_EQ(ini.ReadInteger("setting", "displayHelpDialog", 9), 0);

  // A write through the first object keeps what the other writer added.
  ini.WriteInteger("setting", "displayHelpItunes", 0);
  EXPECT_EQ(ini.ReadInteger("common", "language", 2), 3);
  EXPECT_EQ(ini.ReadInteger("setting", "displayHelpDialog", 9), 0);
  EXPECT_EQ(ini.ReadInteger("setting", "displayHelpItunes", 9), 0);
}

// Fails every call with errno set to EIO, the way a rename that hits an I/O error reports it.
int FailingRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

// Restores the real rename step whatever the test does.
struct RenameFailure {
  // Installs FailingRename for as long as the object lives, so only writes inside the enclosing
  // block fail.
  RenameFailure() { SetIniRenameFunctionForTesting(&FailingRename); }
  ~RenameFailure() { SetIniRenameFunctionForTesting(nullptr); }
};

TEST_F(IniFileTest, InterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string original = "[common]\r\nlanguage=2\r\n; keep me\r\n";
  WriteRaw(original);
  IniFile ini(path_);
  {
    RenameFailure failure;
    try {
      ini.WriteInteger("common", "language", 3);
      ADD_FAILURE() << "the failed rename was not reported";
    } catch (const Exception& e) {
      // The message must name the file, so a user can tell which file was not written.
      EXPECT_NE(e.Message().find(path_), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(ReadRaw(), original);
  // No leftover temporary file may remain after the failed rename; config.ini must be the only
  // entry.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"config.ini"});

  // With the rename working again the same write goes through.
  ini.WriteInteger("common", "language", 3);
  EXPECT_EQ(ini.ReadInteger("common", "language", 2), 3);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"config.ini"});
}

TEST_F(IniFileTest, WriteIntoAMissingFolderRaisesNamingTheFile) {
  const std::string name = (folder_ / "VaskConverter" / "config.ini").string();
  IniFile ini(name);
  try {
    ini.WriteInteger("setting", "displayHelpDialog", 0);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
  }
  // After the failed write the file still does not exist, so the read gives the default 1.
  EXPECT_EQ(ini.ReadInteger("setting", "displayHelpDialog", 1), 1);
}

TEST_F(IniFileTest, WriteOverSomethingUnreadableRaisesAndReplacesNothing) {
  // A folder in the place of the file cannot be read as one: the write must
  // not replace it with a file that holds only the new key.
  fs::create_directory(path_);
  fs::create_directory(fs::path(path_) / "inside");
  IniFile ini(path_);
  EXPECT_THROW(ini.WriteString("s", "k", "v"), Exception);
  // The folder and its contents survive, and nothing was created beside it.
  EXPECT_TRUE(fs::is_directory(fs::path(path_) / "inside"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"config.ini"});
}

TEST_F(IniFileTest, WriteKeepsTheFilePermissions) {
  WriteRaw("[s]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  IniFile(path_).WriteString("s", "k", "2");
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // Masking with 07777 keeps only the permission and special bits of st_mode and drops the
  // file-type bits. So 0640 shows whether the rewritten file took over the old mode.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A configuration file kept elsewhere behind a link (dotfiles in a
// repository, say) is written where the link points; the link stays.
TEST_F(IniFileTest, WriteThroughALinkChangesItsTargetAndKeepsTheLink) {
  fs::create_directory(folder_ / "kept");
  const fs::path target = folder_ / "kept" / "real.ini";
  std::ofstream(target) << "[s]\nk=1\nother=x\n";
  // The link is relative, so it resolves against the folder that holds it, which is the
  // kept/real.ini just written.
  fs::create_symlink("kept/real.ini", path_);
  IniFile(path_).WriteString("s", "k", "2");
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(IniFile(target.string()).ReadString("s", "k", ""), "2");
  EXPECT_EQ(IniFile(target.string()).ReadString("s", "other", ""), "x");
  // A link to a file not made yet makes it there.
  const std::string dangling = (folder_ / "new.ini").string();
  fs::create_symlink(folder_ / "kept" / "later.ini", dangling);
  IniFile(dangling).WriteString("s", "k", "3");
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(IniFile((folder_ / "kept" / "later.ini").string()).ReadString("s", "k", ""), "3");
}

// A file its owner made read-only is left as it is: the write raises
// naming the file (even for a user that could replace it).
TEST_F(IniFileTest, AReadOnlyFileIsNotReplaced) {
  WriteRaw("[s]\nk=1\n");
  // 0444 takes write permission from everyone, so the write must refuse to replace the file.
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  try {
    IniFile(path_).WriteString("s", "k", "2");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    // The message carries the system text for EACCES as well as the path.
    EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadRaw(), "[s]\nk=1\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"config.ini"});
}

TEST_F(IniFileTest, SectionListsEraseAndDelete) {
  WriteRaw("[a]\nx=1\ny=2\n[B]\nz=3\n[A]\nw=4\n[c]\n");
  IniFile ini(path_);
  // ReadSections lists each name once, in the spelling and order first seen, and keeps the empty
  // [c]. ReadSection gives only the keys of the first [a] block.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"a", "B", "c"}));
  EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"x", "y"}));

  ini.DeleteKey("A", "X");
  EXPECT_EQ(ReadRaw(), "[a]\ny=2\n[B]\nz=3\n[A]\nw=4\n[c]\n");
  ini.EraseSection("a");
  // EraseSection drops every block whose name matches, here both [a] and [A], together with their
  // keys.
  EXPECT_EQ(ReadRaw(), "[B]\nz=3\n[c]\n");

  // Nothing to delete: the file stays as it is, byte for byte.
  WriteRaw("[B]\r\nz=3\r\n");
  // Deleting something that is not there writes nothing, so the CRLF endings remain.
  ini.DeleteKey("B", "missing");
  ini.EraseSection("missing");
  EXPECT_EQ(ReadRaw(), "[B]\r\nz=3\r\n");
}

}  // namespace
}  // namespace platform

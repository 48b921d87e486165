/*
 * Checks that listing a profile folder gives the full paths of regular files ending in .pf in any
 * case, ordered by name without regard to case, calls the callback for each folder entry, and
 * gives nothing for a missing folder.
 */
#include "settings/profile_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(ProfileFolderTest, ProfileFilesInNameOrderWithoutRegardToCase) {
  std::string pattern = (fs::path(::testing::TempDir()) / "vask-profiles-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  for (const char* name : {"b.pf", "zz.txt", "A.pf", "c.PF", "a2.pf", ".hidden.pf", "x.pfx", "pf", "a.pf"}) {
    std::ofstream(folder / name) << "x";
  }
  fs::create_directory(folder / "dir.pf");
  int entries = 0;
  const std::vector<std::string> names = settings::ListProfileFiles(folder.string(), [&] { ++entries; });
  std::vector<std::string> expected;
  for (const char* name : {".hidden.pf", "A.pf", "a.pf", "a2.pf", "b.pf", "c.PF"}) {
    expected.push_back(folder.string() + "/" + name);
  }
  EXPECT_EQ(names, expected);
  // Nine files plus the dir.pf folder: entries that are not listed still reach the callback.
  EXPECT_EQ(entries, 10);
  EXPECT_TRUE(settings::ListProfileFiles((folder / "missing").string()).empty());
  fs::remove_all(folder);
}

}  // namespace

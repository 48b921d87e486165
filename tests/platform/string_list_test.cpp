/*
 * Tests StringList as a list of lines. SetText splits text at LF, CRLF or a lone CR and replaces
 * whatever the list held, and Text joins the entries and ends each one with LF. A name=value view
 * splits each entry at its first '='. Positions outside the list raise an error and leave the
 * entries as they were. A fixture working in a fresh temporary folder checks that SaveToFile
 * writes the Text form byte for byte, that LoadFromFile reads it back, and that open and create
 * failures raise errors naming the file.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

using Items = std::vector<std::string>;

TEST(StringListTest, SetTextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    const char* text;
    Items items;
  };
  // A break that ends the text adds no empty entry, so "\n" gives one empty entry. In "a\r\r\nb"
  // the lone CR ends "a" and the CRLF then ends an empty entry.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"\n", {""}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    StringList list;
    // This entry must be gone after SetText, so every case also shows that the old contents are
    // replaced.
    list.Add("old");
    list.SetText(c.text);
    EXPECT_EQ(list.Items(), c.items) << "text: " << c.text;
  }
}

TEST(StringListTest, TextEndsEveryEntryWithLf) {
  StringList list(Items{"vcodec=mpeg4", "", "b=500000"});
  EXPECT_EQ(list.Text(), "vcodec=mpeg4\n\nb=500000\n");
  StringList copy;
  // Text's final LF adds no entry when it is split again, so the round trip gives the same three
  // items.
  copy.SetText(list.Text());
  EXPECT_EQ(copy.Items(), list.Items());
  EXPECT_EQ(StringList().Text(), "");
}

TEST(StringListTest, NameValueView) {
  // The entries cover a prefixed name, a duplicate name, an empty value, an entry without '=', and
  // a value that itself holds '='.
  StringList list(Items{"def_vcodec=X", "vcodec=A", "newvideo=", "flag", "vf=a=b", "vcodec=B"});
  EXPECT_EQ(list.IndexOfName("vcodec"), 1);
  EXPECT_EQ(list.Value("vcodec"), "A");
  EXPECT_EQ(list.IndexOfName("VCODEC"), -1) << "names are compared exactly";
  // A name matches only as a whole, up to its '='. "def_vcodec" does not count as the name "def".
  EXPECT_EQ(list.IndexOfName("def"), -1);
  EXPECT_EQ(list.Value("missing"), "");
  EXPECT_EQ(list.Name(3), "flag");
  // An entry without '=' is all name, with an empty value.
  EXPECT_EQ(list.ValueFromIndex(3), "");
  EXPECT_EQ(list.IndexOfName("flag"), 3);
  EXPECT_EQ(list.Name(4), "vf");
  // The entry is split only at its first '=', so the rest of it, '=' included, is the value.
  EXPECT_EQ(list.ValueFromIndex(4), "a=b");
  EXPECT_EQ(list.Value("newvideo"), "");
  // IndexOf compares whole entries, while IndexOfName compares only the part before '='.
  EXPECT_EQ(list.IndexOf("newvideo="), 2);
  EXPECT_EQ(list.IndexOf("newvideo"), -1);

  // Taking entries one by one, as per-stream options do, finds the next one.
  list.Delete(list.IndexOfName("vcodec"));
  // Lookups return the first entry with the name. Once that entry is deleted, the later duplicate
  // is found.
  EXPECT_EQ(list.Value("vcodec"), "B");
}

TEST(StringListTest, PositionsOutsideTheListRaiseTheIndexError) {
  StringList list(Items{"a", "b"});
  const StringList& constant = list;
  try {
    static_cast<void>(constant[2]);
    ADD_FAILURE() << "no error";
  } catch (const EStringListError& e) {
    // The message carries the position that was asked for.
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list[-1], EStringListError);
  EXPECT_THROW(list.Delete(2), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
  EXPECT_THROW(list.Name(5), Exception);
  // None of the refused calls changed the list.
  EXPECT_EQ(list.Items(), (Items{"a", "b"}));

  // Insert accepts Count, which appends: {"a","b"} becomes {"a","b","c"} and then
  // {"z","a","b","c"}. Writing [1] and deleting 2 then leaves {"z","A","c"}.
  list.Insert(2, "c");
  list.Insert(0, "z");
  list[1] = "A";
  list.Delete(2);
  EXPECT_EQ(list.Items(), (Items{"z", "A", "c"}));
  EXPECT_EQ(list.Count(), 3);
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

class StringListFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vask-list-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(StringListFileTest, SavesAndLoadsTextFiles) {
  const std::string name = (folder_ / "preset.ffpreset").string();
  StringList saved(Items{"# comment", "vcodec=libx264", "日本=語"});
  saved.SaveToFile(name);
  std::ifstream file(name, std::ios::binary);
  std::stringstream raw;
  raw << file.rdbuf();
  EXPECT_EQ(raw.str(), "# comment\nvcodec=libx264\n日本=語\n");

  StringList loaded;
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.Items(), saved.Items());

  std::ofstream(name, std::ios::binary) << "\xEF\xBB\xBFg=15\r\nb=1150000\r\n";
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.Items(), (Items{"g=15", "b=1150000"}));
}

TEST_F(StringListFileTest, FileErrorsRaiseNamingTheFile) {
  const std::string missing = (folder_ / "missing.txt").string();
  StringList list(Items{"kept"});
  try {
    list.LoadFromFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << e.Message();
  }
  EXPECT_EQ(list.Items(), Items{"kept"});

  const std::string unwritable = (folder_ / "no-folder" / "out.txt").string();
  try {
    list.SaveToFile(unwritable);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + unwritable + "\". ", 0), 0u)
        << e.Message();
  }
}

}  // namespace
}  // namespace platform

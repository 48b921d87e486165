/*
 * Checks two text helpers: CutAtSeparator, which splits a string at the first separator and may
 * shorten the string in place, and MetadataText, which reads one value from an FFmpeg dictionary
 * by exact key or falls back to a default.
 */
#include "media/text/text_utils.h"

#include <gtest/gtest.h>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

TEST(TextUtilsTest, CutAtSeparator) {
  const struct {
    const char* source;
    const char* separator;
    bool remove;
    const char* part;
    // With remove false the source is left whole; with remove true it keeps only what follows the
    // separator, or becomes empty when there is no separator.
    const char* rest;
  } kCases[] = {
      {"key=value", "=", false, "key", "key=value"},
      {"key=value", "=", true, "key", "value"},
      {"a<CRLF>b<CRLF>c", "<CRLF>", true, "a", "b<CRLF>c"},
      {"=value", "=", true, "", "value"},
      {"key=", "=", true, "key", ""},
      {"no separator", "=", false, "no separator", "no separator"},
      {"no separator", "=", true, "no separator", ""},
      {"", "=", true, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.source) + " " + (c.remove ? "remove" : "keep"));
    std::string source = c.source;
    EXPECT_EQ(CutAtSeparator(source, c.separator, c.remove), c.part);
    EXPECT_EQ(source, c.rest);
  }
}

class MetadataTextTest : public testing::MediaLibrariesTest {};

TEST_F(MetadataTextTest, ValueOfTheKeyWithItsExactCaseElseTheDefault) {
  AVDictionary* dictionary = nullptr;
  // Case-sensitive keys plus multikey keep all three title entries apart instead of replacing one
  // with another.
  const int separate = AV_DICT_MATCH_CASE | AV_DICT_MULTIKEY;
  ff::avutil.av_dict_set(&dictionary, "title", "Ein Lied \xC3\xBC", separate);
  ff::avutil.av_dict_set(&dictionary, "Title", "Other", separate);
  ff::avutil.av_dict_set(&dictionary, "title", "Second", separate);
  ff::avutil.av_dict_set(&dictionary, "empty", "", separate);
  const DictionaryPtr owned(dictionary);

  // Of the two entries named title, the first one set is returned, and a prefix such as tit
  // matches nothing.
  EXPECT_EQ(MetadataText(dictionary, "title", "none"), "Ein Lied \xC3\xBC");
  EXPECT_EQ(MetadataText(dictionary, "Title", "none"), "Other");
  EXPECT_EQ(MetadataText(dictionary, "TITLE", "none"), "none");
  EXPECT_EQ(MetadataText(dictionary, "tit", "none"), "none");
  // An empty value is still a found value, so it wins over the default.
  EXPECT_EQ(MetadataText(dictionary, "empty", "none"), "");
  EXPECT_EQ(MetadataText(nullptr, "title", "none"), "none");
}

}  // namespace
}  // namespace media

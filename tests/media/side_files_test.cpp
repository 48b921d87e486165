// Which subtitle files beside a film belong to it, found from their names
// alone: nothing is opened, so a named pipe cannot block the search.

#include "media/subtitles/side_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "tests/media/side_file_fixtures.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using testing::TScratchFolder;
using testing::WriteBytes;
using F = TSubtitleFormat;

std::vector<TSideFile> Expected(const fs::path& AFolder, std::vector<TSideFile> AFiles) {
  for (TSideFile& file : AFiles) file.Path = (AFolder / file.Path).string();
  return AFiles;
}

TEST(SideFiles, NamesThatBelongToTheFilmAndNamesThatDoNot) {
  const TScratchFolder scratch("side-files");
  const fs::path& d = scratch.Path();
  for (const char* name :
       {"film.mkv", "film.srt", "film.en.srt", "film.eng.forced.ASS", "film.English.ssa", "film.pt.Forced.vtt",
        "film.forced.srt", "film.2019.mkv", "film.2019.srt", "film.2019.de.Srt",
        // not side files of film.mkv: a middle part that is no language tag,
        // another NAME or NAME's letter case, another extension
        "film.part2.srt", "film.x.srt", "film.en.fr.srt", "film..srt", "film.en..srt", "Film.en.srt", "filmx.srt",
        "film.en.txt", "film.en.srt.bak", "film.sub", "film.thisisfartoolongforatag.srt"}) {
    WriteBytes(d / name, testing::kGoodSrt);
  }
  fs::create_directories(d / "film.de.srt");
  ASSERT_EQ(::mkfifo((d / "film.ru.srt").c_str(), 0644), 0);

  EXPECT_EQ(FindSideFiles((d / "film.mkv").string()),
            Expected(d, {{"film.English.ssa", "English", false, F::Ssa, ""},
                         {"film.de.srt", "de", false, F::Srt, "is a folder"},
                         {"film.en.srt", "en", false, F::Srt, ""},
                         {"film.eng.forced.ASS", "eng", true, F::Ass, ""},
                         {"film.forced.srt", "", true, F::Srt, ""},
                         {"film.pt.Forced.vtt", "pt", true, F::Vtt, ""},
                         {"film.ru.srt", "ru", false, F::Srt, "is a named pipe"},
                         {"film.srt", "", false, F::Srt, ""}}));
  // A NAME with dots of its own.
  EXPECT_EQ(FindSideFiles((d / "film.2019.mkv").string()),
            Expected(d, {{"film.2019.de.Srt", "de", false, F::Srt, ""}, {"film.2019.srt", "", false, F::Srt, ""}}));
  // The film itself need not exist; a folder that cannot be read has none.
  EXPECT_EQ(FindSideFiles((d / "film.avi").string()).size(), 8u);
  EXPECT_TRUE(FindSideFiles((d / "missing" / "film.mkv").string()).empty());
}

TEST(SideFiles, SubtitleFileNamesOfAnyKind) {
  const struct {
    const char* name;
    bool subtitle;
  } cases[] = {{"a.srt", true}, {"a.en.SRT", true}, {"a.ass", true}, {"a.Ssa", true}, {"a.vtt", true},
               {"a.sub", true}, {"a.IDX", true},    {"a.sup", true}, {"a.mkv", false}, {"srt", false},
               {"a.srt.avi", false}, {"a.subx", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSubtitleFileName(c.name), c.subtitle) << c.name;
}

}  // namespace
}  // namespace media

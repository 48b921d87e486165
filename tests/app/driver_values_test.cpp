// The arithmetic and the texts of the input list and the conversion driver:
// durations, progress, folder matching and the dialog filter.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/dialogs/open_video_dialog.h"
#include "app/list/duration_text.h"
#include "app/list/folder_listing.h"
#include "app/list/progress_percent.h"
#include "platform/exceptions.h"
#include "tests/app/test_app.h"

namespace fs = std::filesystem;

namespace {

// Durations are in microseconds, since 500000 shows as .500. Each field is truncated, not rounded,
// so 1999999 gives 01.999 and not 02.000. Negative input shows as zero, and hours can grow past
// two digits.
TEST(DurationText, DurationToStrTruncatesEachField) {
  const struct {
    int64_t duration;
    const char* text;
  } cases[] = {
      {90LL * 60 * 1000000, "01:30:00.000"},
      {500000, "00:00:00.500"},
      {-1, "00:00:00.000"},
      {0, "00:00:00.000"},
      {3723250000, "01:02:03.250"},
      {1999999, "00:00:01.999"},
      {100LL * 3600 * 1000000 + 59 * 1000000, "100:00:59.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::DurationToStr(c.duration), c.text) << c.duration;
}

// The text after the point is read as a plain count of milliseconds. For example, "01:02:03.250"
// gives (3600+120+3)*1000000 + 250*1000 = 3723250000. A text with the wrong shape gives 0 instead
// of failing.
TEST(DurationText, StrToDurationTakesMillisecondsAsACount) {
  const struct {
    const char* text;
    int64_t duration;
  } cases[] = {
      {"00:00:00", 0},                 // no point: not a full duration text
      {"01:02:03.250", 3723250000},
      {"00:00:01.5", 1005000},         // 5 milliseconds, not half a second
      {"01:30:00.000", 5400000000},
      {"01:02.250", 0},                // two clock pieces
      {"1.2.3", 0},                    // three pieces at the point
  };
  for (const auto& c : cases) EXPECT_EQ(app::StrToDuration(c.text), c.duration) << c.text;
  // The texts round-trip, as the list's own texts must.
  EXPECT_EQ(app::StrToDuration(app::DurationToStr(3723250000)), 3723250000);
  // A field that is not a number throws, unlike the wrongly shaped texts above, which only give 0.
  EXPECT_THROW(app::StrToDuration("aa:00:00.000"), platform::EConvertError);
}

// Values are clamped to 0..100, and a total of zero or less gives 0.
TEST(OutputRecords, ProgressPercentStaysWithinTheBar) {
  const int64_t s = 1000000;
  const struct {
    int64_t current, total;
    int percent;
  } cases[] = {
      {15 * s, 30 * s, 50},       // whole seconds
      {14 * s + 900000, 30 * s, 46},
      {30 * s, 30 * s, 100},
      {40 * s, 30 * s, 100},      // past the end: bounded
      {-s, 30 * s, 0},
      {250000, 500000, 50},       // under one second: microseconds
      {600000, 500000, 100},
      {5 * s, -1, 0},             // no total reported
      {5 * s, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::ProgressPercent(c.current, c.total), c.percent) << c.current << " of " << c.total;
  }
}

// Matching is case-insensitive and takes * and ? wildcards. An empty pattern or "*" matches a name
// with no point. Only the text after the last point counts, so "movie.avi.txt" fails for "avi".
TEST(FolderListing, ExtensionPatternMatchesLikeTheDesktop) {
  const struct {
    const char* name;
    const char* ext;
    bool matches;
  } cases[] = {
      {"movie.avi", "avi", true},   {"MOVIE.AVI", "avi", true},   {"movie.avi", "*", true},
      {"movie", "*", true},         {"movie", "", true},          {"movie.mp4", "avi", false},
      {"movieavi", "avi", false},   {"movie.avi.txt", "avi", false}, {"a.mp4", "mp?", true},
      {"a.mkv", "m*", true},        {"folder.avi", "avi", true},
  };
  for (const auto& c : cases) EXPECT_EQ(app::MatchesExtension(c.name, c.ext), c.matches) << c.name << " " << c.ext;
}

TEST(FolderListing, EntriesComeSortedWithoutRegardToCase) {
  // The process id keeps parallel runs apart. The remove_all call clears anything a crashed
  // earlier run left behind.
  const fs::path root = fs::temp_directory_path() / ("vask-listing-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "c.avi");
  // The temporary stream writes its byte and closes at the end of the statement, so each file
  // exists before the listing.
  for (const char* name : {"b.AVI", "A.avi", "d.mp4", "a2.avi"}) std::ofstream(root / name) << "x";
  std::vector<std::string> names;
  std::vector<bool> folders;
  for (const app::TFolderEntry& entry : app::ListFolderEntries(root.string(), "avi")) {
    names.push_back(entry.Name);
    folders.push_back(entry.IsFolder);
  }
  // The folder "c.avi" is listed and flagged, and d.mp4 is left out. Order ignores case, so
  // "A.avi" sorts before "a2.avi" and "b.AVI".
  EXPECT_EQ(names, (std::vector<std::string>{"A.avi", "a2.avi", "b.AVI", "c.avi"}));
  EXPECT_EQ(folders, (std::vector<bool>{false, false, false, true}));
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(app::ListFolderEntries((root / "missing").string(), "*").empty());
  fs::remove_all(root);
}

// The filter comes from the list of video types: every type in the first
// entry, each group with its types, every file in the last.
TEST(OpenVideoDialog, FiltersShowWhatTheyFilterBy) {
  apptest::EnsureApplication();
  const QStringList filters = app::NameFiltersOf(QString::fromStdString(app::OpenVideoFilter()));
  ASSERT_GE(filters.size(), 3);
  QStringList supported;
  for (const std::string& extension : app::SupportFileExtensions()) {
    supported << QStringLiteral("*.") + QString::fromStdString(extension);
  }
  EXPECT_EQ(filters.first(), "Support files (" + supported.join(' ') + ")");
  // The call works on a copy so that supported is not changed. A result of 0 means no extension
  // appears twice.
  EXPECT_EQ(QStringList(supported).removeDuplicates(), 0);
  for (const char* type : {"*.webm", "*.flv", "*.ts", "*.m2ts", "*.ogv", "*.ogg", "*.m4v", "*.mov", "*.mkv",
                           "*.avi", "*.mpg", "*.wmv", "*.3gp", "*.mp4", "*.rmvb", "*.vob"}) {
    EXPECT_TRUE(supported.contains(type)) << type;
  }
  EXPECT_EQ(filters.last(), "All files (*.*)");

  // The groups, in the order of the list, each once and with supported types only.
  const QStringList groups = filters.mid(1, filters.size() - 2);
  EXPECT_EQ(QStringList(groups).removeDuplicates(), 0);
  for (const QString& group : groups) {
    // For "RM files (*.rm *.rmvb)", this yields "*.rm *.rmvb": the text after the first '('
    // without its closing ')'.
    const QString patterns = group.section('(', 1).chopped(1);
    for (const QString& pattern : patterns.split(' ')) EXPECT_TRUE(supported.contains(pattern)) << group.toStdString();
  }
  EXPECT_EQ(groups.value(0), "RM files (*.rm *.rmvb)");
  EXPECT_TRUE(groups.contains("Web video files (*.webm *.flv *.f4v *.ogv *.ogg)")) << groups.join('|').toStdString();
  EXPECT_TRUE(groups.contains("MPEG-TS files (*.ts *.m2ts *.mts)")) << groups.join('|').toStdString();

  QWidget owner;
  QFileDialog* dialog = app::MakeOpenVideoDialog(&owner);
  EXPECT_EQ(dialog->windowTitle(), "Open video files");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(dialog->nameFilters(), filters);
  // The dialog opens on the first filter, which holds every supported type.
  EXPECT_EQ(dialog->selectedNameFilter(), filters[0]);
}

}  // namespace

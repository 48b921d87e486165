// The window's input list refuses, with a message naming the file and the
// reason, what must not be opened as an input: a named pipe (whose open
// would hang the window) and a folder named like a video. Such an entry
// gets no row; the files around it do. A file that cannot be read gets a
// row marked with the reason, without a message.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTableWidget>

#include "tests/app/main_window_fixture.h"
#include "tests/media/broken_corpus.h"
#include "tests/platform/watchdog.h"

namespace {

using apptest::Fixture;
using media::testing::BrokenInputPath;
using media::testing::kBrokenInputs;
using media::testing::TBrokenInput;
using media::testing::TFileAccessAsNobody;
using media::testing::TSource;

class FileListRefusalTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test MP4", "mp4", "mpeg4", "512k", "25", "auto", "aac", "128k", "44100", "2", ""});
  }
};

TEST_F(FileListRefusalTest, RefusesWhatIsNoRegularFileAndMarksWhatCannotBeRead) {
  platform::testing::TWatchdog watchdog(60);
  TfrmMain& main = Start();
  QTableWidget& list = *main.ListViewFiles;
  int made = 0;
  for (const TBrokenInput& input : kBrokenInputs) {
    if (input.Source == TSource::kCommitted) continue;
    SCOPED_TRACE(input.File);
    ++made;
    const std::string path = BrokenInputPath(input, root_).string();
    apptest::g_messages.clear();
    const int rowsBefore = list.rowCount();
    {
      TFileAccessAsNobody unprivileged;
      if (input.Source == TSource::kUnreadable) {
        ASSERT_TRUE(TFileAccessAsNobody::Unprivileged() || ::geteuid() != 0);
      }
      main.AddFileToListView(path);
    }
    if (input.Source == TSource::kUnreadable) {
      EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
      ASSERT_EQ(list.rowCount(), rowsBefore + 1);
      // Marked at once, before any probe could answer.
      const QString reason = QStringLiteral("Cannot be read: permission denied");
      EXPECT_EQ(app::RowText(list, rowsBefore, app::kEndColumn), reason);
      EXPECT_EQ(app::RowUnconvertible(list, rowsBefore), reason);
      EXPECT_TRUE(list.item(rowsBefore, app::kFileColumn)->toolTip().endsWith("\n" + reason));
    } else {
      EXPECT_EQ(list.rowCount(), rowsBefore);
      ASSERT_EQ(apptest::g_messages.size(), 1);
      EXPECT_TRUE(apptest::g_messages[0].contains(QString::fromStdString(path))) << apptest::g_messages[0].toStdString();
      EXPECT_TRUE(apptest::g_messages[0].contains(QString::fromUtf8(input.Reason)))
          << apptest::g_messages[0].toStdString();
    }
    main.AddFileToListView(Fixture("clip.mp4"));
  }
  EXPECT_EQ(made, 3);
  EXPECT_EQ(list.rowCount(), 4);  // the unreadable file and the clip added after each
  ASSERT_TRUE(PumpUntilProbed(main));
  EXPECT_EQ(Column(main, app::kEndColumn),
            (QStringList{"00:00:02.000", "00:00:02.000", "Cannot be read: permission denied", "00:00:02.000"}));
}

}  // namespace

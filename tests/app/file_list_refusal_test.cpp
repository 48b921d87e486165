// The window's input list refuses, with a message naming the file and the
// reason, what must not be opened as an input: a named pipe (whose open
// would hang the window), a folder named like a video and a file that cannot
// be read. Such an entry gets no row; the files around it do.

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

TEST_F(FileListRefusalTest, RefusesWhatIsNoReadableRegularFile) {
  platform::testing::TWatchdog watchdog(60);
  TfrmMain& main = Start();
  int refused = 0;
  for (const TBrokenInput& input : kBrokenInputs) {
    if (input.Source == TSource::kCommitted) continue;
    SCOPED_TRACE(input.File);
    const std::string path = BrokenInputPath(input, root_).string();
    apptest::g_messages.clear();
    {
      TFileAccessAsNobody unprivileged;
      main.AddFileToListView(path);
    }
    ++refused;
    ASSERT_EQ(apptest::g_messages.size(), 1);
    EXPECT_TRUE(apptest::g_messages[0].contains(QString::fromStdString(path))) << apptest::g_messages[0].toStdString();
    EXPECT_TRUE(apptest::g_messages[0].contains(QString::fromUtf8(input.Reason)))
        << apptest::g_messages[0].toStdString();
    main.AddFileToListView(Fixture("clip.mp4"));
  }
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(main.ListViewFiles->rowCount(), 3);  // only the clip added after each
}

}  // namespace

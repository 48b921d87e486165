// A file whose input is damaged converts, and its row, tool tip and the
// end-of-run summary say so: the pictures the decoders repaired when the
// video was converted, the damaged packets kept when it was copied. A clean
// file beside it is plainly done.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include "app/list/file_list_view.h"
#include "tests/app/main_window_fixture.h"

namespace {

using apptest::Fixture;
using app::TRowOutcome;

// Fixture that adds two profiles to the main window fixture. The test picks each one by its first
// field, which is the text findText looks for in the output format box.
class DamagedInputTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test AVI", "avi", "mpeg4", "512k", "25", "320x240", "libmp3lame", "128k", "44100", "2", ""});
    AddProfile("b.pf", {"Test H.264", "mp4", "libx264", "2000k", "30", "auto", "aac", "128k", "44100", "2", ""});
  }
};

TEST_F(DamagedInputTest, TheRowAndTheSummarySayWhatWasDamaged) {
  // Each case runs the same two-file batch under one profile. copied picks the damage message the
  // first row must show: repaired pictures for a conversion, kept packets for a copy.
  const struct {
    const char* profile;
    bool copied;
  } cases[] = {{"Test AVI", false}, {"Test H.264", true}};
  TfrmMain& main = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    // Clearing the list first keeps the last case's rows from moving the damaged file off row 0
    // and the clean file off row 1.
    main.ButtonClearAll->click();
    main.ComboBoxOutputFormat->setCurrentIndex(main.ComboBoxOutputFormat->findText(c.profile));
    main.AddFileToListView(Fixture("broken/noise-spots.ts"));
    main.AddFileToListView(Fixture("clip.mp4"));
    // Cleared just before the run, so the single-summary check below counts only this case's run.
    apptest::g_summaries.clear();
    main.ButtonConverter->click();
    // ASSERT ends this case if the run never finishes within the limit, since every later check
    // reads a finished list.
    ASSERT_TRUE(PumpUntil([&] { return !main.Converting(); }, 120));
    QTableWidget& list = *main.ListViewFiles;

    EXPECT_EQ(app::RowOutcome(list, 0), TRowOutcome::Damaged);
    // The count must start with a digit from 1 to 9, so "0 pictures" fails. The optional "s"
    // allows both "1 picture repaired" and "12 packets".
    const QRegularExpression damage(c.copied ? QStringLiteral(
                                                   "^Copied with damage: [1-9]\\d* packets? \\(convert it again "
                                                   "without copying to repair\\)$")
                                             : QStringLiteral("^Done with damage: [1-9]\\d* pictures? repaired$"));
    const QString text = app::RowProgressText(list, 0);
    EXPECT_TRUE(damage.match(text).hasMatch()) << text.toStdString();
    // The file column's tool tip must repeat the row's full progress text and also name the output
    // path, which must not be empty.
    const QString tip = list.item(0, app::kFileColumn)->toolTip();
    EXPECT_TRUE(tip.contains(text)) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Saved as " + app::RowOutput(list, 0))) << tip.toStdString();
    EXPECT_FALSE(app::RowOutput(list, 0).isEmpty());

    EXPECT_EQ(app::RowOutcome(list, 1), TRowOutcome::Done);
    EXPECT_TRUE(app::RowProgressText(list, 1).startsWith("Done in ")) << app::RowProgressText(list, 1).toStdString();

    ASSERT_EQ(apptest::g_summaries.size(), 1);
    // The header counts both files as converted and the damaged one again under damage, then a
    // blank line. The summary ends with the damaged file's path, a colon and the same text as its
    // row.
    EXPECT_TRUE(apptest::g_summaries[0].startsWith("2 files converted, 0 failed, 1 with damage\n\n")) << apptest::g_summaries[0].toStdString();
    EXPECT_TRUE(apptest::g_summaries[0].endsWith(QString::fromStdString(Fixture("broken/noise-spots.ts")) + ": " + text))
        << apptest::g_summaries[0].toStdString();
  }
}

}  // namespace

// The end-of-run summary dialog: the counts and every failure in a list
// that scrolls inside a dialog of fixed size, a copy of that list, the offer
// of the output folder; and the window showing it after a run in which
// files failed.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "app/dialogs/frm_run_summary.h"
#include "app/list/file_list_view.h"
#include "settings/common.h"
#include "tests/app/main_window_fixture.h"

namespace {

using apptest::Fixture;
namespace fs = std::filesystem;

QStringList Items(const QListWidget& AList) {
  QStringList items;
  for (int row = 0; row < AList.count(); ++row) items << AList.item(row)->text();
  return items;
}

// Three hundred failures do not make the dialog grow: they scroll, each
// whole in its line's tool tip, and Copy puts every one on the clipboard.
// Filled again for a later run, it holds that run's failures only.
TEST(RunSummaryDialog, HundredsOfFailuresScrollAndAreCopiedWhole) {
  apptest::EnsureApplication();
  TfrmRunSummary dialog;
  const QSize size = dialog.size();
  QStringList failures;
  for (int i = 0; i < 300; ++i) {
    failures << QStringLiteral("/home/user/Videos/holiday %1.avi: Invalid data found when processing input").arg(i);
  }
  dialog.Fill(QStringLiteral("2 files converted, 300 failed"), failures, QString());
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.size(), size);
  EXPECT_EQ(dialog.labelCounts->text(), QStringLiteral("2 files converted, 300 failed"));
  EXPECT_EQ(Items(*dialog.listFailures), failures);
  EXPECT_EQ(dialog.listFailures->item(299)->toolTip(), failures[299]);
  EXPECT_GT(dialog.listFailures->verticalScrollBar()->maximum(), 0) << "the list does not scroll";
  EXPECT_FALSE(dialog.buttonOpenFolder->isVisible());
  EXPECT_FALSE(dialog.labelOffer->isVisible());

  QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
  dialog.buttonCopy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), failures.join(QLatin1Char('\n')));

  dialog.Fill(QStringLiteral("5 files converted, 1 failed"), {failures[7]}, QStringLiteral("Open the folder?"));
  EXPECT_EQ(Items(*dialog.listFailures), QStringList{failures[7]});
  EXPECT_TRUE(dialog.buttonOpenFolder->isVisible());
  EXPECT_EQ(dialog.labelOffer->text(), QStringLiteral("Open the folder?"));
  dialog.buttonCopy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), failures[7]);
  dialog.hide();
}

class RunSummaryWindowTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test AVI", "avi", "mpeg4", "512k", "25", "320x240", "libmp3lame", "128k", "44100", "2", ""});
  }
};

// A run of one good file and two that fail: the dialog counts the rows and
// lists each failure as its row says it, Copy takes that list, and the
// output folder is offered only where the setting asks for it; taking the
// offer opens the folder and the page on copying to the device.
TEST_F(RunSummaryWindowTest, TheWindowListsTheRunsFailuresAndOffersTheFolder) {
  const struct {
    int setting;  // displayHelpItunes
    bool takeOffer;
    bool offered;
  } cases[] = {{1, true, true}, {1, false, true}, {0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("displayHelpItunes=" + std::to_string(c.setting) + (c.takeOffer ? ", taken" : ""));
    forms_.reset();
    fs::remove_all(out_);
    apptest::g_opened.clear();
    TfrmMain& main = Start(c.setting);
    for (const char* name : {"random.avi", "clip.mp4", "text.mkv"}) main.AddFileToListView(Fixture(name));
    QString counts, copied, offer;
    QStringList items;
    bool offered = false;
    int shown = 0;
    app::SetRunSummaryShower([&](TfrmRunSummary& dialog) {
      ++shown;
      counts = dialog.labelCounts->text();
      items = Items(*dialog.listFailures);
      offered = !dialog.buttonOpenFolder->isHidden();
      offer = dialog.labelOffer->text();
      dialog.buttonCopy->click();
      copied = QGuiApplication::clipboard()->text();
      (c.takeOffer ? dialog.buttonOpenFolder : dialog.buttonClose)->click();
      return dialog.result();
    });
    main.ButtonConverter->click();
    ASSERT_TRUE(PumpUntil([&] { return !main.Converting(); }, 60));

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(counts, QStringLiteral("1 files converted, 2 failed"));
    ASSERT_EQ(items.size(), 2);
    for (const int row : {0, 2}) {
      const QString& item = items[row / 2];
      EXPECT_TRUE(item.startsWith(QString::fromStdString(Fixture(row == 0 ? "random.avi" : "text.mkv"))))
          << item.toStdString();
      EXPECT_TRUE(item.endsWith(app::RowOutcomeReason(*main.ListViewFiles, row))) << item.toStdString();
    }
    EXPECT_EQ(copied, items.join(QLatin1Char('\n')));
    EXPECT_EQ(offered, c.offered);
    if (c.offered) {
      EXPECT_EQ(offer, main.strLanguage_MsgProcessFinished);
    }
    std::vector<std::string> opened;
    if (c.takeOffer) opened = {main.EditOutputFolder->text().toStdString(), frmCommon->strCommonHowToUseItunes};
    EXPECT_EQ(apptest::g_opened, opened);
    EXPECT_TRUE(apptest::g_questions.isEmpty());
    EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
  }
}

}  // namespace

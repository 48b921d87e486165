// The main window with its dialogs: the advanced settings filled from and
// written into the active profile, with the window's own messages; the
// batch-add dialog's folder reaching the input list; the directory chooser
// and the output folder; a tree entry that is no folder refused.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "app/dialogs/folder_tree.h"
#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_directory.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/list/file_list_view.h"
#include "settings/common.h"
#include "tests/app/main_window_fixture.h"

namespace {

namespace fs = std::filesystem;

// Fixture with one profile, "Test MP4". Its size field "-1" is what the dialog shows as "auto".
class DialogFlowsTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a.pf", {"Test MP4", "mp4", "mpeg4", "512k", "25", "-1", "aac", "128k", "44100", "2", ""});
  }

};

// The dialog is modal: no other device can be chosen while it holds the
// values of the one it was opened for.
TEST_F(DialogFlowsTest, AdvancedSettingsEditTheProfileTheyWereOpenedFor) {
  TfrmMain& main = Start();
  main.ButtonSettingAdvance->click();
  ASSERT_TRUE(frmSettingAdvance->isVisible());
  EXPECT_TRUE(frmSettingAdvance->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), frmSettingAdvance);
  // The dialog is filled from the active profile when it opens: 512k from the profile, and "auto"
  // for its "-1" size.
  EXPECT_EQ(frmSettingAdvance->comboBoxVideoBitrate->currentText(), "512k");
  EXPECT_EQ(frmSettingAdvance->comboBoxVideoSize->currentText(), "auto");

  // A refusal shows the window's text for that value.
  frmSettingAdvance->comboBoxVideoSize->setEditText("AUTO");
  // Upper-case "AUTO" is refused. The only message is the window's size text, and the profile
  // keeps "-1".
  frmSettingAdvance->ButtonOK->click();
  EXPECT_EQ(apptest::g_messages, QStringList{main.strLanguage_ErrorFormatVideoSizeDefault});
  EXPECT_FALSE(main.strLanguage_ErrorFormatVideoSizeDefault.isEmpty());
  EXPECT_EQ(main.VideoProfile.GetVideoSizeDefault(), "-1");

  // Pressing the button again refills the open dialog from the profile.
  main.ButtonSettingAdvance->click();
  EXPECT_TRUE(frmSettingAdvance->isVisible());
  EXPECT_EQ(frmSettingAdvance->comboBoxVideoSize->currentText(), "auto");

  // Upper-case "320X240" is accepted and stored as typed, unlike "AUTO".
  frmSettingAdvance->comboBoxVideoSize->setEditText("320X240");
  frmSettingAdvance->comboBoxChannel->setEditText("1");
  frmSettingAdvance->ButtonOK->click();
  EXPECT_FALSE(frmSettingAdvance->isVisible());
  EXPECT_EQ(main.VideoProfile.GetVideoSizeDefault(), "320X240");
  EXPECT_EQ(main.VideoProfile.GetAudioChannelDefault(), "1");
  // The list still holds the earlier refusal, so a size of 1 means the accepted OK added no
  // message.
  EXPECT_EQ(apptest::g_messages.size(), 1);

  // Another device chosen while it is open (not through the window, which
  // the dialog holds) closes it unsaved.
  AddProfile("b.pf", {"Other MP4", "mp4", "mpeg4", "768k", "30", "-1", "aac", "128k", "44100", "2", ""});
  // The forms are rebuilt so a new window starts with both profiles.
  forms_.reset();
  TfrmMain& again = Start();
  again.ComboBoxOutputFormat->setCurrentIndex(again.ComboBoxOutputFormat->findText("Test MP4"));
  again.ButtonSettingAdvance->click();
  ASSERT_TRUE(frmSettingAdvance->isVisible());
  frmSettingAdvance->comboBoxVideoBitrate->setEditText("999k");
  // Changing the box from code gets past the modal dialog. It closes, the typed 999k is never
  // written, and the active profile shows Other MP4's own 768k.
  again.ComboBoxOutputFormat->setCurrentIndex(again.ComboBoxOutputFormat->findText("Other MP4"));
  EXPECT_FALSE(frmSettingAdvance->isVisible());
  EXPECT_EQ(again.VideoProfile.GetProfileName(), "Other MP4");
  EXPECT_EQ(again.VideoProfile.GetVideoBirateDefault(), "768k");
}

TEST_F(DialogFlowsTest, EachRefusalShowsItsOwnLanguageText) {
  TfrmMain& main = Start();
  // Each case types one refused value into one box and points at the window string that must be
  // the only message.
  const struct {
    QComboBox* box;
    const char* typed;
    const QString* text;
  } cases[] = {
      {frmSettingAdvance->comboBoxVideoBitrate, "5.12k", &main.strLanguage_ErrorFormatVideoBirateDefault},
      {frmSettingAdvance->comboBoxFrameRate, "29.9700", &main.strLanguage_ErrorFormatVideoFrameRateDefault},
      {frmSettingAdvance->comboBoxVideoSize, "AUTO", &main.strLanguage_ErrorFormatVideoSizeDefault},
      {frmSettingAdvance->comboBoxAudioBitrate, "128kb", &main.strLanguage_ErrorFormatAudioBitrateDefault},
      {frmSettingAdvance->comboBoxSampleRate, "", &main.strLanguage_ErrorFormatAudioSampleRateDefault},
      {frmSettingAdvance->comboBoxChannel, "6", &main.strLanguage_ErrorFormatAudioChannelDefault},
  };
  QStringList distinct;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    apptest::g_messages.clear();
    // Each press refills the dialog from the profile, so only the box typed into holds a refused
    // value when OK is clicked.
    main.ButtonSettingAdvance->click();
    c.box->setEditText(c.typed);
    frmSettingAdvance->ButtonOK->click();
    EXPECT_EQ(apptest::g_messages, QStringList{*c.text});
    EXPECT_FALSE(c.text->isEmpty());
    if (!distinct.contains(*c.text)) distinct << *c.text;
  }
  // Six distinct strings show that no two boxes share a refusal text.
  EXPECT_EQ(distinct.size(), 6);
}

TEST_F(DialogFlowsTest, BatchAddSearchesTheChosenFolderWithTheTrimmedExtension) {
  const fs::path folder = home_ / "videos";
  // The files cover an upper-case extension, a folder named like a match ("sub.avi"), and an mp4
  // inside it. The expected rows show the match ignores case, the folder itself is never listed,
  // and rows are sorted.
  for (const char* name : {"b.AVI", "a.avi", "c.mp4", "sub.avi/x.avi", "sub.avi/y.mp4", "other/z.avi"}) {
    apptest::WriteTextFile(folder / name, "not a video");
  }
  const std::string f = folder.string();
  const struct {
    bool subFolders;
    QStringList rows;
  } cases[] = {
      {true, {"/a.avi", "/b.AVI", "/sub.avi/x.avi"}},
      {false, {"/a.avi", "/b.AVI"}},
  };
  TfrmMain& main = Start();
  ASSERT_TRUE(app::SelectFolder(FrmBatchAdd->RzShellTreeView, QString::fromStdString(f)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subFolders ? "with sub-folders" : "without sub-folders");
    // Emptying the list makes each case's expected rows the whole first column.
    main.ListViewFiles->setRowCount(0);
    main.N_BatchAdd->trigger();
    ASSERT_TRUE(FrmBatchAdd->isVisible());
    EXPECT_FALSE(FrmBatchAdd->isModal());
    // The spaces around "avi" must be trimmed before matching.
    FrmBatchAdd->editExt->setText(" avi ");
    FrmBatchAdd->checkBoxIsSubDirectorie->setChecked(c.subFolders);
    FrmBatchAdd->buttonOK->click();
    EXPECT_FALSE(FrmBatchAdd->isVisible());
    QStringList expected;
    for (const QString& row : c.rows) expected << QString::fromStdString(f) + row;
    EXPECT_EQ(Column(main, 0), expected);
  }
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

// An entry that is no folder: nothing selected, or a folder removed since
// it was listed.
const std::function<void(QTreeView*, const fs::path&)> kNoFolderSelections[] = {
    [](QTreeView* tree, const fs::path&) { tree->selectionModel()->clearSelection(); },
    [](QTreeView* tree, const fs::path& home) {
      // The folder exists only long enough to be selected, leaving a selection whose path is gone.
      // A failing ASSERT here leaves only this lambda, with the failure recorded.
      fs::create_directories(home / "gone");
      ASSERT_TRUE(app::SelectFolder(tree, QString::fromStdString((home / "gone").string())));
      fs::remove(home / "gone");
    },
};

TEST_F(DialogFlowsTest, BatchAddRefusesAnEntryThatIsNoFolder) {
  apptest::WriteTextFile(home_ / "a.avi", "not a video");
  TfrmMain& main = Start();
  for (const auto& select : kNoFolderSelections) {
    apptest::g_messages.clear();
    select(FrmBatchAdd->RzShellTreeView, home_);
    // The dialog is shown directly, not from the menu, so OK acts on the selection just made.
    FrmBatchAdd->show();
    FrmBatchAdd->buttonOK->click();
    EXPECT_FALSE(FrmBatchAdd->isVisible());
    EXPECT_EQ(apptest::g_messages, QStringList{main.strLanguage_MsgNotAFolder});
    EXPECT_FALSE(main.strLanguage_MsgNotAFolder.isEmpty());
    // Neither refusal adds a row, though a.avi lies in the home folder.
    EXPECT_EQ(main.ListViewFiles->rowCount(), 0);
  }
}

// The chooser opens at the current output folder; OK sets the folder and
// remembers it for the next start, Cancel and close leave it.
TEST_F(DialogFlowsTest, DirectoryChooserSetsTheOutputFolderOnlyOnOk) {
  const fs::path chosen = home_ / "chosen";
  fs::create_directories(chosen);
  TfrmMain& main = Start();
  const QString before = main.EditOutputFolder->text();
  // A non-empty starting folder gives the unchanged-text checks below something to compare.
  ASSERT_FALSE(before.isEmpty());
  const QString chosenText = QString::fromStdString(chosen.string());
  const struct {
    const char* name;
    std::function<void()> end;
  } withoutOk[] = {
      {"Cancel", [] { FrmDirectory->ButtonCancel->click(); }},
      {"title-bar close", [] { FrmDirectory->close(); }},
  };
  for (const auto& c : withoutOk) {
    SCOPED_TRACE(c.name);
    QString openedAt;
    // The test expects click() to stay inside until the chooser closes. So the chooser's steps are
    // queued on a zero-time timer, which runs them while it is open.
    QTimer::singleShot(0, FrmDirectory, [&] {
      openedAt = app::SelectedFolderPath(FrmDirectory->RzShellTreeView);
      ASSERT_TRUE(app::SelectFolder(FrmDirectory->RzShellTreeView, chosenText));
      c.end();
    });
    main.ButtonSelectOuputFolder->click();
    // The chooser starts at the current folder in QDir::cleanPath form, without trailing
    // separators or "." parts.
    EXPECT_EQ(openedAt, QDir::cleanPath(before));
    EXPECT_FALSE(FrmDirectory->isVisible());
    EXPECT_EQ(main.EditOutputFolder->text(), before);
  }
  QTimer::singleShot(0, FrmDirectory, [&] {
    ASSERT_TRUE(app::SelectFolder(FrmDirectory->RzShellTreeView, chosenText));
    FrmDirectory->ButtonOK->click();
  });
  main.ButtonSelectOuputFolder->click();
  EXPECT_EQ(main.EditOutputFolder->text(), chosenText);
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
  // The chosen folder must also be what the common settings now return as the default output
  // folder.
  EXPECT_EQ(frmCommon->GetDefaultOutputFolder(), chosen.string()) << "remembered in config.ini";

  // The next time, the chooser opens there.
  QString openedAt;
  QTimer::singleShot(0, FrmDirectory, [&] {
    openedAt = app::SelectedFolderPath(FrmDirectory->RzShellTreeView);
    FrmDirectory->ButtonCancel->click();
  });
  main.ButtonSelectOuputFolder->click();
  EXPECT_EQ(openedAt, chosenText);
}

TEST_F(DialogFlowsTest, DirectoryChooserRefusesAnEntryThatIsNoFolder) {
  TfrmMain& main = Start();
  const QString before = main.EditOutputFolder->text();
  for (const auto& select : kNoFolderSelections) {
    apptest::g_messages.clear();
    // Each no-folder selection is made inside the open chooser, then OK must refuse it with the
    // not-a-folder text and leave the output folder as it was.
    QTimer::singleShot(0, FrmDirectory, [&] {
      select(FrmDirectory->RzShellTreeView, home_);
      FrmDirectory->ButtonOK->click();
    });
    main.ButtonSelectOuputFolder->click();
    EXPECT_EQ(apptest::g_messages, QStringList{main.strLanguage_MsgNotAFolder});
    EXPECT_EQ(main.EditOutputFolder->text(), before);
  }
}

}  // namespace

namespace {

// A folder or page that nothing on the desktop opens is said so, naming it.
TEST_F(DialogFlowsTest, ALinkNothingOpensIsSaidSo) {
  TfrmMain& main = Start();
  // The hook makes every shell open report failure, so the home page link cannot be opened.
  platform::SetShellOpenHook([](const std::string&) { return false; });
  apptest::g_messages.clear();
  main.N_HomePage->trigger();
  ASSERT_EQ(apptest::g_messages.size(), 1);
  // The one message must name the link that failed, here the home page URL.
  EXPECT_TRUE(apptest::g_messages[0].contains(QString::fromStdString(frmCommon->strCommonHomepageUrl)))
      << apptest::g_messages[0].toStdString();
  EXPECT_FALSE(main.strLanguage_MsgCannotOpen.isEmpty());
}

}  // namespace

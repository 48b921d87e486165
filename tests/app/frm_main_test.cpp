/*
 * Drives the real main window through app::Forms against a throwaway installed copy: the source
 * tree's language and profile data are copied under a per-process, per-test temporary root,
 * product.ini is written with the tag X, and HOME points at a private folder, so config.ini,
 * log.txt and the Documents output folder all land there. The application's error and message
 * reporters are swapped for recorders that fill g_reports and g_messages, and the tests assert on
 * those lists. Config and language files must be written before Start, which builds the forms and
 * pumps events so the first show runs. The tests cover captions, the title, the log, the output
 * folder, media library loading and the device profile list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_help_dialog.h"
#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_run_summary.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/filters/native_filter_registry.h"
#include "media/loader/ff_loader.h"
#include "platform/ini_file.h"
#include "settings/common.h"
#include "settings/video_profile.h"
#include "tests/app/test_app.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are created first, so paths deep inside a fresh temporary tree can be written.
// Binary mode writes the text byte for byte. The stream is a temporary, so it is flushed and
// closed at the end of the statement, before any later read.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads in binary mode so that comparisons see the exact bytes, including a final newline.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The reporters are plain function pointers, so they record into globals. SetUp clears both lists,
// so each test sees only what its own run reported.
QStringList g_reports;
void RecordReport(const QString& message) { g_reports << message; }
QStringList g_messages;
void RecordMessage(const QString& message) { g_messages << message; }

// An installed copy of the program (product.ini and the language files) and
// a home folder of its own, so that no test touches the user's settings.
class MainWindowTest : public ::testing::Test {
 protected:
  // The Qt application must exist before any widget is built. The root name carries the process id
  // and the test name, so separate runs and tests never share a folder, and remove_all clears
  // whatever an earlier aborted run left there.
  void SetUp() override {
    apptest::EnsureApplication();
    root_ = fs::temp_directory_path() / ("vask-main-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    appDir_ = root_ / "app";
    home_ = root_ / "home";
    fs::create_directories(home_);
    fs::create_directories(appDir_);
    // The old values are taken before HOME is replaced; TearDown restores them only when all three
    // were recorded.
    saved_ = {Env("HOME"), Env("XDG_CONFIG_HOME"), Env("XDG_DOCUMENTS_DIR")};
    // With these copies the window finds language and profile files under appDir_ just as in an
    // installed copy, and tests can delete or overwrite them freely.
    fs::copy(fs::path(VASK_SOURCE_DIR) / "data/language", appDir_ / "language", fs::copy_options::recursive);
    fs::copy(fs::path(VASK_SOURCE_DIR) / "data/profile", appDir_ / "profile", fs::copy_options::recursive);
    // The tag X is what ends up in the captions: "Video %s" becomes "Video X", and the config
    // folder is ConfigDir's VaskXConverter.
    SetProduct("X");
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    // Cleared before the recorders are installed, so nothing left over from an earlier test is
    // counted.
    g_reports.clear();
    g_messages.clear();
    previousReporter_ = app::Application::SetErrorReporter(&RecordReport);
    previousMessenger_ = app::Application::SetMessageReporter(&RecordMessage);
  }

  // The forms are destroyed first, while the recorders are still installed, so anything reported
  // during destruction cannot reach the previous reporters.
  void TearDown() override {
    forms_.reset();
    app::Application::SetErrorReporter(previousReporter_);
    app::Application::SetMessageReporter(previousMessenger_);
    // When SetUp stopped before saving the environment, nothing is restored and root_ is left in
    // place.
    if (saved_.size() != 3) return;
    Restore("HOME", saved_[0]);
    Restore("XDG_CONFIG_HOME", saved_[1]);
    Restore("XDG_DOCUMENTS_DIR", saved_[2]);
    fs::remove_all(root_);
  }

  // Returns nullopt for an unset variable, so Restore can tell an unset variable from an empty
  // one.
  static std::optional<std::string> Env(const char* name) {
    const char* value = ::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  // Puts the variable back as saved, or unsets it when it was unset before.
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }

  // Rewrites the whole of product.ini, so any other section is lost; the profile test therefore
  // writes its own file with a pass phrase.
  void SetProduct(const std::string& tag) { WriteFile(appDir_ / "product.ini", "[product]\nproductTag=" + tag + "\n"); }
  // The folder where tests put config.ini and read log.txt, named after the product tag X.
  fs::path ConfigDir() const { return home_ / ".config/VaskXConverter"; }
  void WriteConfig(const std::string& text) { WriteFile(ConfigDir() / "config.ini", text); }

  // Assigning a new Forms destroys any earlier set first, so each Start is a fresh first show. The
  // app folder is passed with a trailing slash. Five event rounds let queued first-show work run,
  // such as showing the help dialog and emptying the log.
  TfrmMain& Start() {
    forms_ = std::make_unique<app::Forms>(appDir_.string() + "/");
    TfrmMain& main = forms_->Main();
    main.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return main;
  }

  // root_ holds both the app copy and the home folder and is removed as a whole in TearDown.
  fs::path root_, appDir_, home_;
  std::vector<std::optional<std::string>> saved_;
  app::Application::ErrorReporter previousReporter_ = nullptr;
  app::Application::ErrorReporter previousMessenger_ = nullptr;
  std::unique_ptr<app::Forms> forms_;
};

// Each language: a caption from every section, compared with what the
// installed language file says for that key.
TEST_F(MainWindowTest, CaptionsComeFromTheChosenLanguageFile) {
  // shown reads the live widget through the global form pointers, which change with every Start,
  // so it has to be a function rather than a stored value.
  struct Caption {
    const char* section;
    const char* key;
    std::function<QString()> shown;
  };
  const std::vector<Caption> captions = {
      {"frmMain", "ButtonAdd", [] { return frmMain->ButtonAdd->text(); }},
      {"frmMain", "N_Control", [] { return frmMain->N_Control->title(); }},
      {"frmMain", "N_ViewLog", [] { return frmMain->N_ViewLog->text(); }},
      {"frmMain", "columns3", [] { return frmMain->ListViewFiles->horizontalHeaderItem(3)->text(); }},
      {"frmMain", "GroupBoxOutputFolder", [] { return frmMain->GroupBoxOutputFolder->title(); }},
      {"frmMain", "strCommonButtonConverterStart", [] { return frmMain->ButtonConverter->text(); }},
      {"frmMain", "strLanguage_MsgDontLoadAVLib", [] { return frmMain->strLanguage_MsgDontLoadAVLib; }},
      {"frmMain", "strLanguage_ProgressStopped", [] { return frmMain->strLanguage_ProgressStopped; }},
      {"frmMain", "strLanguage_PreparingCount", [] { return frmMain->strLanguage_PreparingCount; }},
      {"frmMain", "strLanguage_MsgSettingsNotSaved", [] { return frmMain->strLanguage_MsgSettingsNotSaved; }},
      {"frmMain", "strLanguage_ProgressFailedAtOnce", [] { return frmMain->strLanguage_ProgressFailedAtOnce; }},
      {"frmMain", "strLanguage_ProgressNotStarted", [] { return frmMain->strLanguage_ProgressNotStarted; }},
      {"frmMain", "strLanguage_ProgressSkipped", [] { return frmMain->strLanguage_ProgressSkipped; }},
      {"frmMain", "strLanguage_ProgressDamaged", [] { return frmMain->strLanguage_ProgressDamaged; }},
      {"frmMain", "strLanguage_ProgressCopiedDamaged", [] { return frmMain->strLanguage_ProgressCopiedDamaged; }},
      {"frmMain", "strLanguage_ProgressDamagedPackets", [] { return frmMain->strLanguage_ProgressDamagedPackets; }},
      {"frmMain", "strLanguage_MsgRunWasStopped", [] { return frmMain->strLanguage_MsgRunWasStopped; }},
      {"frmMain", "strLanguage_MenuOpenOutputFolder", [] { return frmMain->N_OpenOutputFolder->text(); }},
      {"frmMain", "strLanguage_MenuPlayOutput", [] { return frmMain->N_PlayOutput->text(); }},
      {"frmRunSummary", "Caption", [] { return frmMain->RunSummaryDialog->windowTitle(); }},
      {"frmRunSummary", "buttonCopy", [] { return frmMain->RunSummaryDialog->buttonCopy->text(); }},
      {"frmSettingAdvance", "labelFrameRate", [] { return frmSettingAdvance->labelFrameRate->text(); }},
      {"frmSettingAdvance", "labelVideoSize", [] { return frmSettingAdvance->labelVideoSize->text(); }},
      {"frmSettingAdvance", "Caption", [] { return frmSettingAdvance->windowTitle(); }},
      {"frmOverWrite", "buttonAutoName", [] { return frmOverWrite->buttonAutoName->text(); }},
      {"frmOverWrite", "buttonCancel", [] { return frmOverWrite->buttonCancel->text(); }},
      {"frmOverWrite", "labelFile", [] { return frmOverWrite->strFileText; }},
      {"frmOverWrite", "labelAutoName", [] { return frmOverWrite->strAutoNameText; }},
      {"frmBatchAdd", "checkBoxIsSubDirectorie", [] { return FrmBatchAdd->checkBoxIsSubDirectorie->text(); }},
      {"frmSetting", "CheckBoxViewDemo", [] { return frmSetting->CheckBoxViewDemo->text(); }},
      {"frmSetting", "LabelTrackLanguages", [] { return frmSetting->LabelTrackLanguages->text(); }},
      {"frmSetting", "EditTrackLanguagesHint", [] { return frmSetting->EditTrackLanguages->placeholderText(); }},
      {"frmSetting", "CheckBoxAllSoundTracks", [] { return frmSetting->CheckBoxAllSoundTracks->text(); }},
      {"frmSetting", "LabelSubtitles", [] { return frmSetting->LabelSubtitles->text(); }},
      {"frmSetting", "strSubtitlesNone", [] { return frmSetting->ComboBoxSubtitles->itemText(0); }},
      {"frmSetting", "strSubtitlesForeign", [] { return frmSetting->ComboBoxSubtitles->itemText(1); }},
      {"frmSetting", "strSubtitlesAll", [] { return frmSetting->ComboBoxSubtitles->itemText(2); }},
      {"frmSetting", "CheckBoxBurnSubtitles", [] { return frmSetting->CheckBoxBurnSubtitles->text(); }},
      {"frmSetting", "strUnknownLanguages", [] { return frmSetting->strUnknownLanguages; }},
      {"frmHelpDialog", "ButtonNo", [] { return frmHelpDialog->ButtonNo->text(); }},
      {"frmHelpDialog", "title", [] { return frmHelpDialog->windowTitle(); }},
  };
  // The language number written to config.ini and the file whose captions it should show; both 2
  // and 7 are expected to show en.ini.
  const struct {
    int language;
    const char* file;
  } languages[] = {{1, "gb.ini"}, {2, "en.ini"}, {3, "jp.ini"}, {7, "en.ini"}};
  for (const auto& lang : languages) {
    SCOPED_TRACE(lang.file);
    // Written before Start, because the language is chosen when the forms are built.
    WriteConfig("[common]\nlanguage=" + std::to_string(lang.language) + "\n");
    Start();
    // Expected values are read from the installed file itself, so the test follows any change to
    // the language data.
    const platform::IniFile file((appDir_ / "language" / lang.file).string());
    for (const auto& caption : captions) {
      SCOPED_TRACE(std::string(caption.section) + "/" + caption.key);
      const QString expected = QString::fromStdString(file.ReadString(caption.section, caption.key, ""));
      // If a key were missing, both sides could be empty and pass unnoticed; this check rules that
      // out.
      EXPECT_FALSE(expected.isEmpty());
      EXPECT_EQ(caption.shown(), expected);
    }
    // With a language file present, both splitter menu items are separators.
    EXPECT_TRUE(frmMain->N_Splitter1->isSeparator());
    EXPECT_TRUE(frmMain->N_Splitter2->isSeparator());
    EXPECT_EQ(frmMain->N_Splitter1->text(), "") << "a separator shows no label";
    EXPECT_EQ(frmMain->N_Splitter2->text(), "");
    // Drops the windows so the next language starts with a fresh first show.
    forms_.reset();
  }
  EXPECT_TRUE(g_reports.isEmpty()) << g_reports.join("\n").toStdString();
}

// The title is "Video %s" filled with the tag, then a space and the config version: "Video X" plus
// "2.1" gives "Video X 2.1". Every %s in the other captions is also filled with the tag, both of
// them in the welcome line.
TEST_F(MainWindowTest, TitleJoinsFormattedTitleAndVersion) {
  WriteFile(appDir_ / "language/en.ini",
            "[App]\nTitle=Video %s\n[frmMain]\nlabelOutputFolderNotice=Files go to Vask%sConverter\n"
            "[frmHelpDialog]\nlabelWelcom=Welcome to %s, %s!\n");
  WriteConfig("[app]\nversion=2.1\n");
  TfrmMain& main = Start();
  EXPECT_EQ(main.windowTitle(), "Video X 2.1");
  EXPECT_EQ(main.strLanguage_ProductName, "Video X 2.1");
  EXPECT_EQ(main.labelOutputFolderNotice->text(), "Files go to VaskXConverter");
  EXPECT_EQ(frmHelpDialog->LabelWelcom->text(), "Welcome to X, X!");
  // Keys the file lacks leave their captions empty, the separator included.
  EXPECT_EQ(main.ButtonAdd->text(), "");
  EXPECT_FALSE(main.N_Splitter1->isSeparator());
  EXPECT_EQ(main.N_Splitter1->text(), "");
}

// With an empty version the title ends with the name and no trailing blank, and the application
// display name is set the same way.
TEST_F(MainWindowTest, TitleWithoutVersionEndsWithTheName) {
  WriteFile(appDir_ / "language/en.ini", "[App]\nTitle=Video %s\n");
  WriteConfig("[app]\nversion=\n");
  TfrmMain& main = Start();
  EXPECT_EQ(main.windowTitle(), "Video X");
  EXPECT_EQ(QApplication::applicationDisplayName(), "Video X") << "message boxes are titled so";
}

// With no language files at all, the title is the version alone and every caption is empty, yet
// nothing is reported.
TEST_F(MainWindowTest, WithoutLanguageFileCaptionsAreEmpty) {
  fs::remove_all(appDir_ / "language");
  WriteConfig("[app]\nversion=2.1\n");
  TfrmMain& main = Start();
  EXPECT_EQ(main.windowTitle(), "2.1") << "no leading blank";
  EXPECT_EQ(main.ButtonAdd->text(), "");
  EXPECT_EQ(main.N_Exit->text(), "");
  EXPECT_EQ(main.ButtonConverter->text(), "");
  EXPECT_EQ(frmSetting->ButtonOK->text(), "");
  EXPECT_TRUE(g_reports.isEmpty());
}

// With no config.ini, English is used, the first show runs to its end, clearing bFirstShow, and
// the help dialog is shown.
TEST_F(MainWindowTest, WithoutConfigEnglishAndTheHelpPromptIsOffered) {
  TfrmMain& main = Start();
  const platform::IniFile english((appDir_ / "language/en.ini").string());
  EXPECT_EQ(main.ButtonRemove->text().toStdString(), english.ReadString("frmMain", "ButtonRemove", "?"));
  EXPECT_FALSE(main.bFirstShow);
  EXPECT_TRUE(frmHelpDialog->isVisible());
  EXPECT_TRUE(main.ButtonAdd->isEnabled());
}

// displayHelpDialog=0 suppresses only the help dialog; the first show still completes.
TEST_F(MainWindowTest, HelpPromptIsNotOfferedWhenSwitchedOff) {
  WriteConfig("[setting]\ndisplayHelpDialog=0\n");
  TfrmMain& main = Start();
  EXPECT_FALSE(main.bFirstShow);
  EXPECT_FALSE(frmHelpDialog->isVisible());
}

// Missing parents are created too ("out" and then "deeper"), and the edit shows the folder with a
// trailing slash.
TEST_F(MainWindowTest, OutputFolderIsCreatedAndShownWithTrailingSlash) {
  const fs::path folder = root_ / "out/deeper";
  WriteConfig("[setting]\nfolder=" + folder.string() + "\n");
  TfrmMain& main = Start();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(main.EditOutputFolder->text().toStdString(), folder.string() + "/");
}

// Because XDG_DOCUMENTS_DIR is unset, the default output folder falls under HOME/Documents.
TEST_F(MainWindowTest, DefaultOutputFolderIsInDocuments) {
  TfrmMain& main = Start();
  const fs::path folder = home_ / "Documents/VaskXConverter";
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(main.EditOutputFolder->text().toStdString(), folder.string() + "/");
}

// The old contents are dropped at the first show. Each FFLoggerLog call then appends its text plus
// one newline: two calls give exactly two lines.
TEST_F(MainWindowTest, LogIsEmptiedAtStartAndEachMessageIsOneLine) {
  WriteFile(ConfigDir() / "log.txt", "old run\nmore\n");
  TfrmMain& main = Start();
  EXPECT_EQ(ReadFile(ConfigDir() / "log.txt"), "");
  main.FFLoggerLog(nullptr, 1, media::llInfo, "Input #0, avi, from 'a.avi':");
  main.FFLoggerLog(nullptr, 1, media::llInfo, "  Duration: 00:00:02.00");
  EXPECT_EQ(ReadFile(ConfigDir() / "log.txt"), "Input #0, avi, from 'a.avi':\n  Duration: 00:00:02.00\n");
}

// A log file that cannot be written is said once, with its name and the
// reason, and logging stops for the session; the start goes on (files named
// on the command line are still added).
TEST_F(MainWindowTest, AnUnwritableLogIsSaidOnceAndTheStartGoesOn) {
  // log.txt is made a folder, so opening it as a file fails with the system's "Is a directory"
  // reason.
  fs::create_directories(ConfigDir() / "log.txt");  // a folder where the file should be
  // Start is not used here because a path has to be added before show, as files named on the
  // command line are.
  forms_ = std::make_unique<app::Forms>(appDir_.string() + "/");
  TfrmMain& main = forms_->Main();
  main.AddPathsToListView({std::string(VASK_FIXTURES_DIR) + "/clip.avi"});
  main.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // Three log calls, yet only one message is expected: after the first failure, logging stops.
  for (int line = 0; line < 3; ++line) main.FFLoggerLog(nullptr, 1, media::llInfo, "line");
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(g_messages.size(), 1) << g_messages.join("\n").toStdString();
  EXPECT_TRUE(g_messages[0].contains(QString::fromStdString((ConfigDir() / "log.txt").string()))) << g_messages[0].toStdString();
  EXPECT_TRUE(g_messages[0].contains("Is a directory")) << g_messages[0].toStdString();
  EXPECT_TRUE(g_reports.isEmpty()) << g_reports.join("\n").toStdString();
  EXPECT_EQ(main.ListViewFiles->rowCount(), 1);
}

// The title has two %s but only the tag to fill them, so formatting fails and one report
// containing "Format" is recorded.
TEST_F(MainWindowTest, BadTitleFormatIsReportedAndEndsTheFirstShow) {
  WriteFile(appDir_ / "language/en.ini", "[App]\nTitle=%s and %s\n[frmMain]\nButtonAdd=Add\n");
  WriteFile(ConfigDir() / "log.txt", "old run\n");
  const fs::path folder = root_ / "never";
  WriteConfig("[setting]\nfolder=" + folder.string() + "\n");
  TfrmMain& main = Start();
  ASSERT_EQ(g_reports.size(), 1);
  EXPECT_TRUE(g_reports[0].contains("Format")) << g_reports[0].toStdString();
  // Nothing after the title ran: no captions, no folder, the old log kept.
  EXPECT_EQ(main.ButtonAdd->text(), "Add");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(main.EditOutputFolder->text(), "");
  EXPECT_EQ(ReadFile(ConfigDir() / "log.txt"), "old run\n");
}

// The start and stop captions are set directly, so the test does not depend on the language file.
TEST_F(MainWindowTest, EnableFormSwitchesControlsAndConvertCaption) {
  TfrmMain& main = Start();
  main.strCommonButtonConverterStart = "Start";
  main.strCommonButtonConverterStop = "Stop";
  // Disabling leaves the file list and the N_Add menu item usable, and both the convert button and
  // the menu item switch to the stop caption.
  main.EnableForm(false);
  EXPECT_FALSE(main.ButtonAdd->isEnabled());
  EXPECT_FALSE(main.ComboBoxOutputFormat->isEnabled());
  EXPECT_FALSE(main.EditOutputFolder->isEnabled());
  EXPECT_TRUE(main.ListViewFiles->isEnabled());
  EXPECT_TRUE(main.N_Add->isEnabled());
  EXPECT_EQ(main.ButtonConverter->text(), "Stop");
  EXPECT_EQ(main.N_Convert->text(), "Stop");
  main.EnableForm(true);
  EXPECT_TRUE(main.ButtonSettingAdvance->isEnabled());
  EXPECT_EQ(main.ButtonConverter->text(), "Start");
  EXPECT_EQ(main.N_Convert->text(), "Start");
}

// Building the forms sets the global pointers, and frmMain must be this window. The dialogs exist
// but stay hidden.
TEST_F(MainWindowTest, WindowsAreCreatedOnceAndOnlyTheMainWindowIsShown) {
  TfrmMain& main = Start();
  EXPECT_EQ(frmMain, &main);
  EXPECT_TRUE(main.isVisible());
  for (QWidget* dialog : std::initializer_list<QWidget*>{frmSettingAdvance, FrmBatchAdd, frmOverWrite, frmSetting}) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible()) << dialog->objectName().toStdString();
  }
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(main.minimumSize(), main.maximumSize());
  // The whole client area fits under the menu bar: the convert button at
  // its bottom is inside the window.
  const QWidget* button = main.ButtonConverter;
  // The convert button's bottom edge, mapped into window coordinates, must not lie below the
  // window's height.
  EXPECT_GE(main.height(), button->mapTo(&main, QPoint(0, button->height())).y()) << main.height();
}

// The media libraries cannot be found: one message, the rest of the first
// show still runs and the window stays usable.
TEST_F(MainWindowTest, MissingMediaLibrariesAreReportedOnce) {
  // Unloading first and naming an avformat library that does not exist makes this first show's
  // load fail.
  media::TFFLoader& loader = media::FFLoaderInstance();
  loader.Unload(media::AllLibraries);
  loader.SetLibraryName(media::avFormat, "libvask-missing-avformat.so.59");
  WriteFile(ConfigDir() / "log.txt", "old run\n");
  // Cleared so the test can see that no picture filter gets registered during this start.
  media::NativeFilters().Clear();
  TfrmMain& main = Start();
  // The name is reset right after Start, before any assertion could end the test early.
  loader.SetLibraryName(media::avFormat, "");
  EXPECT_EQ(media::NativeFilters().Find("nativeeq"), nullptr);  // no picture filter without the libraries
  EXPECT_EQ(media::NativeFilters().Find("nativehue"), nullptr);
  EXPECT_EQ(g_messages.size(), 1);
  // The language's message, then where the libraries were looked for (the
  // program's own folder first) and the package of the one missing.
  const QString message = g_messages.value(0);
  EXPECT_TRUE(message.startsWith(main.strLanguage_MsgDontLoadAVLib + "\n\n")) << message.toStdString();
  // The message lists the program's own lib folder before the system cache, then names the package
  // for the missing .so.59, libavformat59.
  const qsizetype ownFolder = message.indexOf(QString::fromStdString(frmCommon->strCommonAppPath + "lib"));
  EXPECT_NE(ownFolder, -1) << message.toStdString();
  EXPECT_GT(message.indexOf("/etc/ld.so.cache"), ownFolder) << message.toStdString();
  EXPECT_NE(message.indexOf("libavformat59"), -1) << message.toStdString();
  EXPECT_FALSE(main.FFEncoder.AVLibLoaded());
  EXPECT_FALSE(main.FFDecoder.AVLibLoaded());
  // The log is still emptied, which shows the rest of the first show ran after the failure.
  EXPECT_EQ(ReadFile(ConfigDir() / "log.txt"), "");
  EXPECT_TRUE(main.ButtonAdd->isEnabled());
  EXPECT_TRUE(g_reports.isEmpty());
}

// With the libraries found, they are loaded at the first show, the picture
// filters are registered, and what the libraries log while opening a file
// ends up in log.txt, one line per message.
TEST_F(MainWindowTest, MediaLibrariesAreLoadedAndTheirMessagesReachTheLog) {
  // Unloaded and cleared, so the loading and filter registration seen below are done by this first
  // show itself.
  media::FFLoaderInstance().Unload(media::AllLibraries);
  media::NativeFilters().Clear();
  TfrmMain& main = Start();
  ASSERT_TRUE(main.FFEncoder.AVLibLoaded()) << main.FFEncoder.LastErrMsg();
  ASSERT_TRUE(main.FFDecoder.AVLibLoaded());
  EXPECT_TRUE(g_messages.isEmpty());
  // The picture filters are registered; the library's own "rotate" wins.
  EXPECT_EQ(media::NativeFilters().Find("nativeeq"), &media::NativeEqFilter());
  EXPECT_EQ(media::NativeFilters().Find("nativehue"), &media::NativeHueFilter());
  // A native "rotate" is not registered because the library provides its own filter of that name.
  EXPECT_EQ(media::NativeFilters().Find("rotate"), nullptr);

  // The truncated file is opened straight through the loaded avformat, so the library's complaint
  // goes through the window's logger into log.txt. The context is closed only when opening
  // succeeded.
  const std::string broken = std::string(VASK_FIXTURES_DIR) + "/truncated.mp4";
  AVFormatContext* context = nullptr;
  const int result = media::ff::avformat.avformat_open_input(&context, broken.c_str(), nullptr, nullptr);
  if (result >= 0) media::ff::avformat.avformat_close_input(&context);
  QCoreApplication::processEvents();
  const std::string log = ReadFile(ConfigDir() / "log.txt");
  EXPECT_NE(log.find("moov atom not found"), std::string::npos) << log;
  EXPECT_EQ(log.back(), '\n');
}

// The English titles of the shipped profiles, in the order of their file names.
const QStringList kShippedTitles = {
    "Generic AVI player (MPEG-4 + MP3)", "Windows Media (WMV)", "Web video (WebM: VP8 + Vorbis)",
    "Mobile phone (3GP)", "Sony PSP", "Sony PlayStation 3", "Microsoft Xbox 360", "Amazon Kindle Fire",
    "Apple iPod classic and older iPhones", "Apple iPad", "Phone or tablet, full HD (H.264)",
    "Recent phone, smaller files (HEVC)", "Android phone, low end", "Apple iPhone / iPod touch", "Android phone"};

// The combo box texts in display order, which is the order the profiles were loaded.
QStringList DeviceList(const TfrmMain& main) {
  QStringList titles;
  for (int i = 0; i < main.ComboBoxOutputFormat->count(); ++i) titles << main.ComboBoxOutputFormat->itemText(i);
  return titles;
}

// Profiles are listed in file-name order, so 05-sony-psp.pf is index 4, and the last one listed
// becomes active and is loaded into VideoProfile.
TEST_F(MainWindowTest, DeviceListShowsShippedTitlesWithTheLastOneActive) {
  TfrmMain& main = Start();
  ASSERT_EQ(DeviceList(main), kShippedTitles);
  ASSERT_EQ(main.arrayCommonProfiles.size(), static_cast<size_t>(kShippedTitles.size()));
  EXPECT_EQ(main.arrayCommonProfiles[4].strFileName, (appDir_ / "profile/05-sony-psp.pf").string());
  EXPECT_EQ(main.arrayCommonProfiles[4].strPfTitle_en, "Sony PSP");
  EXPECT_EQ(main.arrayCommonProfiles[4].strPfTitle_gb, "索尼 PSP");
  EXPECT_EQ(main.ComboBoxOutputFormat->currentIndex(), kShippedTitles.size() - 1);
  EXPECT_EQ(main.VideoProfile.GetProfileName(), "Android phone");
  EXPECT_EQ(main.VideoProfile.GetVideoSizeDefault(), "1280x720");
  EXPECT_TRUE(main.ButtonConverter->isEnabled());

  // An advanced override is replaced by the newly selected profile.
  main.VideoProfile.SetVideoBirateDefault("99k");
  main.ComboBoxOutputFormat->setCurrentIndex(3);
  EXPECT_EQ(main.VideoProfile.GetProfileName(), "Mobile phone (3GP)");
  EXPECT_EQ(main.VideoProfile.GetVideoBirateDefault(), "128k");
  main.ComboBoxOutputFormat->setCurrentIndex(0);
  EXPECT_EQ(main.VideoProfile.GetProfileExt(), "avi");
  EXPECT_TRUE(g_reports.isEmpty()) << g_reports.join("; ").toStdString();
}

// A damaged profile is left out and named in the log; an enciphered one is
// read with the pass phrase of product.ini; the first show goes on.
TEST_F(MainWindowTest, ProfileThatDoesNotLoadIsLeftOutAndLogged) {
  // The shipped profiles are replaced by a hand-made set: one with too few fields, a plain one, an
  // enciphered one, one that does not load with the given pass phrase, and a folder named like a
  // profile.
  fs::remove_all(appDir_ / "profile");
  WriteFile(appDir_ / "profile/a-broken.pf", "Broken[QUENDAR]only three[QUENDAR]fields[QUENDAR]\n");
  WriteFile(appDir_ / "profile/B-plain.pf", std::string("Plain[QUENDAR]\xE6\x99\xAE[QUENDAR]mp4[QUENDAR]mp4[QUENDAR]") +
                                                "libx264||1[QUENDAR]1000k||1[QUENDAR]25||1[QUENDAR]-1||1[QUENDAR]1[QUENDAR]"
                                                "aac||1[QUENDAR]128k||1[QUENDAR]44100||1[QUENDAR]2||1[QUENDAR]1[QUENDAR]\n");
  // The pass phrase comes from product.ini, so this file replaces the one SetUp wrote.
  WriteFile(appDir_ / "product.ini", "[product]\nproductTag=X\n[profile]\npassPhrase=sesame\n");
  {
    TVideoProfile secret;
    secret.LoadProfileFromFile((appDir_ / "profile/B-plain.pf").string());
    secret.SetProfileName("Secret");
    secret.SetPassPhrase("sesame");
    // Saved from the plain profile under a new name, using the pass phrase, so the window must
    // decipher it with the phrase from product.ini.
    secret.SaveProfileToFile((appDir_ / "profile/c-secret.pf").string());
  }
  WriteFile(appDir_ / "profile/d-wrong-key.pf", "4LDtfRN8jmQ+2e6c/ATRcQ==\n");
  fs::create_directories(appDir_ / "profile/e-folder.pf");
  TfrmMain& main = Start();
  // Only the plain and enciphered profiles are listed; the others are left out without a message
  // or report.
  EXPECT_EQ(DeviceList(main), (QStringList{"Plain", "Secret"}));
  // Secret is the last one listed, so it becomes active.
  EXPECT_EQ(main.VideoProfile.GetProfileName(), "Secret");
  EXPECT_TRUE(g_reports.isEmpty()) << g_reports.join("; ").toStdString();
  EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join("; ").toStdString();
  EXPECT_FALSE(main.EditOutputFolder->text().isEmpty()) << "the first show went on";
  const std::string log = ReadFile(ConfigDir() / "log.txt");
  // Each left-out file is named in the log with its path; the broken one also carries its loading
  // error.
  EXPECT_NE(log.find("Device profile \"" + (appDir_ / "profile/a-broken.pf").string() +
                     "\" left out: List index out of bounds (4)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find((appDir_ / "profile/d-wrong-key.pf").string()), std::string::npos) << log;
}

// Both an empty profile folder and a missing one give one MsgNoProfile message, an empty device
// list and a disabled convert button.
TEST_F(MainWindowTest, WithoutProfilesTheWindowSaysSoAndCannotConvert) {
  for (const bool folderExists : {true, false}) {
    // The old windows are destroyed before the profile folder is changed under them.
    forms_.reset();
    fs::remove_all(appDir_ / "profile");
    if (folderExists) fs::create_directories(appDir_ / "profile");
    g_messages.clear();
    TfrmMain& main = Start();
    ASSERT_EQ(g_messages.size(), 1) << folderExists;
    EXPECT_EQ(g_messages[0], main.strLanguage_MsgNoProfile);
    EXPECT_FALSE(main.strLanguage_MsgNoProfile.isEmpty());
    EXPECT_EQ(main.ComboBoxOutputFormat->count(), 0);
    EXPECT_FALSE(main.ButtonConverter->isEnabled());
    EXPECT_FALSE(main.EditOutputFolder->text().isEmpty()) << "the first show went on";
    // Enabling the form again must not enable the convert button while there is no profile.
    main.EnableForm(true);
    EXPECT_FALSE(main.ButtonConverter->isEnabled());
    EXPECT_TRUE(g_reports.isEmpty()) << g_reports.join("; ").toStdString();
  }
}

}  // namespace

// Applies the language file to the main window and to every dialog.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <type_traits>

#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_help_dialog.h"
#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_run_summary.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/main_window/frm_main.h"
#include "app/program/forms.h"
#include "app/program/qt_translation.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "settings/common.h"

namespace {

// Reads the texts of one section; a missing section or key gives "".
class LanguageSection {
 public:
  // The reference and the section pointer are only held, so both must outlive this object; every
  // use here passes a string literal, and the sections built inline below last until their Apply
  // call returns.
  LanguageSection(const platform::IniFile& file, const char* section) : file_(file), section_(section) {}

  // Raw gives the stored bytes untouched, for callers that pass them to platform::Format as a
  // pattern; Text turns the same bytes into a QString for direct display.
  QString Text(const char* key) const { return QString::fromStdString(Raw(key)); }
  // Because the default is an empty string, a key missing from the language file blanks the
  // control's caption rather than leaving its earlier text in place.
  std::string Raw(const char* key) const { return file_.ReadString(section_, key, ""); }

  // One call serves every kind of control: the branch is chosen at compile time, so a control type
  // with neither setTitle nor setText fails to build instead of failing at run time.
  template <typename Control>
  void Caption(Control* control, const char* key) const {
    // A QGroupBox shows its caption through setTitle and has no setText, so group boxes take this
    // branch; labels, buttons and check boxes take the other.
    if constexpr (std::is_base_of_v<QGroupBox, Control>) {
      control->setTitle(Text(key));
    } else {
      control->setText(Text(key));
    }
  }
  // Applied to dialogs and the main window alike, with the key each section uses for its window
  // caption.
  void Title(QWidget* window, const char* key) const { window->setWindowTitle(Text(key)); }

 private:
  const platform::IniFile& file_;
  const char* section_;
};

// A menu item whose caption is "-" is a separator; any other caption makes
// it an ordinary item again.
// A caption "-" makes the item a separator, which shows no text (some
// styles show a separator's text as a label beside the line).
void MenuCaption(QAction* item, const QString& caption) {
  // Only the exact text "-" counts; a caption such as " -" or "--" stays an ordinary item showing
  // that text.
  const bool separator = caption == QLatin1String("-");
  item->setSeparator(separator);
  // An item that was a separator and now has a real caption gets setSeparator(false) above, so
  // reloading a language file can turn it back into a normal item.
  item->setText(separator ? QString() : caption);
}

// In this section, as in the other Apply functions except the help dialog's, each key is the name
// of the control it captions.
void ApplySettingAdvance(const LanguageSection& s, TfrmSettingAdvance& f) {
  s.Title(&f, "Caption");
  s.Caption(f.GroupBoxSettingsVideo, "GroupBoxSettingsVideo");
  s.Caption(f.labelVideoBitrate, "labelVideoBitrate");
  s.Caption(f.labelFrameRate, "labelFrameRate");
  s.Caption(f.labelVideoSize, "labelVideoSize");
  s.Caption(f.GroupBoxSettingsAudio, "GroupBoxSettingsAudio");
  s.Caption(f.labelAudioBitrate, "labelAudioBitrate");
  s.Caption(f.labelSampleRate, "labelSampleRate");
  s.Caption(f.labelChannel, "labelChannel");
  s.Caption(f.ButtonOK, "ButtonOK");
  s.Caption(f.ButtonCancel, "ButtonCancel");
}

void ApplyOverWrite(const LanguageSection& s, TfrmOverWrite& f) {
  s.Title(&f, "Caption");
  s.Caption(f.labelDes, "labelDes");
  s.Caption(f.buttonOverWrite, "buttonOverWrite");
  s.Caption(f.buttonIgnore, "buttonIgnore");
  s.Caption(f.buttonAutoName, "buttonAutoName");
  s.Caption(f.buttonCancel, "buttonCancel");
  s.Caption(f.checkBoxNotice, "checkBoxNotice");
  // These two texts go into fields of the dialog rather than onto a control, so they take effect
  // only when the dialog itself uses them.
  f.strFileText = s.Text("labelFile");
  f.strAutoNameText = s.Text("labelAutoName");
}

void ApplyRunSummary(const LanguageSection& s, TfrmRunSummary& f) {
  s.Title(&f, "Caption");
  s.Caption(f.buttonCopy, "buttonCopy");
  s.Caption(f.buttonOpenFolder, "buttonOpenFolder");
  s.Caption(f.buttonClose, "buttonClose");
}

void ApplyBatchAdd(const LanguageSection& s, TFrmBatchAdd& f) {
  s.Title(&f, "Caption");
  s.Caption(f.labelDirectory, "labelDirectory");
  s.Caption(f.checkBoxIsSubDirectorie, "checkBoxIsSubDirectorie");
  s.Caption(f.labelFileNameExt, "labelFileNameExt");
  s.Caption(f.labelNoticeFileNameExt, "labelNoticeFileNameExt");
  s.Caption(f.buttonOK, "buttonOK");
  s.Caption(f.buttonCancel, "buttonCancel");
}

void ApplySetting(const LanguageSection& s, TfrmSetting& f) {
  s.Title(&f, "Caption");
  s.Caption(f.CheckBoxViewDemo, "CheckBoxViewDemo");
  s.Caption(f.CheckBoxViewHowToUseItunes, "CheckBoxViewHowToUseItunes");
  s.Caption(f.CheckBoxCopyStreams, "CheckBoxCopyStreams");
  s.Caption(f.LabelLanguage, "LabelLanguage");
  s.Caption(f.LabelTrackLanguages, "LabelTrackLanguages");
  // One key supplies both the tool tip and the placeholder, so the hint still shows while the
  // field holds text.
  f.EditTrackLanguages->setToolTip(s.Text("EditTrackLanguagesHint"));
  f.EditTrackLanguages->setPlaceholderText(s.Text("EditTrackLanguagesHint"));
  s.Caption(f.CheckBoxAllSoundTracks, "CheckBoxAllSoundTracks");
  s.Caption(f.LabelSubtitles, "LabelSubtitles");
  const char* const modes[] = {"strSubtitlesNone", "strSubtitlesForeign", "strSubtitlesAll"};
  // Both bounds matter: the count keeps setItemText on items that exist, and the limit of 3 keeps
  // the index inside modes; with 2 items only the first two keys are read.
  for (int item = 0; item < f.ComboBoxSubtitles->count() && item < 3; ++item) {
    f.ComboBoxSubtitles->setItemText(item, s.Text(modes[item]));
  }
  s.Caption(f.CheckBoxBurnSubtitles, "CheckBoxBurnSubtitles");
  f.strUnknownLanguages = s.Text("strUnknownLanguages");
  s.Caption(f.ButtonOK, "ButtonOK");
  s.Caption(f.ButtonCancel, "ButtonCancel");
}

void ApplyHelpDialog(const LanguageSection& s, TfrmHelpDialog& f, const std::string& tag) {
  s.Title(&f, "title");
  // The pattern receives the product tag twice, once for each of its two placeholders, so the tag
  // can appear in two places in the welcome text.
  f.LabelWelcom->setText(QString::fromStdString(platform::Format(s.Raw("labelWelcom"), tag, tag)));
  s.Caption(f.LabelIntroduction, "labelIntroduction");
  s.Caption(f.CheckBoxDontDisplay, "checkBoxDontDisplay");
  s.Caption(f.ButtonYes, "ButtonYes");
  s.Caption(f.ButtonNo, "ButtonNo");
}

}  // namespace

void TfrmMain::LoadLanguageFile(const std::string& fileName) {
  // The version is read from the configuration file first, because the title below is built before
  // the language file's own "version" key replaces this member.
  const platform::IniFile config(frmCommon->GetIniConfigFileName());
  strLanguage_version = QString::fromStdString(config.ReadString("app", "version", ""));
  const std::string tag = frmCommon->GetProductTag();

  const platform::IniFile language(fileName);
  const LanguageSection app(language, "App");
  // Without a version the title has no trailing blank.
  const QString title =
      (QString::fromStdString(platform::Format(app.Raw("Title"), tag)) + ' ' + strLanguage_version).trimmed();
  // The display name, the window title and strLanguage_ProductName all get the same trimmed title,
  // so the three stay in step.
  QApplication::setApplicationDisplayName(title);
  app::LoadQtTranslation(fileName);
  setWindowTitle(title);
  strLanguage_ProductName = title;

  const LanguageSection s(language, "frmMain");
  // From here on the member holds the frmMain section's text; the title already built keeps the
  // configuration's version.
  strLanguage_version = s.Text("version");

  // Menus are reached through menuAction(), so their titles are set by the same path as plain
  // items, and a caption of "-" could turn any listed entry into a separator.
  const std::pair<QAction*, const char*> items[] = {
      {N_Control->menuAction(), "N_Control"}, {N_Add, "N_Add"}, {N_BatchAdd, "N_BatchAdd"},
      {N_Remove, "N_Remove"}, {N_ClearAll, "N_ClearAll"}, {N_Splitter1, "N_Splitter1"},
      {N_Convert, "N_Convert"}, {N_Splitter2, "N_Splitter2"}, {N_Exit, "N_Exit"},
      {N_Options->menuAction(), "N_Options"}, {N_Setting, "N_Setting"}, {N_Tools->menuAction(), "N_Tools"},
      {N_ViewLog, "N_ViewLog"}, {N_Help->menuAction(), "N_Help"}, {N_LocalHelp, "N_LocalHelp"},
      {N_HomePage, "N_HomePage"}, {N_Support, "N_Support"}, {N_FeedBack, "N_FeedBack"},
      {N_Update, "N_Update"}};
  // Each pair is applied in the order listed; a missing key gives an empty caption, which is not
  // "-", so the item stays an ordinary item with no text.
  for (const auto& [item, key] : items) MenuCaption(item, s.Text(key));

  const char* columns[] = {"columns0", "columns1", "columns2", "columns3"};
  for (int column = 0; column < 4; ++column) {
    // A new header item is made on every load; the table takes ownership of it, so nothing is
    // freed here.
    ListViewFiles->setHorizontalHeaderItem(column, new QTableWidgetItem(s.Text(columns[column])));
  }

  s.Caption(ButtonAdd, "ButtonAdd");
  s.Caption(ButtonRemove, "ButtonRemove");
  s.Caption(ButtonClearAll, "ButtonClearAll");
  s.Caption(ButtonMoveUp, "ButtonMoveUp");
  s.Caption(ButtonMoveDown, "ButtonMoveDown");
  s.Caption(GroupBoxOutputFormat, "GroupBoxOutputFormat");
  s.Caption(LabelOutputFormat, "LabelOutputFormat");
  s.Caption(ButtonSettingAdvance, "ButtonSettingAdvance");
  s.Caption(GroupBoxOutputFolder, "GroupBoxOutputFolder");
  s.Caption(LabelOutputFolder, "LabelOutputFolder");
  s.Caption(ButtonSelectOuputFolder, "ButtonSelectOuputFolder");
  // The notice pattern takes the product tag, as the title does.
  labelOutputFolderNotice->setText(QString::fromStdString(platform::Format(s.Raw("labelOutputFolderNotice"), tag)));

  // A missing key leaves its string empty; DamageText falls back to the plural pattern when a
  // "One" text such as strLanguage_ProgressDamagedOne is empty, and ShowRunSummary checks whether
  // strLanguage_MsgRunWasStopped ends in an ideographic full stop before it adds a space.
  strCommonButtonConverterStart = s.Text("strCommonButtonConverterStart");
  strCommonButtonConverterStop = s.Text("strCommonButtonConverterStop");
  strLanguage_MsgDontLoadAVLib = s.Text("strLanguage_MsgDontLoadAVLib");
  strLanguage_ProgressCurrent = s.Text("strLanguage_ProgressCurrent");
  strLanguage_ProgressTotal = s.Text("strLanguage_ProgressTotal");
  strLanguage_ErrorFormatVideoBirateDefault = s.Text("strLanguage_ErrorFormatVideoBirateDefault");
  strLanguage_ErrorFormatVideoFrameRateDefault = s.Text("strLanguage_ErrorFormatVideoFrameRateDefault");
  strLanguage_ErrorFormatVideoSizeDefault = s.Text("strLanguage_ErrorFormatVideoSizeDefault");
  strLanguage_ErrorFormatAudioBitrateDefault = s.Text("strLanguage_ErrorFormatAudioBitrateDefault");
  strLanguage_ErrorFormatAudioSampleRateDefault = s.Text("strLanguage_ErrorFormatAudioSampleRateDefault");
  strLanguage_ErrorFormatAudioChannelDefault = s.Text("strLanguage_ErrorFormatAudioChannelDefault");
  strLanguage_MsgProcessFinished = s.Text("strLanguage_MsgProcessFinished");
  strLanguage_MsgCannotOpen = s.Text("strLanguage_MsgCannotOpen");
  strLanguage_MsgNoProfile = s.Text("strLanguage_MsgNoProfile");
  strLanguage_MsgNoOutputFolder = s.Text("strLanguage_MsgNoOutputFolder");
  strLanguage_MsgNoTask = s.Text("strLanguage_MsgNoTask");
  strLanguage_MsgNotAFolder = s.Text("strLanguage_MsgNotAFolder");
  strLanguage_ProgressTimeLeft = s.Text("strLanguage_ProgressTimeLeft");
  strLanguage_ProgressDone = s.Text("strLanguage_ProgressDone");
  strLanguage_ProgressFailed = s.Text("strLanguage_ProgressFailed");
  strLanguage_ProgressStopped = s.Text("strLanguage_ProgressStopped");
  strLanguage_ProgressWaiting = s.Text("strLanguage_ProgressWaiting");
  strLanguage_ProgressSkipped = s.Text("strLanguage_ProgressSkipped");
  strLanguage_ProgressFailedAtOnce = s.Text("strLanguage_ProgressFailedAtOnce");
  strLanguage_ProgressNotStarted = s.Text("strLanguage_ProgressNotStarted");
  strLanguage_NotStartedReason = s.Text("strLanguage_NotStartedReason");
  strLanguage_SavedAs = s.Text("strLanguage_SavedAs");
  strLanguage_ProgressDamaged = s.Text("strLanguage_ProgressDamaged");
  strLanguage_ProgressDamagedOne = s.Text("strLanguage_ProgressDamagedOne");
  strLanguage_ProgressCopiedDamaged = s.Text("strLanguage_ProgressCopiedDamaged");
  strLanguage_ProgressCopiedDamagedOne = s.Text("strLanguage_ProgressCopiedDamagedOne");
  strLanguage_ProgressDamagedPackets = s.Text("strLanguage_ProgressDamagedPackets");
  strLanguage_ProgressDamagedPacketsOne = s.Text("strLanguage_ProgressDamagedPacketsOne");
  strLanguage_MenuPlayOutput = s.Text("strLanguage_MenuPlayOutput");
  strLanguage_MenuOpenOutputFolder = s.Text("strLanguage_MenuOpenOutputFolder");
  strLanguage_MsgRunWasStopped = s.Text("strLanguage_MsgRunWasStopped");
  // These two menu items take their texts straight from the strings loaded just above, so they
  // must be set after those assignments.
  N_PlayOutput->setText(strLanguage_MenuPlayOutput);
  N_OpenOutputFolder->setText(strLanguage_MenuOpenOutputFolder);
  strLanguage_VideoCopied = s.Text("strLanguage_VideoCopied");
  strLanguage_VideoConverted = s.Text("strLanguage_VideoConverted");
  strLanguage_AudioCopied = s.Text("strLanguage_AudioCopied");
  strLanguage_AudioConverted = s.Text("strLanguage_AudioConverted");
  strLanguage_Preparing = s.Text("strLanguage_Preparing");
  strLanguage_PreparingCount = s.Text("strLanguage_PreparingCount");
  strLanguage_MsgSettingsNotSaved = s.Text("strLanguage_MsgSettingsNotSaved");
  strLanguage_NotAVideo = s.Text("strLanguage_NotAVideo");
  strLanguage_CutShort = s.Text("strLanguage_CutShort");
  strLanguage_CannotBeRead = s.Text("strLanguage_CannotBeRead");
  strLanguage_PermissionDenied = s.Text("strLanguage_PermissionDenied");
  strLanguage_NoSuchFile = s.Text("strLanguage_NoSuchFile");

  // Each dialog reads its own section; the LanguageSection made on each line lasts until that call
  // returns, which is all the Apply functions need.
  ApplySettingAdvance(LanguageSection(language, "frmSettingAdvance"), *frmSettingAdvance);
  ApplyOverWrite(LanguageSection(language, "frmOverWrite"), *frmOverWrite);
  ApplyRunSummary(LanguageSection(language, "frmRunSummary"), *RunSummaryDialog);
  ApplyBatchAdd(LanguageSection(language, "frmBatchAdd"), *FrmBatchAdd);
  ApplySetting(LanguageSection(language, "frmSetting"), *frmSetting);
  // The help dialog also receives the product tag for its welcome text, and its window title is
  // under the key "title" rather than "Caption".
  ApplyHelpDialog(LanguageSection(language, "frmHelpDialog"), *frmHelpDialog, tag);
  // update() asks Qt to repaint the help dialog, so the new texts show if it is already on screen.
  frmHelpDialog->update();
}

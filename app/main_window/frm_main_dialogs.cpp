// The main window's side of its dialogs: filling and showing the advanced
// settings, the texts of their refusals, taking the folder of the batch-add
// dialog and of the directory chooser.

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/folder_tree.h"
#include "app/dialogs/frm_directory.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "settings/common.h"

// A dialog already open is refilled and stays open.
void TfrmMain::ButtonSettingAdvanceClick() {
  frmSettingAdvance->FillFrom(VideoProfile);
  frmSettingAdvance->show();
}

QString TfrmMain::ErrorFormatText(settings::TAdvancedField AField) const {
  using settings::TAdvancedField;
  switch (AField) {
    case TAdvancedField::VideoBitrate: return strLanguage_ErrorFormatVideoBirateDefault;
    case TAdvancedField::FrameRate: return strLanguage_ErrorFormatVideoFrameRateDefault;
    case TAdvancedField::VideoSize: return strLanguage_ErrorFormatVideoSizeDefault;
    case TAdvancedField::AudioBitrate: return strLanguage_ErrorFormatAudioBitrateDefault;
    case TAdvancedField::SampleRate: return strLanguage_ErrorFormatAudioSampleRateDefault;
    case TAdvancedField::Channel: return strLanguage_ErrorFormatAudioChannelDefault;
    case TAdvancedField::None: break;
  }
  return {};
}

// A tree entry that is no file-system folder yields an empty path; the search
// is refused rather than run from the root.
void TfrmMain::AddChosenFolder(const std::string& strFolder, bool isIncludeSubDirectorie, const std::string& strExt) {
  if (strFolder.empty()) {
    app::Application::ShowMessage(strLanguage_MsgNotAFolder);
    return;
  }
  const TRefusalBatch batch(*this);
  addDirectorieToListView(strFolder, isIncludeSubDirectorie, strExt);
}

// Cancel and the title bar's close button leave the output folder as it is;
// so does an OK on an entry that is no folder, with a message.
void TfrmMain::ButtonSelectOuputFolderClick() {
  // The chooser opens at the current output folder.
  app::SelectFolder(FrmDirectory->RzShellTreeView, QDir::cleanPath(EditOutputFolder->text()));
  if (FrmDirectory->exec() != QDialog::Accepted) return;
  if (FrmDirectory->folderPath.empty()) {
    app::Application::ShowMessage(strLanguage_MsgNotAFolder);
    return;
  }
  EditOutputFolder->setText(QString::fromStdString(FrmDirectory->folderPath));
  frmCommon->SetDefaultOutputFolder(FrmDirectory->folderPath);
}

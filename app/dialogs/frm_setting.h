#pragma once

#include <QString>

#include "app/dialogs/owner_centred_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class TfrmCommon;

// The settings dialog with the yes/no settings of config.ini, the window's
// language and what a film keeps of its sound and subtitles. It reads them once, when it is created; each click on
// a box, and each language chosen, writes its key at once (the language is
// used from the next start), and OK and Cancel only hide the dialog. Shown
// without blocking the main window, centred on its owner. Main thread only.
class TfrmSetting : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  // `common` is the configuration object; it must outlive the dialog.
  explicit TfrmSetting(TfrmCommon& common, QWidget* parent = nullptr);

  // Ticks the boxes from config.ini; run once by the constructor.
  void FormCreate();
  // Write [setting] displayHelpDialog / displayHelpItunes: 1 ticked, 0 clear.
  // A write that fails goes where every setting's does
  // (TfrmCommon::OnSaveFailed); the box keeps its state.
  void CheckBoxViewDemoClick();
  void CheckBoxViewHowToUseItunesClick();
  // Writes [setting] trackLanguages when the typed text changed, and says
  // which of its pieces name no language.
  void EditTrackLanguagesExit();
  // Both only hide the dialog; a change already written stays.
  void ButtonOKClick();
  void ButtonCancelClick();

  // Controls, named as their language keys; the dialog owns them.
  QCheckBox* CheckBoxViewDemo = nullptr;
  QCheckBox* CheckBoxViewHowToUseItunes = nullptr;
  QCheckBox* CheckBoxCopyStreams = nullptr;
  QLabel* LabelLanguage = nullptr;
  // The three languages, each by its own name; the item data is its
  // [common] language value.
  QComboBox* ComboBoxLanguage = nullptr;
  // The viewer's languages as typed (codes or names between commas),
  // written when the user leaves the field or presses Enter.
  QLabel* LabelTrackLanguages = nullptr;
  QLineEdit* EditTrackLanguages = nullptr;
  QCheckBox* CheckBoxAllSoundTracks = nullptr;
  QLabel* LabelSubtitles = nullptr;
  // None, for foreign speech, all in the viewer's languages; the item data
  // is the [setting] subtitles value.
  QComboBox* ComboBoxSubtitles = nullptr;
  QCheckBox* CheckBoxBurnSubtitles = nullptr;
  QPushButton* ButtonOK = nullptr;
  // Said when the typed languages hold pieces that name none; %s: those pieces.
  QString strUnknownLanguages = QStringLiteral("Not a language this program knows: %s.");
  QPushButton* ButtonCancel = nullptr;

 private:
  TfrmCommon& common_;  // main thread only; outlives the dialog
};

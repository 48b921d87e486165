/*
 * Builds the settings dialog at fixed design positions and binds each control to a handler that
 * writes one setting through common_ at once. FormCreate then loads the current values into the
 * controls. The handlers listen only for user actions (clicked, activated, editingFinished), so
 * this loading writes nothing back. OK and Cancel only hide the dialog, because every change has
 * already been written by then.
 */
#include "app/dialogs/frm_setting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/dialog_controls.h"
#include "app/program/application.h"
#include "app/run/track_settings.h"
#include "platform/format.h"
#include "settings/common.h"

namespace {

// Size of the client area; the positions of the controls below are measured inside it.
constexpr int kClientWidth = 347;
constexpr int kClientHeight = 278;

// The languages the window speaks, by their own names, with their
// [common] language values.
constexpr struct {
  const char* Name;
  int Value;
} kLanguages[] = {{"English", 2}, {"中文", 1}, {"日本語", 3}};

// The subtitle modes in the order of their box, with their [setting]
// subtitles values; the texts are replaced by the language file's.
constexpr struct {
  const char* Caption;
  const char* Value;
} kSubtitleModes[] = {{"None", "none"}, {"For foreign speech", "foreign"}, {"All in my languages", "all"}};

}  // namespace

TfrmSetting::TfrmSetting(TfrmCommon& common, QWidget* parent)
    : app::OwnerCentredDialog(parent, {"frmSetting", QStringLiteral("Setting"), kClientWidth, kClientHeight,
                                       app::SystemMenuAndMinimiseFlags()}),
      common_(common) {
  using app::MakeCaptioned;

  CheckBoxViewDemo =
      MakeCaptioned<QCheckBox>(this, "CheckBoxViewDemo", "Offer the demo when the program starts", 16, 27, 323, 17);
  CheckBoxViewHowToUseItunes = MakeCaptioned<QCheckBox>(this, "CheckBoxViewHowToUseItunes",
                                                        "Offer help on importing videos after converting", 16, 51,
                                                        323, 17);
  CheckBoxCopyStreams = MakeCaptioned<QCheckBox>(this, "CheckBoxCopyStreams",
                                                 "Copy what the device already plays instead of converting it", 16,
                                                 75, 323, 17);
  LabelLanguage = MakeCaptioned<QLabel>(this, "LabelLanguage", "Language (from the next start):", 16, 103, 180, 17);
  ComboBoxLanguage = app::MakeControl<QComboBox>(this, "ComboBoxLanguage", 200, 100, 131, 21);
  // The item data is the stored value, so FormCreate can find the entry with findData, and the
  // handler writes currentData rather than the row index.
  for (const auto& language : kLanguages) ComboBoxLanguage->addItem(QString::fromUtf8(language.Name), language.Value);
  LabelTrackLanguages =
      MakeCaptioned<QLabel>(this, "LabelTrackLanguages", "Sound and subtitle languages:", 16, 131, 180, 17);
  EditTrackLanguages = app::MakeControl<QLineEdit>(this, "EditTrackLanguages", 200, 128, 131, 21);
  CheckBoxAllSoundTracks = MakeCaptioned<QCheckBox>(this, "CheckBoxAllSoundTracks",
                                                    "Keep every sound track in these languages", 16, 155, 323, 17);
  LabelSubtitles = MakeCaptioned<QLabel>(this, "LabelSubtitles", "Subtitles:", 16, 183, 180, 17);
  ComboBoxSubtitles = app::MakeControl<QComboBox>(this, "ComboBoxSubtitles", 200, 180, 131, 21);
  // The item data "none", "foreign" and "all" is what gets written, so the captions can be
  // replaced without changing what is stored.
  for (const auto& mode : kSubtitleModes) ComboBoxSubtitles->addItem(QString::fromUtf8(mode.Caption), mode.Value);
  CheckBoxBurnSubtitles = MakeCaptioned<QCheckBox>(this, "CheckBoxBurnSubtitles", "Burn subtitles into the picture",
                                                   16, 207, 323, 17);
  ButtonOK = MakeCaptioned<QPushButton>(this, "ButtonOK", "&OK", 81, 240, 75, 25);
  ButtonCancel = MakeCaptioned<QPushButton>(this, "ButtonCancel", "&Cancel", 192, 240, 75, 25);

  // Only a click by the user writes a setting, never the ticking below.
  app::BindHandler(CheckBoxViewDemo, &QCheckBox::clicked, this, [this] { CheckBoxViewDemoClick(); });
  app::BindHandler(CheckBoxViewHowToUseItunes, &QCheckBox::clicked, this,
                   [this] { CheckBoxViewHowToUseItunesClick(); });
  app::BindHandler(CheckBoxCopyStreams, &QCheckBox::clicked, this,
                   [this] { common_.SetCopyFittingStreams(CheckBoxCopyStreams->isChecked()); });
  // activated fires only when the user picks an entry, not when FormCreate calls setCurrentIndex.
  app::BindHandler(ComboBoxLanguage, &QComboBox::activated, this,
                   [this] { common_.SetLanguage(ComboBoxLanguage->currentData().toInt()); });
  // This signal can come from Enter and again from leaving the field. The comparison in
  // EditTrackLanguagesExit stops the repeat from writing again or showing the message twice.
  app::BindHandler(EditTrackLanguages, &QLineEdit::editingFinished, this, [this] { EditTrackLanguagesExit(); });
  app::BindHandler(CheckBoxAllSoundTracks, &QCheckBox::clicked, this,
                   [this] { common_.SetKeepAllSoundTracks(CheckBoxAllSoundTracks->isChecked()); });
  app::BindHandler(ComboBoxSubtitles, &QComboBox::activated, this,
                   [this] { common_.SetSubtitleMode(ComboBoxSubtitles->currentData().toString().toStdString()); });
  app::BindHandler(CheckBoxBurnSubtitles, &QCheckBox::clicked, this,
                   [this] { common_.SetBurnSubtitles(CheckBoxBurnSubtitles->isChecked()); });
  app::BindHandler(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  app::BindHandler(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
  // Runs after the bindings, which is harmless: setChecked, setCurrentIndex and setText raise none
  // of the signals bound above.
  FormCreate();
}

void TfrmSetting::FormCreate() {
  CheckBoxViewDemo->setChecked(common_.isDisplayHelpDialog());
  CheckBoxViewHowToUseItunes->setChecked(common_.isDisplayHowToUseItunes());
  CheckBoxCopyStreams->setChecked(common_.isCopyFittingStreams());
  // findData gives -1 when the stored value is not one of the three. The first entry is then
  // shown, but nothing is written until the user picks one. For example, a stored 1 finds row 1.
  const int language = ComboBoxLanguage->findData(common_.iLanguage);
  ComboBoxLanguage->setCurrentIndex(language >= 0 ? language : 0);
  EditTrackLanguages->setText(QString::fromStdString(common_.GetTrackLanguages()));
  CheckBoxAllSoundTracks->setChecked(common_.isKeepAllSoundTracks());
  const int mode = ComboBoxSubtitles->findData(QString::fromStdString(common_.GetSubtitleMode()));
  // An unknown or empty stored mode shows row 1, "foreign", without writing it.
  ComboBoxSubtitles->setCurrentIndex(mode >= 0 ? mode : 1);
  CheckBoxBurnSubtitles->setChecked(common_.isBurnSubtitles());
}

void TfrmSetting::CheckBoxViewDemoClick() { common_.SetDisplayHelpDialog(CheckBoxViewDemo->isChecked()); }

void TfrmSetting::CheckBoxViewHowToUseItunesClick() {
  common_.SetDisplayHowToUseItunes(CheckBoxViewHowToUseItunes->isChecked());
}

void TfrmSetting::EditTrackLanguagesExit() {
  // Only leading and trailing blanks are removed: " en, fr " becomes "en, fr", and the blank after
  // the comma stays.
  const std::string typed = EditTrackLanguages->text().trimmed().toStdString();
  // Unchanged text writes nothing and shows no message, so leaving the field without editing it
  // stays silent.
  if (typed == common_.GetTrackLanguages()) return;
  // The text is saved even when some pieces name no language; the message that follows only
  // informs the user.
  common_.SetTrackLanguages(typed);
  std::vector<std::string> unknown;
  // Only the list of unknown pieces is used here; the returned languages are not.
  app::TrackLanguagesOf(typed, &unknown);
  if (unknown.empty()) return;
  std::string pieces;
  // Joins the unknown pieces with ", ": {"xx", "yy"} becomes "xx, yy".
  for (const std::string& piece : unknown) pieces += (pieces.empty() ? "" : ", ") + piece;
  // The joined pieces fill the %s of strUnknownLanguages, which the language file may have
  // replaced.
  app::Application::ShowMessage(QString::fromStdString(platform::Format(strUnknownLanguages.toStdString(), pieces)));
}

// Hiding keeps the dialog and its controls for the next showing; the values are not reloaded then.
void TfrmSetting::ButtonOKClick() { hide(); }

void TfrmSetting::ButtonCancelClick() { hide(); }

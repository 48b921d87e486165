/*
 * Builds the advanced settings dialog as two groups of three editable boxes, one group for video
 * and one for audio, with OK and Cancel. FillFrom must come before each showing: it remembers the
 * profile and fills every box with that profile's choices and current values. OK reads the six
 * texts, and if one is refused it focuses that box and shows its message. Otherwise OK writes the
 * values into the remembered profile and hides the dialog.
 */
#include "app/dialogs/frm_setting_advance.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/dialogs/dialog_controls.h"
#include "app/program/application.h"
#include "settings/common.h"

namespace {

constexpr int kClientWidth = 478;
constexpr int kClientHeight = 142;

// The user may type a value as well as pick one from the list.
QComboBox* MakeValueBox(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* box = app::MakeControl<QComboBox>(parent, name, left, top, width, height);
  box->setEditable(true);
  // With NoInsert, a typed value stays only as the edit text and never joins the list of choices;
  // Values reads it through currentText.
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

// Replaces the box's choices with the pieces of the ";"-separated list and
// sets its text; "-1" among the choices reads "auto" when asked.
void FillBox(QComboBox* box, const std::string& choices, const std::string& text, bool minusOneIsAuto) {
  // Clearing first keeps the choices of the previously filled profile from piling up.
  box->clear();
  // For example, the choices "-1;320x240" give the items "auto" and "320x240". Only the video size
  // box passes true, so only it shows "auto".
  for (const std::string& piece : TfrmCommon::split(choices, ";")) {
    box->addItem(QString::fromStdString(minusOneIsAuto && piece == "-1" ? "auto" : piece));
  }
  // Set after filling, so the box shows the profile's value even when that value is not one of the
  // choices.
  box->setEditText(QString::fromStdString(text));
}

// The text as it stands in the edit field, whether typed or picked.
std::string TextOf(const QComboBox* box) { return box->currentText().toStdString(); }

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                     int height) {
  auto* group = app::MakeControl<QGroupBox>(parent, name, left, top, width, height);
  group->setTitle(QString::fromUtf8(caption));
  return group;
}

}  // namespace

TfrmSettingAdvance::TfrmSettingAdvance(QWidget* parent)
    : app::OwnerCentredDialog(parent,
                              {"frmSettingAdvance", QStringLiteral("Advanced Settings"), kClientWidth, kClientHeight}) {
  // Its values belong to the device chosen when it opened: while it is
  // open, no other device can be chosen.
  setWindowModality(Qt::ApplicationModal);
  // The groups are created before the buttons, so they come first in the dialog's child order.
  CreateVideoGroup();
  CreateAudioGroup();
  ButtonOK = app::MakeCaptioned<QPushButton>(this, "ButtonOK", "&OK", 149, 109, 75, 25);
  ButtonCancel = app::MakeCaptioned<QPushButton>(this, "ButtonCancel", "&Cancel", 253, 109, 75, 25);

  app::BindHandler(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  app::BindHandler(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

// The video labels are wide enough to say that the rate is a ceiling and
// the size a box the picture fits within, in each language.
void TfrmSettingAdvance::CreateVideoGroup() {
  using app::MakeCaptioned;
  GroupBoxSettingsVideo = MakeGroup(this, "GroupBoxSettingsVideo", "视频选项", 8, 16, 262, 85);
  QGroupBox* group = GroupBoxSettingsVideo;
  labelVideoBitrate = MakeCaptioned<QLabel>(group, "labelVideoBitrate", "Video Bitrate", 8, 16, 135, 15);
  comboBoxVideoBitrate = MakeValueBox(group, "comboBoxVideoBitrate", 145, 11, 105, 21);
  labelFrameRate = MakeCaptioned<QLabel>(group, "labelFrameRate", "Frame Rate", 8, 37, 135, 13);
  comboBoxFrameRate = MakeValueBox(group, "comboBoxFrameRate", 145, 35, 105, 21);
  labelVideoSize = MakeCaptioned<QLabel>(group, "labelVideoSize", "Video Size", 8, 61, 135, 13);
  comboBoxVideoSize = MakeValueBox(group, "comboBoxVideoSize", 145, 59, 105, 21);
}

void TfrmSettingAdvance::CreateAudioGroup() {
  using app::MakeCaptioned;
  GroupBoxSettingsAudio = MakeGroup(this, "GroupBoxSettingsAudio", "音频选项", 274, 16, 195, 85);
  QGroupBox* group = GroupBoxSettingsAudio;
  labelAudioBitrate = MakeCaptioned<QLabel>(group, "labelAudioBitrate", "Audio Bitrate", 8, 16, 68, 15);
  comboBoxAudioBitrate = MakeValueBox(group, "comboBoxAudioBitrate", 79, 11, 105, 21);
  labelSampleRate = MakeCaptioned<QLabel>(group, "labelSampleRate", "Sample Rate", 8, 38, 68, 16);
  comboBoxSampleRate = MakeValueBox(group, "comboBoxSampleRate", 79, 35, 105, 21);
  labelChannel = MakeCaptioned<QLabel>(group, "labelChannel", "Channel", 8, 61, 69, 14);
  comboBoxChannel = MakeValueBox(group, "comboBoxChannel", 79, 58, 105, 21);
}

void TfrmSettingAdvance::FillFrom(TVideoProfile& AProfile) {
  // Kept for ButtonOKClick. If FillFrom has never run, OK still checks the values but writes
  // nothing.
  profile_ = &AProfile;
  // The current values come from this call and the choices from the profile's lists, so the edit
  // text and the choices can differ.
  const settings::TAdvancedValues values = settings::AdvancedValuesOf(AProfile);
  FillBox(comboBoxVideoBitrate, AProfile.GetVideoBirateAll(), values.VideoBitrate, false);
  FillBox(comboBoxFrameRate, AProfile.GetVideoFrameRateAll(), values.FrameRate, false);
  FillBox(comboBoxVideoSize, AProfile.GetVideoSizeAll(), values.VideoSize, true);
  FillBox(comboBoxAudioBitrate, AProfile.GetAudioBitrateAll(), values.AudioBitrate, false);
  FillBox(comboBoxSampleRate, AProfile.GetAudioSampleRateAll(), values.SampleRate, false);
  FillBox(comboBoxChannel, AProfile.GetAudioChannelAll(), values.Channel, false);
}

settings::TAdvancedValues TfrmSettingAdvance::Values() const {
  return {TextOf(comboBoxVideoBitrate), TextOf(comboBoxFrameRate),  TextOf(comboBoxVideoSize),
          TextOf(comboBoxAudioBitrate), TextOf(comboBoxSampleRate), TextOf(comboBoxChannel)};
}

QComboBox* TfrmSettingAdvance::BoxOf(settings::TAdvancedField AField) const {
  using settings::TAdvancedField;
  // Maps each field to its box; None, and any value not listed, gives nullptr.
  switch (AField) {
    case TAdvancedField::VideoBitrate: return comboBoxVideoBitrate;
    case TAdvancedField::FrameRate: return comboBoxFrameRate;
    case TAdvancedField::VideoSize: return comboBoxVideoSize;
    case TAdvancedField::AudioBitrate: return comboBoxAudioBitrate;
    case TAdvancedField::SampleRate: return comboBoxSampleRate;
    case TAdvancedField::Channel: return comboBoxChannel;
    case TAdvancedField::None: break;
  }
  return nullptr;
}

void TfrmSettingAdvance::ButtonOKClick() {
  const settings::TAdvancedValues values = Values();
  const settings::TAdvancedField refused = settings::FirstInvalidAdvancedValue(values);
  if (refused != settings::TAdvancedField::None) {
    // refused is not None here, so BoxOf returns one of the six boxes.
    BoxOf(refused)->setFocus();
    // When no handler is bound, an empty text is shown, and the dialog still stays open.
    app::Application::ShowMessage(OnErrorText ? OnErrorText(refused) : QString());
    // The boxes keep what the user typed, so the refused value can be corrected in place.
    return;
  }
  if (profile_) settings::WriteAdvancedValues(values, *profile_);
  // Hidden only after a successful write; a refused value never reaches this line.
  hide();
}

void TfrmSettingAdvance::ButtonCancelClick() { hide(); }

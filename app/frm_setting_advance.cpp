/*
 * Builds a variant of the advanced settings dialog, 410 wide: two groups of three editable boxes
 * and the OK and Cancel buttons at fixed positions. The code here binds no handlers to the
 * buttons, fills no boxes and sets no modality; it only creates the controls.
 */
#include "app/frm_setting_advance.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/dialog_controls.h"

namespace {

// 410 fits the video group (8 plus 194) and the audio group (206 plus 195), with a small margin on
// the right.
constexpr int kClientWidth = 410;
constexpr int kClientHeight = 142;

// The user may type a value as well as pick one from the list.
QComboBox* MakeValueBox(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* box = app::MakeControl<QComboBox>(parent, name, left, top, width, height);
  box->setEditable(true);
  // Typed values stay as edit text and are not added to the list of choices.
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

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
  CreateVideoGroup();
  CreateAudioGroup();
  // The button pair spans 115 to 294, and its middle at 204.5 matches the middle of the 410-wide
  // client area.
  ButtonOK = app::MakeCaptioned<QPushButton>(this, "ButtonOK", "&OK", 115, 109, 75, 25);
  ButtonCancel = app::MakeCaptioned<QPushButton>(this, "ButtonCancel", "&Cancel", 219, 109, 75, 25);
}

void TfrmSettingAdvance::CreateVideoGroup() {
  using app::MakeCaptioned;
  // 194 wide, so a box at 77 with width 105 ends at 182 and fits inside the group.
  GroupBoxSettingsVideo = MakeGroup(this, "GroupBoxSettingsVideo", "视频选项", 8, 16, 194, 85);
  QGroupBox* group = GroupBoxSettingsVideo;
  // The video labels are about 69 wide, so they can hold only short captions before the boxes at
  // 77.
  labelVideoBitrate = MakeCaptioned<QLabel>(group, "labelVideoBitrate", "Video Bitrate", 8, 16, 69, 15);
  comboBoxVideoBitrate = MakeValueBox(group, "comboBoxVideoBitrate", 77, 11, 105, 21);
  labelFrameRate = MakeCaptioned<QLabel>(group, "labelFrameRate", "Frame Rate", 8, 37, 67, 13);
  comboBoxFrameRate = MakeValueBox(group, "comboBoxFrameRate", 77, 35, 105, 21);
  labelVideoSize = MakeCaptioned<QLabel>(group, "labelVideoSize", "Video Size", 8, 61, 66, 13);
  comboBoxVideoSize = MakeValueBox(group, "comboBoxVideoSize", 77, 59, 105, 21);
}

void TfrmSettingAdvance::CreateAudioGroup() {
  using app::MakeCaptioned;
  // Starts at 206, four past the end of the video group at 202.
  GroupBoxSettingsAudio = MakeGroup(this, "GroupBoxSettingsAudio", "音频选项", 206, 16, 195, 85);
  QGroupBox* group = GroupBoxSettingsAudio;
  labelAudioBitrate = MakeCaptioned<QLabel>(group, "labelAudioBitrate", "Audio Bitrate", 8, 16, 68, 15);
  comboBoxAudioBitrate = MakeValueBox(group, "comboBoxAudioBitrate", 79, 11, 105, 21);
  labelSampleRate = MakeCaptioned<QLabel>(group, "labelSampleRate", "Sample Rate", 8, 38, 68, 16);
  comboBoxSampleRate = MakeValueBox(group, "comboBoxSampleRate", 79, 35, 105, 21);
  labelChannel = MakeCaptioned<QLabel>(group, "labelChannel", "Channel", 8, 61, 69, 14);
  comboBoxChannel = MakeValueBox(group, "comboBoxChannel", 79, 58, 105, 21);
}

#pragma once

#include "app/owner_centred_dialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The advanced settings dialog: six editable combo boxes that override the
// active device profile's video and audio values. It is shown without
// blocking the main window and centred on it. Main thread only.
class TfrmSettingAdvance : public app::OwnerCentredDialog {
  Q_OBJECT

 public:
  explicit TfrmSettingAdvance(QWidget* parent = nullptr);

  // Controls, named as their language keys; the dialog owns them.
  QGroupBox* GroupBoxSettingsVideo = nullptr;
  QLabel* labelVideoBitrate = nullptr;
  QComboBox* comboBoxVideoBitrate = nullptr;
  QLabel* labelFrameRate = nullptr;
  QComboBox* comboBoxFrameRate = nullptr;
  QLabel* labelVideoSize = nullptr;
  QComboBox* comboBoxVideoSize = nullptr;
  QGroupBox* GroupBoxSettingsAudio = nullptr;
  QLabel* labelAudioBitrate = nullptr;
  QComboBox* comboBoxAudioBitrate = nullptr;
  QLabel* labelSampleRate = nullptr;
  QComboBox* comboBoxSampleRate = nullptr;
  QLabel* labelChannel = nullptr;
  QComboBox* comboBoxChannel = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;

 private:
  void CreateVideoGroup();
  void CreateAudioGroup();
};

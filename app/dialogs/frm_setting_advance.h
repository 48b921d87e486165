#pragma once

#include <QString>
#include <functional>

#include "app/dialogs/owner_centred_dialog.h"
#include "settings/advanced_values.h"
#include "settings/video_profile.h"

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
  // The message shown when a value does not have its form.
  using ErrorTextHandler = std::function<QString(settings::TAdvancedField AField)>;

  explicit TfrmSettingAdvance(QWidget* parent = nullptr);

  // Refills the six boxes (choices and texts) from AProfile, which OK writes
  // back into; AProfile must outlive the dialog's use of it.
  void FillFrom(TVideoProfile& AProfile);
  // Checks the five formed values in order; the first refused one gets the
  // focus and its message and nothing is written. Otherwise writes the six
  // values into the profile (a channel other than "1" or "2" as "1") and
  // hides the dialog.
  void ButtonOKClick();
  // Hides the dialog; the profile keeps its values.
  void ButtonCancelClick();

  // The six texts as they stand in the boxes.
  settings::TAdvancedValues Values() const;
  // The box holding a field's value; nullptr for None.
  QComboBox* BoxOf(settings::TAdvancedField AField) const;

  // Bound by the main window to its language texts; may stay empty.
  ErrorTextHandler OnErrorText;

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

  TVideoProfile* profile_ = nullptr;  // the main window's; set by FillFrom
};

#include "app/dialogs/frm_setting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/dialogs/dialog_controls.h"
#include "settings/common.h"

namespace {

constexpr int kClientWidth = 347;
constexpr int kClientHeight = 178;

// The languages the window speaks, by their own names, with their
// [common] language values.
constexpr struct {
  const char* Name;
  int Value;
} kLanguages[] = {{"English", 2}, {"中文", 1}, {"日本語", 3}};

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
  for (const auto& language : kLanguages) ComboBoxLanguage->addItem(QString::fromUtf8(language.Name), language.Value);
  ButtonOK = MakeCaptioned<QPushButton>(this, "ButtonOK", "&OK", 81, 140, 75, 25);
  ButtonCancel = MakeCaptioned<QPushButton>(this, "ButtonCancel", "&Cancel", 192, 140, 75, 25);

  // Only a click by the user writes a setting, never the ticking below.
  app::BindHandler(CheckBoxViewDemo, &QCheckBox::clicked, this, [this] { CheckBoxViewDemoClick(); });
  app::BindHandler(CheckBoxViewHowToUseItunes, &QCheckBox::clicked, this,
                   [this] { CheckBoxViewHowToUseItunesClick(); });
  app::BindHandler(CheckBoxCopyStreams, &QCheckBox::clicked, this,
                   [this] { common_.SetCopyFittingStreams(CheckBoxCopyStreams->isChecked()); });
  app::BindHandler(ComboBoxLanguage, &QComboBox::activated, this,
                   [this] { common_.SetLanguage(ComboBoxLanguage->currentData().toInt()); });
  app::BindHandler(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  app::BindHandler(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
  FormCreate();
}

void TfrmSetting::FormCreate() {
  CheckBoxViewDemo->setChecked(common_.isDisplayHelpDialog());
  CheckBoxViewHowToUseItunes->setChecked(common_.isDisplayHowToUseItunes());
  CheckBoxCopyStreams->setChecked(common_.isCopyFittingStreams());
  const int language = ComboBoxLanguage->findData(common_.iLanguage);
  ComboBoxLanguage->setCurrentIndex(language >= 0 ? language : 0);
}

void TfrmSetting::CheckBoxViewDemoClick() { common_.SetDisplayHelpDialog(CheckBoxViewDemo->isChecked()); }

void TfrmSetting::CheckBoxViewHowToUseItunesClick() {
  common_.SetDisplayHowToUseItunes(CheckBoxViewHowToUseItunes->isChecked());
}

void TfrmSetting::ButtonOKClick() { hide(); }

void TfrmSetting::ButtonCancelClick() { hide(); }

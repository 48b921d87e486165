/*
 * Builds the start-up help prompt: two wrapped labels, Yes and No buttons and a check box, all
 * placed in design pixels. Both buttons act and then only hide the dialog, so the same object is
 * shown again later. The check box writes through the configuration object held by reference,
 * which is why that object must outlive the dialog.
 */
#include "app/dialogs/frm_help_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/dialogs/dialog_controls.h"
#include "settings/common.h"

namespace {

constexpr int kClientWidth = 363;
constexpr int kClientHeight = 199;

// Wraps the caption and pins it to the top left, so text longer than one line of the scaled font
// flows downward within the fixed design height instead of being centred or cut off at the right.
QLabel* MakeWrappedLabel(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                         int height) {
  auto* label = app::MakeCaptioned<QLabel>(parent, name, caption, left, top, width, height);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

TfrmHelpDialog::TfrmHelpDialog(TfrmCommon& common, QWidget* parent)
    : app::OwnerCentredDialog(parent, {"frmHelpDialog", QStringLiteral("VaskConverter"), kClientWidth, kClientHeight}),
      common_(common) {
  using app::MakeCaptioned;

  LabelWelcom = MakeWrappedLabel(this, "LabelWelcom",
                                 "Welcome to VaskConverter! VaskConverter converts your videos for your portable "
                                 "player or phone in a few clicks.",
                                 10, 20, 345, 53);
  LabelIntroduction = MakeWrappedLabel(
      this, "LabelIntroduction", "Would you like to view a short demo of how to use it quickly and easily?", 10, 97,
      345, 36);
  ButtonYes = MakeCaptioned<QPushButton>(this, "ButtonYes", "&YES", 63, 146, 105, 25);
  ButtonNo = MakeCaptioned<QPushButton>(this, "ButtonNo", "&NO", 195, 146, 105, 25);
  CheckBoxDontDisplay =
      MakeCaptioned<QCheckBox>(this, "CheckBoxDontDisplay", "Don't show this dialog again", 2, 179, 361, 17);

  app::BindHandler(ButtonYes, &QPushButton::clicked, this, [this] { ButtonYesClick(); });
  app::BindHandler(ButtonNo, &QPushButton::clicked, this, [this] { ButtonNoClick(); });
  // Only a click by the user writes the setting, never a programmatic change.
  app::BindHandler(CheckBoxDontDisplay, &QCheckBox::clicked, this, [this] { CheckBoxDontDisplayClick(); });
}

void TfrmHelpDialog::ButtonYesClick() {
  // The link is opened before hiding. If shellForHelpUrl throws, hide() is not reached, the prompt
  // stays shown, and the error goes to RunReportingErrors.
  common_.shellForHelpUrl();
  hide();
}

void TfrmHelpDialog::ButtonNoClick() { hide(); }

// The clicked signal arrives after the box has toggled, so the value written is the box's new
// state inverted.
void TfrmHelpDialog::CheckBoxDontDisplayClick() { common_.SetDisplayHelpDialog(!CheckBoxDontDisplay->isChecked()); }

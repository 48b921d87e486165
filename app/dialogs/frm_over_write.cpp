/*
 * Builds the overwrite question and turns each button into a recorded choice. ShowFile fills the
 * two descriptive labels for the file in question, and the caller then runs the dialog modally.
 * Choose stores either the single-file or the for-all variant of the choice, as the check box
 * says, and ends with the button's result code. Cancel goes straight to reject() and leaves the
 * stored choice untouched. The labels keep the last file's text until ShowFile is called again.
 */
#include "app/dialogs/frm_over_write.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <QDir>
#include <QFileInfo>

#include "app/dialogs/dialog_controls.h"
#include "platform/format.h"

namespace {

constexpr int kClientWidth = 354;
constexpr int kClientHeight = 166;

// ATemplate with its "%s" filled in from AValues, in order.
QString Filled(const QString& ATemplate, const QString& AFirst, const QString& ASecond = QString()) {
  // The strings pass through std::string for platform::Format and back. ASecond defaults to an
  // empty string, so the auto-name text, with its single placeholder, is called with one value.
  return QString::fromStdString(platform::Format(ATemplate.toStdString(), AFirst.toStdString(), ASecond.toStdString()));
}

}  // namespace

TfrmOverWrite::TfrmOverWrite(QWidget* parent)
    : app::OwnerCentredDialog(parent, {"frmOverWrite", QStringLiteral("文件已存在"), kClientWidth, kClientHeight}) {
  using app::MakeCaptioned;

  labelDes = MakeCaptioned<QLabel>(this, "labelDes", "文件已存在，是否覆盖？", 0, 12, 353, 17);
  labelDes->setAlignment(Qt::AlignCenter);
  QFont bold = labelDes->font();
  bold.setBold(true);
  labelDes->setFont(bold);
  labelFile = app::MakeControl<QLabel>(this, "labelFile", 12, 34, 330, 34);
  labelAutoName = app::MakeControl<QLabel>(this, "labelAutoName", 12, 70, 330, 30);
  for (QLabel* label : {labelFile, labelAutoName}) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
  }
  buttonOverWrite = MakeCaptioned<QPushButton>(this, "buttonOverWrite", "覆盖", 10, 106, 78, 25);
  buttonIgnore = MakeCaptioned<QPushButton>(this, "buttonIgnore", "忽略", 96, 106, 78, 25);
  buttonAutoName = MakeCaptioned<QPushButton>(this, "buttonAutoName", "自动命名", 182, 106, 78, 25);
  // Auto name is the default button, so Enter picks it and leaves the existing file untouched.
  buttonAutoName->setDefault(true);
  // Escape closes the dialog as this button does; its caption says so.
  buttonCancel = MakeCaptioned<QPushButton>(this, "buttonCancel", "取消 (Esc)", 268, 106, 78, 25);
  checkBoxNotice =
      MakeCaptioned<QCheckBox>(this, "checkBoxNotice", "下次不再提示，均依此次选择执行", 8, 140, 321, 17);

  app::BindHandler(buttonOverWrite, &QPushButton::clicked, this, [this] { buttonOverWriteClick(); });
  app::BindHandler(buttonIgnore, &QPushButton::clicked, this, [this] { buttonIgnoreClick(); });
  app::BindHandler(buttonAutoName, &QPushButton::clicked, this, [this] { buttonAutoNameClick(); });
  app::BindHandler(buttonCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmOverWrite::ShowFile(const QString& AOutput, const QString& AOtherName) {
  const QFileInfo output(AOutput);
  // For a file such as /out/a.mp4, the first "%s" gets a.mp4 and the second gets the absolute
  // folder in the platform's separators. The tool tip keeps the path exactly as passed, so a name
  // broken by wrapping can still be read whole.
  labelFile->setText(Filled(strFileText, output.fileName(), QDir::toNativeSeparators(output.absolutePath())));
  labelFile->setToolTip(AOutput);
  // Only the file name of AOtherName appears in the label; its full path is in the tool tip.
  labelAutoName->setText(Filled(strAutoNameText, QFileInfo(AOtherName).fileName()));
  labelAutoName->setToolTip(AOtherName);
}

void TfrmOverWrite::buttonOverWriteClick() {
  Choose(TOverWriteWay::OverWrite, TOverWriteWay::OverWriteAll, QMessageBox::Yes);
}

// Ignoring a single file asks again for the next one.
void TfrmOverWrite::buttonIgnoreClick() {
  Choose(TOverWriteWay::OverWriteAsk, TOverWriteWay::OverWriteIgnoreAll, QMessageBox::No);
}

void TfrmOverWrite::buttonAutoNameClick() {
  Choose(TOverWriteWay::OverWriteAutoName, TOverWriteWay::OverWriteAutoNameAll, QMessageBox::Yes);
}

void TfrmOverWrite::Choose(TOverWriteWay once, TOverWriteWay all, int result) {
  // With the box ticked, an overwrite click stores OverWriteAll; with it clear, it stores
  // OverWrite. The other buttons pair their values the same way.
  aOverWriteWay = checkBoxNotice->isChecked() ? all : once;
  // QMessageBox::Yes and No are non-zero, so exec() callers can tell them apart from the 0 that a
  // rejection returns.
  done(result);
}

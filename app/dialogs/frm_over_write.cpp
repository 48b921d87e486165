#include "app/dialogs/frm_over_write.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/dialogs/dialog_controls.h"

namespace {

constexpr int kClientWidth = 354;
constexpr int kClientHeight = 118;

}  // namespace

TfrmOverWrite::TfrmOverWrite(QWidget* parent)
    : app::OwnerCentredDialog(parent, {"frmOverWrite", QStringLiteral("文件已存在"), kClientWidth, kClientHeight}) {
  using app::MakeCaptioned;

  labelDes = MakeCaptioned<QLabel>(this, "labelDes", "文件已存在，是否覆盖？", 0, 24, 353, 17);
  labelDes->setAlignment(Qt::AlignCenter);
  QFont bold = labelDes->font();
  bold.setBold(true);
  labelDes->setFont(bold);
  buttonOverWrite = MakeCaptioned<QPushButton>(this, "buttonOverWrite", "覆盖", 40, 56, 65, 25);
  buttonIgnore = MakeCaptioned<QPushButton>(this, "buttonIgnore", "忽略", 144, 56, 65, 25);
  buttonAutoName = MakeCaptioned<QPushButton>(this, "buttonAutoName", "自动命名", 248, 56, 65, 25);
  buttonAutoName->setDefault(true);
  checkBoxNotice =
      MakeCaptioned<QCheckBox>(this, "checkBoxNotice", "下次不再提示，均依此次选择执行", 8, 88, 321, 17);

  app::BindHandler(buttonOverWrite, &QPushButton::clicked, this, [this] { buttonOverWriteClick(); });
  app::BindHandler(buttonIgnore, &QPushButton::clicked, this, [this] { buttonIgnoreClick(); });
  app::BindHandler(buttonAutoName, &QPushButton::clicked, this, [this] { buttonAutoNameClick(); });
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
  aOverWriteWay = checkBoxNotice->isChecked() ? all : once;
  done(result);
}

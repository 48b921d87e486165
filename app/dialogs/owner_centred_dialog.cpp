/*
 * Centres dialogs on their owner each time they are shown. The shell constructor applies the name,
 * title, size and frame, and showEvent repositions the dialog after the base class has handled the
 * show.
 */
#include "app/dialogs/owner_centred_dialog.h"

#include <QScreen>
#include <QShowEvent>

#include "app/dialogs/design_geometry.h"

namespace app {
namespace {

QRect OwnerArea(const QWidget* dialog) {
  // Uses the owner's top-level window, so a dialog whose parent is a child widget still centres on
  // the whole window.
  if (const QWidget* owner = dialog->parentWidget()) return owner->window()->frameGeometry();
  if (const QScreen* screen = dialog->screen()) return screen->availableGeometry();
  return {};
}

}  // namespace

OwnerCentredDialog::OwnerCentredDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

OwnerCentredDialog::OwnerCentredDialog(QWidget* parent, const DialogShell& AShell) : QDialog(parent, AShell.flags) {
  setObjectName(QString::fromLatin1(AShell.objectName));
  setWindowTitle(AShell.title);
  FixClientSize(this, AShell.clientWidth, AShell.clientHeight);
}

void OwnerCentredDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QRect area = OwnerArea(this);
  // With no area to centre on, the dialog stays where it was placed.
  if (area.isEmpty()) return;
  const QSize frame = frameGeometry().size();
  // With an area at x 100, 800 wide, and a frame 300 wide, x becomes 100 + 250 = 350.
  move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

Qt::WindowFlags SystemMenuOnlyFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}

Qt::WindowFlags SystemMenuAndMinimiseFlags() { return SystemMenuOnlyFlags() | Qt::WindowMinimizeButtonHint; }

}  // namespace app

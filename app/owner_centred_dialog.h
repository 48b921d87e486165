#pragma once

#include <QDialog>

class QShowEvent;

namespace app {

// A dialog that centres itself on the window of its owner (the parent given
// at construction) every time it is shown; a dialog without an owner centres
// on its screen. The converter's dialogs live for the whole run and are only
// shown and hidden, so each showing is placed afresh.
class OwnerCentredDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OwnerCentredDialog(QWidget* parent, Qt::WindowFlags flags);

 protected:
  void showEvent(QShowEvent* event) override;
};

// Title-bar kinds of the dialogs.
// A dialog frame with the title bar's close button only.
Qt::WindowFlags SystemMenuOnlyFlags();
// A dialog frame with close and minimise buttons.
Qt::WindowFlags SystemMenuAndMinimiseFlags();

}  // namespace app

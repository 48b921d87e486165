#pragma once

#include <QDialog>
#include <QString>

class QShowEvent;

namespace app {

// Title-bar kinds of the dialogs.
// A dialog frame with the title bar's close button only.
Qt::WindowFlags SystemMenuOnlyFlags();
// A dialog frame with close and minimise buttons.
Qt::WindowFlags SystemMenuAndMinimiseFlags();

// What a fixed-size dialog is made with: its object name, its built-in title
// (the language file may replace it), the size of its client area and its
// title-bar kind.
struct DialogShell {
  const char* objectName;
  QString title;
  int clientWidth;
  int clientHeight;
  Qt::WindowFlags flags = SystemMenuOnlyFlags();
};

// A dialog that centres itself on the window of its owner (the parent given
// at construction) every time it is shown; a dialog without an owner centres
// on its screen. The converter's dialogs live for the whole run and are only
// shown and hidden, so each showing is placed afresh.
class OwnerCentredDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OwnerCentredDialog(QWidget* parent, Qt::WindowFlags flags);
  // A fixed-size dialog: named, titled and sized as AShell says.
  OwnerCentredDialog(QWidget* parent, const DialogShell& AShell);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace app

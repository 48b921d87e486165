/*
 * Builds the end-of-run summary: a bold counts line, a wrapping list of failure lines, an optional
 * offer text and three buttons. Fill sets all three texts, and the offer and the open-folder
 * button show only when an offer is given. The open-folder button accepts and Close rejects, so a
 * caller using exec() learns from the result whether to open the folder. Copy List puts the listed
 * lines on the clipboard without closing the dialog.
 */
#include "app/dialogs/frm_run_summary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/dialogs/dialog_controls.h"

namespace {

constexpr int kClientWidth = 460;
constexpr int kClientHeight = 300;

}  // namespace

TfrmRunSummary::TfrmRunSummary(QWidget* parent)
    : app::OwnerCentredDialog(parent, {"frmRunSummary", QStringLiteral("Conversion Results"), kClientWidth,
                                       kClientHeight, app::SystemMenuOnlyFlags()}) {
  using app::MakeCaptioned;
  using app::MakeControl;

  // Two lines: a stopped run's counts say more than one line holds.
  labelCounts = MakeCaptioned<QLabel>(this, "labelCounts", "", 10, 8, 440, 34);
  QFont bold = labelCounts->font();
  bold.setBold(true);
  labelCounts->setFont(bold);
  labelCounts->setWordWrap(true);
  labelCounts->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  listFailures = MakeControl<QListWidget>(this, "listFailures", 10, 46, 440, 172);
  // However many failures there are, the list scrolls; a long one wraps,
  // so that its reason at the end shows without scrolling sideways.
  listFailures->setWordWrap(true);
  listFailures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Adjust lays the items out again when the list is resized, so wrapped lines rewrap to the new
  // width.
  listFailures->setResizeMode(QListView::Adjust);
  listFailures->setAlternatingRowColors(true);
  // Several lines can be selected, but Copy List copies every line whatever the selection.
  listFailures->setSelectionMode(QAbstractItemView::ExtendedSelection);
  labelOffer = MakeCaptioned<QLabel>(this, "labelOffer", "", 10, 224, 440, 32);
  labelOffer->setWordWrap(true);
  labelOffer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  buttonCopy = MakeCaptioned<QPushButton>(this, "buttonCopy", "&Copy List", 10, 265, 110, 25);
  buttonOpenFolder = MakeCaptioned<QPushButton>(this, "buttonOpenFolder", "&Open Output Folder", 200, 265, 140, 25);
  buttonClose = MakeCaptioned<QPushButton>(this, "buttonClose", "Cl&ose", 350, 265, 100, 25);
  // Enter closes the summary rather than opening the folder.
  buttonClose->setDefault(true);

  app::BindHandler(buttonCopy, &QPushButton::clicked, this, [this] { buttonCopyClick(); });
  app::BindHandler(buttonOpenFolder, &QPushButton::clicked, this, [this] { accept(); });
  app::BindHandler(buttonClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmRunSummary::Fill(const QString& ACounts, const QStringList& AFailures, const QString& AOffer) {
  labelCounts->setText(ACounts);
  // Clearing first lets the same dialog be filled again for a later run without old lines
  // remaining.
  listFailures->clear();
  listFailures->addItems(AFailures);
  // A line longer than the list is read whole in its tool tip.
  for (int row = 0; row < listFailures->count(); ++row) {
    // Item indexes match AFailures here because the list was just cleared and filled from it.
    listFailures->item(row)->setToolTip(AFailures[row]);
  }
  labelOffer->setText(AOffer);
  // An empty offer hides both the text and the button that would accept it.
  labelOffer->setVisible(!AOffer.isEmpty());
  buttonOpenFolder->setVisible(!AOffer.isEmpty());
}

QString TfrmRunSummary::FailuresText() const {
  QStringList lines;
  // The lines are joined with newlines and no trailing one. An empty list gives an empty string,
  // which still replaces the clipboard's text.
  for (int row = 0; row < listFailures->count(); ++row) lines << listFailures->item(row)->text();
  return lines.join(QLatin1Char('\n'));
}

void TfrmRunSummary::buttonCopyClick() { QGuiApplication::clipboard()->setText(FailuresText()); }

/*
 * Keeps each input-list row's state in its QTableWidget items under custom data roles. The file
 * cell holds the outcome, its reason, the row id, the output path and the unconvertible reason.
 * The progress cell holds the bar position, the bar text and the picture note. Setters make
 * missing cells through ItemAt, while getters return an empty string, 0 or None and create
 * nothing. ShowRowTips rebuilds both tool tips from the stored roles whenever the outcome, note or
 * unconvertible reason changes.
 */
#include "app/list/file_list_view.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "app/list/progress_delegate.h"

namespace app {

namespace {

// Offsets 1 and 3 above Qt::UserRole are kProgressRole and kProgressTextRole in
// progress_delegate.h, so these roles take the other offsets and no two meanings share one.
constexpr int kOutcomeRole = Qt::UserRole + 2;
constexpr int kPictureNoteRole = Qt::UserRole + 4;
constexpr int kReasonRole = Qt::UserRole + 5;
constexpr int kRowIdRole = Qt::UserRole + 6;
constexpr int kUnconvertibleRole = Qt::UserRole + 7;
constexpr int kOutputRole = Qt::UserRole + 8;

// The non-empty lines of a tool tip, one under the other.
QString TipLines(const QStringList& ALines) {
  QStringList lines = ALines;
  // Empty entries are removed, so a missing reason leaves no blank line; for example {path, "",
  // "", note} gives "path\nnote".
  lines.removeAll(QString());
  return lines.join(QLatin1Char('\n'));
}

QTableWidgetItem& ItemAt(QTableWidget& AList, int ARow, int AColumn) {
  QTableWidgetItem* item = AList.item(ARow, AColumn);
  if (!item) {
    // setItem hands the new item to the table, which owns it from then on; the returned reference
    // lasts as long as the cell keeps that item.
    item = new QTableWidgetItem;
    AList.setItem(ARow, AColumn, item);
  }
  return *item;
}

QIcon OutcomeIcon(TRowOutcome AOutcome) {
  QStyle* style = QApplication::style();
  switch (AOutcome) {
    case TRowOutcome::Done:
      return style->standardIcon(QStyle::SP_DialogApplyButton);
    case TRowOutcome::Failed:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TRowOutcome::Damaged:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TRowOutcome::Stopped:
      return style->standardIcon(QStyle::SP_MediaStop);
    case TRowOutcome::Skipped:
      return style->standardIcon(QStyle::SP_MediaSkipForward);
    case TRowOutcome::NotStarted:
    case TRowOutcome::None:
      break;
  }
  // None and NotStarted get a null icon, which clears any mark a previous outcome left.
  return QIcon();
}

// The tool tips of the row's file cell (the full path, then why the file
// cannot be converted, the outcome's reason and the picture note) and of
// its progress cell (the reason and the note).
void ShowRowTips(QTableWidget& AList, int ARow) {
  QTableWidgetItem& file = ItemAt(AList, ARow, kFileColumn);
  QTableWidgetItem& progress = ItemAt(AList, ARow, kProgressColumn);
  const QString reason = file.data(kReasonRole).toString();
  const QString note = progress.data(kPictureNoteRole).toString();
  // The file cell's text is the full path, so the path is always the tip's first line.
  file.setToolTip(TipLines({file.text(), file.data(kUnconvertibleRole).toString(), reason, note}));
  progress.setToolTip(TipLines({reason, note}));
}

}  // namespace

int AppendFileRow(QTableWidget& AList, const QString& APath, const QString& AStartText, const QString& AEndText) {
  const int row = AList.rowCount();
  AList.insertRow(row);
  ItemAt(AList, row, kFileColumn).setText(APath);
  ItemAt(AList, row, kFileColumn).setToolTip(APath);
  // Column 1 is the start text; it has no named constant.
  ItemAt(AList, row, 1).setText(AStartText);
  ItemAt(AList, row, kEndColumn).setText(AEndText);
  // Only the bar position is set here, so RowId reads 0 until SetRowId is called and RowOutcome
  // reads None.
  ItemAt(AList, row, kProgressColumn).setData(kProgressRole, 0);
  return row;
}

void SwapFileRows(QTableWidget& AList, int ARow1, int ARow2) {
  for (int column = 0; column < AList.columnCount(); ++column) {
    // Both items are taken out before either is put back crosswise, so neither is deleted, and
    // every role stored in them (outcome, id, bar) moves with them.
    QTableWidgetItem* first = AList.takeItem(ARow1, column);
    QTableWidgetItem* second = AList.takeItem(ARow2, column);
    AList.setItem(ARow1, column, second);
    AList.setItem(ARow2, column, first);
  }
}

QString RowText(const QTableWidget& AList, int ARow, int AColumn) {
  const QTableWidgetItem* item = AList.item(ARow, AColumn);
  return item ? item->text() : QString();
}

int SelectedRow(const QTableWidget& AList) {
  const QList<QTableWidgetItem*> selected = AList.selectedItems();
  return selected.isEmpty() ? -1 : selected.first()->row();
}

void SelectRow(QTableWidget& AList, int ARow) {
  // The current cell is set to the file column before the whole row is highlighted.
  AList.setCurrentCell(ARow, kFileColumn);
  AList.selectRow(ARow);
}

int RowProgress(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kProgressColumn);
  return item ? item->data(kProgressRole).toInt() : 0;
}

void SetRowProgress(QTableWidget& AList, int ARow, int APercent) {
  // Out-of-range values are clamped: 130 stores 100 and -5 stores 0.
  ItemAt(AList, ARow, kProgressColumn).setData(kProgressRole, std::clamp(APercent, 0, 100));
}

QString RowProgressText(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kProgressColumn);
  return item ? item->data(kProgressTextRole).toString() : QString();
}

void SetRowProgressText(QTableWidget& AList, int ARow, const QString& AText) {
  ItemAt(AList, ARow, kProgressColumn).setData(kProgressTextRole, AText);
}

void SetRowOutcome(QTableWidget& AList, int ARow, TRowOutcome AOutcome, const QString& AReason) {
  QTableWidgetItem& file = ItemAt(AList, ARow, kFileColumn);
  file.setData(kOutcomeRole, static_cast<int>(AOutcome));
  file.setIcon(OutcomeIcon(AOutcome));
  file.setData(kReasonRole, AReason);
  ShowRowTips(AList, ARow);
}

void SetRowPictureNote(QTableWidget& AList, int ARow, const QString& ANote) {
  ItemAt(AList, ARow, kProgressColumn).setData(kPictureNoteRole, ANote);
  // Reapplies the row's current outcome and reason only to rebuild the tool tips with the new
  // note; the stored outcome and icon stay the same.
  SetRowOutcome(AList, ARow, RowOutcome(AList, ARow), RowOutcomeReason(AList, ARow));
}

QString RowPictureNote(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kProgressColumn);
  return item ? item->data(kPictureNoteRole).toString() : QString();
}

TRowOutcome RowOutcome(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kFileColumn);
  // A row never given an outcome reads 0 from toInt, which is TRowOutcome::None, the first
  // enumerator.
  return item ? static_cast<TRowOutcome>(item->data(kOutcomeRole).toInt()) : TRowOutcome::None;
}

QString RowOutcomeReason(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kFileColumn);
  return item ? item->data(kReasonRole).toString() : QString();
}

void SetRowOutput(QTableWidget& AList, int ARow, const QString& APath) {
  ItemAt(AList, ARow, kFileColumn).setData(kOutputRole, APath);
}

QString RowOutput(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kFileColumn);
  return item ? item->data(kOutputRole).toString() : QString();
}

void ClearRowOutcomes(QTableWidget& AList) {
  for (int row = 0; row < AList.rowCount(); ++row) {
    // The reason defaults to empty, so it also leaves the tips. Bar positions, picture notes, ids
    // and unconvertible reasons are kept.
    SetRowOutcome(AList, row, TRowOutcome::None);
    SetRowOutput(AList, row, QString());
    SetRowProgressText(AList, row, QString());
  }
}

void SetRowId(QTableWidget& AList, int ARow, uint64_t AId) {
  // Stored as quint64 so that ids beyond the int range keep their full value.
  ItemAt(AList, ARow, kFileColumn).setData(kRowIdRole, QVariant::fromValue<quint64>(AId));
}

uint64_t RowId(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kFileColumn);
  return item ? item->data(kRowIdRole).value<quint64>() : 0;
}

int RowOfId(const QTableWidget& AList, uint64_t AId) {
  for (int row = 0; row < AList.rowCount(); ++row) {
    // This is a linear scan by value, because rows move. When two rows hold the same id, the first
    // wins. Rows without an id read 0, so AId 0 finds the first of them.
    if (RowId(AList, row) == AId) return row;
  }
  return -1;
}

void SetRowUnconvertible(QTableWidget& AList, int ARow, const QString& AReason) {
  QTableWidgetItem& file = ItemAt(AList, ARow, kFileColumn);
  file.setData(kUnconvertibleRole, AReason);
  ShowRowTips(AList, ARow);
  QTableWidgetItem& end = ItemAt(AList, ARow, kEndColumn);
  end.setText(AReason);
  end.setToolTip(AReason);
  // An empty reason leaves the end cell without text or icon.
  end.setIcon(AReason.isEmpty() ? QIcon() : QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

QString RowUnconvertible(const QTableWidget& AList, int ARow) {
  const QTableWidgetItem* item = AList.item(ARow, kFileColumn);
  return item ? item->data(kUnconvertibleRole).toString() : QString();
}

}  // namespace app

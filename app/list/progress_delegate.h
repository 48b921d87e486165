#pragma once

#include <QStyledItemDelegate>

namespace app {

// The item role holding a row's bar position (0..100).
constexpr int kProgressRole = Qt::UserRole + 1;
// The item role holding the text drawn on a row's bar; none when empty.
constexpr int kProgressTextRole = Qt::UserRole + 3;

// Draws the progress bar of a row in its cell, with its text if it has one,
// with a margin of 2 pixels above and below, so that the bar follows scrolling, column widths and
// moved rows by itself.
class ProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
};

}  // namespace app

#include "app/list/progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace app {

void ProgressDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                             const QModelIndex& AIndex) const {
  QStyledItemDelegate::paint(APainter, AOption, AIndex);
  QStyleOptionProgressBar bar;
  bar.rect = AOption.rect.adjusted(1, 2, -1, -2);
  bar.state = AOption.state | QStyle::State_Enabled | QStyle::State_Horizontal;
  bar.direction = AOption.direction;
  bar.fontMetrics = AOption.fontMetrics;
  bar.palette = AOption.palette;
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = AIndex.data(kProgressRole).toInt();
  // One line that fits the bar: a long outcome ("Done in 0:03 (video copied,
  // audio converted)") ends in an ellipsis rather than wrapping out of sight.
  constexpr int kTextMargin = 8;
  bar.text = AOption.fontMetrics.elidedText(AIndex.data(kProgressTextRole).toString(), Qt::ElideRight,
                                            bar.rect.width() - kTextMargin);
  bar.textVisible = !bar.text.isEmpty();
  bar.textAlignment = Qt::AlignCenter;
  const QWidget* widget = AOption.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ProgressBar, &bar, APainter, widget);
}

}  // namespace app

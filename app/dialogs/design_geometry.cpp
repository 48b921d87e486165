/*
 * Computes once, from the application font, the factor that turns design pixels into screen
 * pixels, and applies it to the coordinates, rectangles and sizes that place dialog controls and
 * fix window sizes. Every helper goes through DesignPx, so all of them share the one cached
 * factor.
 */
#include "app/dialogs/design_geometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Tahoma at 8 points, the design font: a line is 13 pixels high and the
// sample below is about 300 pixels wide.
constexpr double kDesignLineHeight = 13.0;
constexpr double kDesignSampleWidth = 300.0;
constexpr char kSample[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

double DesignScale() {
  // The factor is computed on the first call and then kept, so a font change after that is not
  // seen. It is never below 1. For example, a 16-pixel line gives 16/13 ≈ 1.23 and a 360-pixel
  // sample gives 1.2, so the factor is 1.23.
  static const double scale = [] {
    const QFontMetrics metrics(QApplication::font());
    const double byHeight = metrics.height() / kDesignLineHeight;
    const double byWidth = metrics.horizontalAdvance(QString::fromLatin1(kSample)) / kDesignSampleWidth;
    return std::max({1.0, byHeight, byWidth});
  }();
  return scale;
}

// This rounds to the nearest pixel. With a factor of 1.23, 83 becomes 102.
int DesignPx(int designPixels) { return static_cast<int>(std::lround(designPixels * DesignScale())); }

QRect DesignRect(int left, int top, int width, int height) {
  // Each value is scaled and rounded on its own, so the right edge can differ by one pixel from
  // the scaled sum of left and width.
  return {DesignPx(left), DesignPx(top), DesignPx(width), DesignPx(height)};
}

QSize DesignSize(int width, int height) { return {DesignPx(width), DesignPx(height)}; }

void PlaceAt(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(DesignRect(left, top, width, height));
}

void FixClientSize(QWidget* window, int width, int height) { window->setFixedSize(DesignSize(width, height)); }

}  // namespace app

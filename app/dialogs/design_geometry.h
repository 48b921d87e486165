#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace app {

// Windows are laid out in design pixels, measured for an 8-point UI font.
// The platform font is usually larger and wider, so every design rectangle is
// scaled by one uniform factor, the larger of the height and width ratios of
// the two fonts: proportions stay as designed and captions are not clipped.
double DesignScale();
int DesignPx(int designPixels);
QRect DesignRect(int left, int top, int width, int height);
QSize DesignSize(int width, int height);

// Places a child widget at a design rectangle of its parent.
void PlaceAt(QWidget* widget, int left, int top, int width, int height);

// Gives a window a fixed client area of the design size.
void FixClientSize(QWidget* window, int width, int height);

}  // namespace app

/*
 * Shows a running task's pictures in a window of its own. The engine's thread calls PaintFrame,
 * which converts the bitmap to a QImage on that thread and hands it to ShowFrame on the main
 * thread. The shared closed flag, set by closeEvent, makes later PaintFrame calls return false.
 * InstallPreviewWindows registers the factory that makes one previewer per task.
 */
#include "app/run/preview_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "media/text/media_text.h"
#include "platform/dispatch.h"

namespace app {

PreviewWindow::PreviewWindow(std::shared_ptr<std::atomic<bool>> closed)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      closed_(std::move(closed)) {
  setObjectName(QStringLiteral("PreviewWindow"));
}

void PreviewWindow::ShowFrame(const QImage& picture, int64_t pts) {
  const bool first = picture_.isNull();
  picture_ = picture;
  setWindowTitle(QString::fromStdString(media::DurationText(pts)));
  // The fixed size follows the picture, so a change of picture size during a run resizes the
  // window, while the same size leaves it alone.
  if (first || size() != picture.size()) setFixedSize(picture.size());
  if (first) {
    show();
    // Centred with its frame, which the window system adds once shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  update();
}

void PreviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), picture_);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  closed_->store(true);
  event->accept();
}

// The whole client area acts as the caption: the window manager moves the
// window when it can, otherwise the window follows the pointer itself.
void PreviewWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // startSystemMove returns false where the platform cannot move the window itself, and the manual
  // drag below takes over then.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  // The offset runs from window to pointer: a press at (500, 300) on a window at (400, 200) keeps
  // (100, 100), so the pointer at (600, 350) puts the window at (500, 250).
  dragOffset_ = event->globalPosition().toPoint() - pos();
}

void PreviewWindow::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void PreviewWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

namespace {

// 8-bit bitmaps hold 3-3-2 pixels, blue in the top bits.
QImage Bgr8ToImage(const platform::Bitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* source = bitmap.ScanLine(y);
    uchar* target = image.scanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const uint8_t pixel = source[x];
      // Byte 0xFF gives 255 in every channel; low bits of 5 give red 5 * 255 / 7 = 182.
      target[3 * x] = static_cast<uchar>((pixel & 0x07) * 255 / 7);
      target[3 * x + 1] = static_cast<uchar>(((pixel >> 3) & 0x07) * 255 / 7);
      target[3 * x + 2] = static_cast<uchar>((pixel >> 6) * 255 / 3);
    }
  }
  return image;
}

}  // namespace

QImage BitmapToImage(const platform::Bitmap& bitmap) {
  if (bitmap.Empty()) return {};
  QImage::Format format = QImage::Format_Invalid;
  switch (bitmap.BitsPerPixel()) {
    case 8:
      return Bgr8ToImage(bitmap);
    case 15:
      format = QImage::Format_RGB555;
      break;
    case 16:
      format = QImage::Format_RGB16;
      break;
    case 24:
      format = QImage::Format_BGR888;
      break;
    default:
      format = QImage::Format_RGB32;  // blue, green, red, unused in memory
      break;
  }
  // copy() detaches the image from the bitmap's memory, which this QImage constructor only wraps.
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(), format).copy();
}

PreviewWindowPreviewer::PreviewWindowPreviewer() {
  platform::RunOnMainThread([this] { window_ = std::make_unique<PreviewWindow>(closed_); });
}

PreviewWindowPreviewer::~PreviewWindowPreviewer() {
  platform::RunOnMainThread([this] { window_.reset(); });
}

bool PreviewWindowPreviewer::PaintFrame(const platform::Bitmap& bitmap, int32_t, int64_t pts) {
  // Once the window has been closed, nothing more is converted or shown.
  if (closed_->load()) return false;
  const QImage picture = BitmapToImage(bitmap);  // converted on the task's thread
  if (picture.isNull()) return false;
  platform::RunOnMainThread([this, &picture, pts] {
    // The flag is checked again on the main thread, because the window may have been closed after
    // the check above.
    if (!closed_->load()) window_->ShowFrame(picture, pts);
  });
  return !closed_->load();
}

void InstallPreviewWindows() {
  encoder::SetPreviewerFactory([]() -> std::unique_ptr<encoder::TPreviewer> {
    return std::make_unique<PreviewWindowPreviewer>();
  });
}

void RemovePreviewWindows() { encoder::SetPreviewerFactory({}); }

}  // namespace app

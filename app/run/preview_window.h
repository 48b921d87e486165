#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <atomic>
#include <memory>

#include "encoder/previewer.h"
#include "platform/bitmap.h"

namespace app {

// The preview window of one task: a small stay-on-top tool window with only
// a close button, centred on the screen, whose client area is the size of
// the task's output pictures. Each picture is drawn at the top left and the
// caption shows its time. A left press anywhere drags the window. Lives on
// the main thread.
class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewWindow(std::shared_ptr<std::atomic<bool>> closed);

  // Shows APicture with its time (APTS, microseconds) in the caption; the
  // first picture sizes and centres the window.
  void ShowFrame(const QImage& picture, int64_t pts);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::shared_ptr<std::atomic<bool>> closed_;  // set here, read by the task's thread
  QImage picture_;
  bool dragging_ = false;  // moving the window ourselves (no system move)
  QPoint dragOffset_;      // from the window's position to the pointer
};

// A bitmap of the media layer as an image of its own (the pixels copied).
// A null image for a bitmap that is empty.
QImage BitmapToImage(const platform::Bitmap& bitmap);

// The engine's previewer made of a PreviewWindow: made, painted and destroyed
// from any thread, the window itself only ever touched on the main thread.
class PreviewWindowPreviewer : public encoder::TPreviewer {
 public:
  PreviewWindowPreviewer();
  ~PreviewWindowPreviewer() override;

  bool PaintFrame(const platform::Bitmap& bitmap, int32_t frameNumber, int64_t pts) override;

  // The window, for tests; main thread.
  PreviewWindow* Window() const { return window_.get(); }

 private:
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<PreviewWindow> window_;  // made, used and destroyed on the main thread
};

// Makes the engine show previews in PreviewWindows (installed at start-up,
// removed at the end).
void InstallPreviewWindows();
void RemovePreviewWindows();

}  // namespace app

// The preview window: bitmaps of every depth shown with their colours, a
// window made, painted and destroyed from a task's thread, sized to the
// picture, centred, captioned with the picture's time, dragged by its client
// area, and a closed window refusing further pictures.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/run/preview_window.h"
#include "encoder/previewer.h"
#include "platform/event.h"
#include "tests/app/test_app.h"

namespace {

using platform::Bitmap;

// A bitmap of ABits bits per pixel with every pixel set to APixel (its bytes
// in memory order).
Bitmap Filled(int ABits, int AWidth, int AHeight, const std::vector<uint8_t>& APixel) {
  Bitmap bitmap;
  bitmap.SetPixelFormat(ABits);
  bitmap.SetSize(AWidth, AHeight);
  for (int y = 0; y < AHeight; ++y) {
    for (int x = 0; x < AWidth; ++x) std::memcpy(bitmap.ScanLine(y) + x * APixel.size(), APixel.data(), APixel.size());
  }
  return bitmap;
}

struct TDepthCase {
  int bits;
  std::vector<uint8_t> red;  // pure red in that depth's memory order
};

TEST(PreviewBitmapToImageTest, EveryDepthKeepsItsColours) {
  const std::vector<TDepthCase> cases = {
      {8, {0x07}},                    // 3-3-2, red in the low bits
      {15, {0x00, 0x7C}},             // 5-5-5 little-endian
      {16, {0x00, 0xF8}},             // 5-6-5 little-endian
      {24, {0x00, 0x00, 0xFF}},       // blue, green, red
      {32, {0x00, 0x00, 0xFF, 0x00}}  // blue, green, red, unused
  };
  for (const TDepthCase& c : cases) {
    SCOPED_TRACE(c.bits);
    const QImage image = app::BitmapToImage(Filled(c.bits, 5, 3, c.red));  // odd width: padded lines
    ASSERT_EQ(image.size(), QSize(5, 3));
    for (const QPoint at : {QPoint(0, 0), QPoint(4, 2)}) {
      const QColor colour = image.pixelColor(at);
      EXPECT_GE(colour.red(), 248);
      EXPECT_EQ(colour.green(), 0);
      EXPECT_EQ(colour.blue(), 0);
    }
  }
  EXPECT_TRUE(app::BitmapToImage(Bitmap()).isNull());
}

// Runs AWork on a thread of its own while the main thread serves the calls
// it hands over, as a task's thread does.
void OnTaskThread(const std::function<void()>& AWork) {
  platform::Event done;
  std::thread task([&] {
    AWork();
    done.Set();
  });
  const bool finished = platform::WaitPumping(done, std::chrono::seconds(10));
  task.join();
  ASSERT_TRUE(finished);
}

class PreviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { apptest::EnsureApplication(); }
};

TEST_F(PreviewWindowTest, TaskThreadShowsPicturesUntilTheWindowIsClosed) {
  std::unique_ptr<encoder::TPreviewer> previewer;
  bool painted = false;
  OnTaskThread([&] {
    previewer = encoder::CreatePreviewer();  // the factory the application installs
    ASSERT_NE(previewer, nullptr);
    painted = previewer->PaintFrame(Filled(24, 64, 48, {0x00, 0x00, 0xFF}), 31, 1240000);
  });
  ASSERT_TRUE(painted);
  QPointer<app::PreviewWindow> window = static_cast<app::PreviewWindowPreviewer&>(*previewer).Window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window->windowType(), Qt::Tool);
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->size(), QSize(64, 48));
  EXPECT_EQ(window->windowTitle(), "00:00:01.240");
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 1);
  EXPECT_EQ(window->grab().toImage().pixelColor(10, 10), QColor(Qt::red));

  // A later picture of another size and colour replaces the first.
  OnTaskThread([&] { painted = previewer->PaintFrame(Filled(24, 32, 16, {0xFF, 0x00, 0x00}), 32, 2000000); });
  EXPECT_TRUE(painted);
  EXPECT_EQ(window->size(), QSize(32, 16));
  EXPECT_EQ(window->windowTitle(), "00:00:02.000");
  EXPECT_EQ(window->grab().toImage().pixelColor(5, 5), QColor(Qt::blue));

  window->close();
  OnTaskThread([&] { painted = previewer->PaintFrame(Filled(24, 32, 16, {0, 0, 0}), 33, 2040000); });
  EXPECT_FALSE(painted);
  EXPECT_EQ(window->windowTitle(), "00:00:02.000");

  OnTaskThread([&] { previewer.reset(); });
  EXPECT_FALSE(window);
}

TEST_F(PreviewWindowTest, LeftPressAnywhereDragsTheWindow) {
  app::PreviewWindowPreviewer previewer;  // on the main thread this time
  ASSERT_TRUE(previewer.PaintFrame(Filled(24, 64, 48, {0, 0, 0}), 1, 0));
  app::PreviewWindow& window = *previewer.Window();
  const QPoint start = window.pos();
  const QPointF inside(20, 20);
  const QPointF global = QPointF(window.mapToGlobal(inside.toPoint()));
  QMouseEvent press(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
  const QPointF moved = global + QPointF(30, 20);
  QMouseEvent move(QEvent::MouseMove, inside + QPointF(30, 20), moved, Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, moved, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &release);
  EXPECT_EQ(window.pos(), start + QPoint(30, 20));
}

}  // namespace

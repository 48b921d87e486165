#pragma once

// The preview window of a task: the engine paints output pictures into it
// while the task has the phPreview post hook. The engine only knows this
// interface; the host that has windows (app/) installs a factory that makes
// the real window. Without a factory there is no preview, and a task that
// asks for one loses its phPreview post hook at the first picture.
//
// The factory and PaintFrame run on the task's thread while the engine holds
// the process-wide post-hook lock. They may hand work to the main thread and
// wait for it (the main thread serves such calls while it waits for that
// lock). A previewer is destroyed on the task's thread, or on the thread that
// removes phPreview from the task's post hooks.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/bitmap.h"

namespace engine {

class TPreviewer {
 public:
  virtual ~TPreviewer() = default;

  // Shows ABitmap (the picture of frame AFrameNumber, at APTS microseconds).
  // Called on the task's thread; the implementation hands the painting to
  // the main thread itself. False once the user has closed the window: the
  // engine then stops previewing this task.
  virtual bool PaintFrame(const platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS) = 0;
};

// Makes a previewer on the task's thread; null when none can be made.
using TPreviewerFactory = std::function<std::unique_ptr<TPreviewer>()>;

// Installs the factory (an empty one removes it). Any thread; a previewer
// being made while it changes is made by the factory that was installed
// when making started.
void SetPreviewerFactory(TPreviewerFactory AFactory);

// A previewer from the installed factory; null without a factory or when
// the factory gives none.
std::unique_ptr<TPreviewer> CreatePreviewer();

}  // namespace engine

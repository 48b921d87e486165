// The post hooks: previews of the encoded pictures, as bitmaps handed to the
// preview-bitmap event or painted into a preview window, no more often than
// the engine's preview interval.
//
// One lock, shared by all engines, guards every engine's post-hook set, its
// change flag and its preview window; the preview itself (event call and
// painting) happens under it. Both may need the main thread while the lock
// is held, so the main thread never simply blocks on the lock: it serves the
// calls that workers hand over while it waits. The lock is re-entrant, so a
// preview handler may change the post hooks.

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/custom_ffmpeg.h"
#include "platform/dispatch.h"

namespace engine {

namespace {

std::recursive_mutex& PostHookLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Holds the post-hook lock for its lifetime. The main thread polls for it
// (a plain try-lock, which every thread checker understands) and serves the
// workers' calls in between.
class TPostHookGuard {
 public:
  TPostHookGuard() : lock_(PostHookLock(), std::defer_lock) {
    if (!platform::IsMainThread()) {
      lock_.lock();
      return;
    }
    while (!lock_.try_lock()) {
      if (!platform::CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

std::mutex factoryLock;
TPreviewerFactory previewerFactory;  // guarded by factoryLock; set by the host, used by run threads

}  // namespace

void SetPreviewerFactory(TPreviewerFactory AFactory) {
  std::lock_guard guard(factoryLock);
  previewerFactory = std::move(AFactory);
}

std::unique_ptr<TPreviewer> CreatePreviewer() {
  TPreviewerFactory factory;
  {
    std::lock_guard guard(factoryLock);
    factory = previewerFactory;
  }
  return factory ? factory() : nullptr;
}

void TCustomFFmpeg::SetPostHooks(TPostHooks AHooks) {
  TPostHookGuard guard;
  FPostHooks = AHooks;
  FPostHooksChanged = true;
  if (!AHooks.Has(phPreview)) FOutputVideoHook.Previewer.reset();
}

TPostHooks TCustomFFmpeg::PostHooks() const {
  TPostHookGuard guard;
  return FPostHooks;
}

void TCustomFFmpeg::RunPostHooks(const AVFrame& APicture, const AVCodecContext& AEnc, bool ABitmapReady,
                                 int64_t APTS, int32_t AFrameNumber) {
  TPostHookGuard guard;
  const TPostHooks hooks = FPostHooks;
  if (hooks.Has(phBitmap) && FOnPreviewBitmap) {
    if (PreviewDue()) {
      if (PreviewBitmapOf(APicture, AEnc, ABitmapReady)) {
        FOnPreviewBitmap(this, FOutputVideoHook.Converter.Bitmap(), AFrameNumber, APTS);
      } else {
        FPostHooks.Exclude(phBitmap);
      }
      FOutputVideoHook.preview_last_time = FOutputVideoHook.preview_cur_time;
    }
  } else if (hooks.Has(phPreview)) {
    if (PreviewDue()) {
      bool shown = PreviewBitmapOf(APicture, AEnc, ABitmapReady);
      if (shown) {
        if (!FOutputVideoHook.Previewer) FOutputVideoHook.Previewer = CreatePreviewer();
        shown = FOutputVideoHook.Previewer &&
                FOutputVideoHook.Previewer->PaintFrame(FOutputVideoHook.Converter.Bitmap(), AFrameNumber, APTS);
      }
      if (!shown) {
        FPostHooks.Exclude(phPreview);
        FOutputVideoHook.Previewer.reset();
      }
      FOutputVideoHook.preview_last_time = FOutputVideoHook.preview_cur_time;
    }
  }
  FPostHooksChanged = false;
}

bool TCustomFFmpeg::PreviewDue() {
  const int64_t now = media::ff::avutil.av_gettime();
  FOutputVideoHook.preview_cur_time = now;
  return now - FOutputVideoHook.preview_last_time > FPreviewInterval;
}

bool TCustomFFmpeg::PreviewBitmapOf(const AVFrame& APicture, const AVCodecContext& AEnc, bool ABitmapReady) {
  // The output video hook may just have made the bitmap of this picture.
  if (ABitmapReady && !FPostHooksChanged) return true;
  media::TFormatConverter& converter = FOutputVideoHook.Converter;
  if (converter.PictureToRGB(media::PictureOf(APicture), AEnc.pix_fmt, true, AEnc.height, AEnc.width)) return true;
  Log(media::llError, converter.LastErrMsg());
  return false;
}

void TCustomFFmpeg::ReleaseVideoOutput() {
  FDeinterlacers.clear();
  Fvstats_file.reset();
  TPostHookGuard guard;
  FOutputVideoHook.Previewer.reset();
  FOutputVideoHook.preview_last_time = 0;
  FOutputVideoHook.preview_cur_time = 0;
}

}  // namespace engine

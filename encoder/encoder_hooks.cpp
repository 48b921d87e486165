// The encoder component's events raised from a task's thread: progress,
// previews, the video, frame and audio hooks and the call before a new
// input's streams are analysed. Each checks its handler and fills its record
// under its own lock (the destructor clears the handler under it);
// progress, previews and that call go to the main thread when
// TriggerEventInMainThread is set, the hooks always run on the task's thread.

#include "encoder/ff_encoder.h"
#include "platform/dispatch.h"

namespace encoder {

void TCustomEncoder::Deliver(const std::function<void()>& ACall) {
  if (FTriggerEventInMainThread.load()) {
    platform::RunOnMainThread(ACall);
  } else {
    ACall();
  }
}

void TCustomEncoder::DoProgress(TFFmpeg& ATask, int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS,
                                float AQuality, float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration,
                                int64_t ATotalDuration) {
  std::lock_guard guard(FProgressLock);
  if (FTearingDown.load() || !OnProgress) return;
  FProgressInfo = TProgressInfo{IndexOf(ATask), AFileIndex,   AFrameNumber,     AFPS,          AQuality,
                                ABitRate,       ACurrentSize, ACurrentDuration, ATotalDuration};
  // Served by the destructor, the handler may be gone.
  Deliver([this] {
    if (OnProgress) OnProgress(this, &FProgressInfo);
  });
}

// Runs on the task's thread while it holds the process-wide post-hook lock.
// A handler on the main thread that changes Preview or PreviewBitmap cannot
// take that lock to change the tasks' post hooks; the change is applied here
// once the handler has returned (the lock is re-entrant).
void TCustomEncoder::DoPreviewBitmap(TFFmpeg& ATask, const platform::Bitmap& ABitmap, int32_t AFrameNumber,
                                     int64_t APTS) {
  {
    std::lock_guard guard(FPreviewLock);
    if (FTearingDown.load() || !OnPreviewBitmap) return;
    FPreviewInfo = TPreviewInfo{IndexOf(ATask), &ABitmap, AFrameNumber, APTS};
    FDeliveringPreview.fetch_add(1);
    struct TDelivered {
      std::atomic<int>& count;
      ~TDelivered() { count.fetch_sub(1); }
    } delivered{FDeliveringPreview};
    Deliver([this] {
      if (OnPreviewBitmap) OnPreviewBitmap(this, FPreviewInfo);
    });
  }
  if (FPostHooksPending.exchange(false)) ApplyPostHooks();
}

void TCustomEncoder::SetPreview(bool AValue) {
  FPreview.store(AValue);
  RequestPostHooks();
}

void TCustomEncoder::SetPreviewBitmap(bool AValue) {
  FPreviewBitmap.store(AValue);
  RequestPostHooks();
}

void TCustomEncoder::RequestPostHooks() {
  FPostHooksPending.store(true);
  // During a preview delivery the delivering task applies it (see above).
  if (FDeliveringPreview.load() > 0) return;
  if (FPostHooksPending.exchange(false)) ApplyPostHooks();
}

void TCustomEncoder::ApplyPostHooks() {
  FFFmpegList.SetPostHook(engine::phPreview, FPreview.load());
  FFFmpegList.SetPostHook(engine::phBitmap, FPreviewBitmap.load());
}

void TCustomEncoder::CallVideoHook(const TVideoHookEvent& AEvent, TFFmpeg& ATask, platform::Bitmap& ABitmap,
                                   int32_t AFrameNumber, int64_t APTS, bool& AUpdate, bool& AStopHook) {
  std::lock_guard guard(FVideoHookLock);
  if (FTearingDown.load() || !AEvent) return;
  FVideoHookInfo = THookInfo{IndexOf(ATask), &ABitmap, AFrameNumber, APTS, AUpdate, AStopHook};
  AEvent(this, &FVideoHookInfo);
  AUpdate = FVideoHookInfo.Update;
  AStopHook = FVideoHookInfo.StopHook;
}

void TCustomEncoder::DoVideoInputHook(TFFmpeg& ATask, platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS,
                                      bool& AUpdate, bool& AStopHook) {
  CallVideoHook(OnVideoInputHook, ATask, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
}

void TCustomEncoder::DoVideoOutputHook(TFFmpeg& ATask, platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS,
                                       bool& AUpdate, bool& AStopHook) {
  CallVideoHook(OnVideoOutputHook, ATask, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
}

void TCustomEncoder::CallFrameHook(const TFrameHookEvent& AEvent, TFFmpeg& ATask, const media::TPicture& APicture,
                                   int32_t APixFmt, int32_t AFrameNumber, int32_t AWidth, int32_t AHeight,
                                   int64_t APTS) {
  std::lock_guard guard(FFrameHookLock);
  if (FTearingDown.load() || !AEvent) return;
  FFrameHookInfo = TFrameHookInfo{IndexOf(ATask), AFrameNumber, &APicture, APixFmt, AWidth, AHeight, APTS};
  AEvent(this, &FFrameHookInfo);
}

void TCustomEncoder::DoFrameInputHook(TFFmpeg& ATask, const media::TPicture& APicture, int32_t APixFmt,
                                      int32_t AFrameNumber, int32_t AWidth, int32_t AHeight, int64_t APTS) {
  CallFrameHook(OnFrameInputHook, ATask, APicture, APixFmt, AFrameNumber, AWidth, AHeight, APTS);
}

void TCustomEncoder::DoFrameOutputHook(TFFmpeg& ATask, const media::TPicture& APicture, int32_t APixFmt,
                                       int32_t AFrameNumber, int32_t AWidth, int32_t AHeight, int64_t APTS) {
  CallFrameHook(OnFrameOutputHook, ATask, APicture, APixFmt, AFrameNumber, AWidth, AHeight, APTS);
}

void TCustomEncoder::DoAudioHook(TFFmpeg& ATask, int64_t APTS, uint8_t* ASample, int32_t ASize, int32_t ASampleRate,
                                 int32_t AChannels, AVSampleFormat ASampleFormat) {
  std::lock_guard guard(FAudioHookLock);
  if (FTearingDown.load() || !OnAudioHook) return;
  OnAudioHook(this, IndexOf(ATask), APTS, ASample, ASize, ASampleRate, AChannels, ASampleFormat);
}

void TCustomEncoder::DoBeforeFindStreamInfo(TFFmpeg& ATask, AVFormatContext* AContext) {
  std::lock_guard guard(FFindStreamLock);
  if (FTearingDown.load() || !OnBeforeFindStreamInfo) return;
  FSender = &ATask;
  FAVFormatContext = AContext;
  Deliver([this] {
    if (OnBeforeFindStreamInfo) OnBeforeFindStreamInfo(FSender, FAVFormatContext);
  });
}

void TCustomEncoder::BindOutputHooks(TFFmpeg& ATask, const TOutputOptions& AOptions) {
  TFFmpeg* task = &ATask;
  if (AOptions.AudioHook) {
    ATask.SetOnAudioHook([this, task](engine::TCustomFFmpeg*, int64_t APTS, uint8_t* ASample, int32_t ASize,
                                      int32_t ARate, int32_t AChannels, AVSampleFormat AFormat) {
      DoAudioHook(*task, APTS, ASample, ASize, ARate, AChannels, AFormat);
    });
  }
  if (AOptions.VideoInputHook) {
    ATask.SetOnInputVideoHook([this, task](engine::TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t AFrame,
                                           int64_t APTS, bool& AUpdate, bool& AStop) {
      DoVideoInputHook(*task, ABitmap, AFrame, APTS, AUpdate, AStop);
    });
  }
  if (AOptions.VideoOutputHook) {
    ATask.SetOnOutputVideoHook([this, task](engine::TCustomFFmpeg*, platform::Bitmap& ABitmap, int32_t AFrame,
                                            int64_t APTS, bool& AUpdate, bool& AStop) {
      DoVideoOutputHook(*task, ABitmap, AFrame, APTS, AUpdate, AStop);
    });
  }
  if (AOptions.FrameInputHook) {
    ATask.SetOnInputFrameHook([this, task](engine::TCustomFFmpeg*, const media::TPicture& APicture, int32_t APixFmt,
                                           int32_t AFrame, int32_t AWidth, int32_t AHeight, int64_t APTS) {
      DoFrameInputHook(*task, APicture, APixFmt, AFrame, AWidth, AHeight, APTS);
    });
  }
  if (AOptions.FrameOutputHook) {
    ATask.SetOnOutputFrameHook([this, task](engine::TCustomFFmpeg*, const media::TPicture& APicture, int32_t APixFmt,
                                            int32_t AFrame, int32_t AWidth, int32_t AHeight, int64_t APTS) {
      DoFrameOutputHook(*task, APicture, APixFmt, AFrame, AWidth, AHeight, APTS);
    });
  }
}

}  // namespace encoder

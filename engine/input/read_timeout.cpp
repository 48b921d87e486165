// The read-timeout watch around the blocking library calls of the opening
// operations.

#include "engine/custom_ffmpeg.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "media/ffmpeg/thread_id.h"

namespace engine {

namespace {

// FLastRead holds this value while no watched call runs; av_gettime() minus INT64_MAX is negative,
// so the elapsed-time test below never fires between calls.
constexpr int64_t kNoWatch = INT64_MAX;

}  // namespace

bool TCustomFFmpeg::ReadTimeoutCheck(const void* ASender) {
  const int32_t timeout = FReadTimeout.load();
  // Only the engine that registered the callback is checked, and a timeout of zero or less turns
  // the watch off.
  if (ASender != this || timeout <= 0) return false;
  const int64_t lastRead = FLastRead.load();
  // FReadTimeout counts milliseconds and av_gettime microseconds: a timeout of 5000 allows
  // 5,000,000 µs since StartCall.
  if (media::ff::avutil.av_gettime() - lastRead <= static_cast<int64_t>(timeout) * 1000) return false;
  // A FLastRead of zero is logged as a cancel rather than as a timeout.
  Log(media::llInfo, lastRead == 0 ? "connecting/reading/writing canceled" : "connecting/reading/writing timeout");
  return true;
}

bool TCustomFFmpeg::ReadTimeoutInterrupt(void* ASender) {
  return static_cast<TCustomFFmpeg*>(ASender)->ReadTimeoutCheck(ASender);
}

TCustomFFmpeg::TReadTimeoutWatch::TReadTimeoutWatch(TCustomFFmpeg& AEngine)
    : engine_(AEngine), threadId_(media::CurrentThreadID()) {
  // Starts idle, so the callback reports nothing until StartCall stamps a time.
  engine_.FLastRead.store(kNoWatch);
  // The callback is registered for the constructing thread, and the destructor removes exactly
  // this thread, engine and callback.
  media::InterruptCBInstance().Add(threadId_, &engine_, &TCustomFFmpeg::ReadTimeoutInterrupt);
}

TCustomFFmpeg::TReadTimeoutWatch::~TReadTimeoutWatch() {
  engine_.FLastRead.store(kNoWatch);
  media::InterruptCBInstance().Remove(threadId_, &engine_, &TCustomFFmpeg::ReadTimeoutInterrupt);
}

void TCustomFFmpeg::TReadTimeoutWatch::StartCall() { engine_.FLastRead.store(media::ff::avutil.av_gettime()); }

}  // namespace engine

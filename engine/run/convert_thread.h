#pragma once

// The worker thread of a task started with a thread (TCustomFFmpeg::StartConvert).

#include "platform/thread.h"

namespace engine {

class TCustomFFmpeg;

// Runs the run body of its engine. The engine's stop event is reset while the
// run body runs and set again when it returns or raises; the thread touches
// the engine no more after that, so a waiter on the event may free the engine.
class TConvertThread : public platform::Thread {
 public:
  explicit TConvertThread(TCustomFFmpeg& AOwner) : FOwner(AOwner) {}

 protected:
  void Execute() override;

 private:
  TCustomFFmpeg& FOwner;  // set at creation; the engine outlives the run body
};

}  // namespace engine

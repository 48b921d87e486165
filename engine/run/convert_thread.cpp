#include "engine/run/convert_thread.h"

#include "engine/custom_ffmpeg.h"

namespace engine {

namespace {

// Sets an event when it goes out of scope, also when an exception passes.
class TSetOnExit {
 public:
  explicit TSetOnExit(platform::Event& AEvent) : event_(AEvent) {}
  ~TSetOnExit() { event_.Set(); }
  TSetOnExit(const TSetOnExit&) = delete;
  TSetOnExit& operator=(const TSetOnExit&) = delete;

 private:
  platform::Event& event_;
};

}  // namespace

void TConvertThread::Execute() {
  FOwner.FStopEvent.Reset();
  TSetOnExit setStopEvent(FOwner.FStopEvent);
  FOwner.RunConversion();
}

}  // namespace engine

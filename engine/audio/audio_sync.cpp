/*
 * Turns the input clock and the output's sample position into one synchronisation decision without
 * touching any state; the caller carries out the returned action.
 */
#include "engine/audio/audio_sync.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Differences up to this many samples are not worth a correction.
constexpr double kSyncTolerance = 50;

}  // namespace

TAudioSyncAction DecideAudioSync(const TAudioSyncState& AState) {
  TAudioSyncAction action;
  const double target = AState.ipts * AState.enc_rate;
  if (AState.method == 0) {
    action.kind = TAudioSyncAction::kSetClock;
    action.sync_opts = std::llround(target) - AState.fifo_samples;
    return action;
  }
  // Samples still queued count as already output. For example, 2.0 s at 48000 Hz gives a target of
  // 96000; with sync_opts 95000 and 500 queued, delta is 500.
  action.delta = target - static_cast<double>(AState.sync_opts) - static_cast<double>(AState.fifo_samples);
  // The result is kNone, but delta stays filled in for the caller.
  if (std::fabs(action.delta) <= kSyncTolerance) return action;
  if (AState.is_start || std::fabs(action.delta) > AState.drift_threshold * AState.enc_rate) {
    action.kind = TAudioSyncAction::kCorrect;
    // The difference is converted to input samples and truncated toward zero: 4800 output samples
    // at 48000 Hz with input at 44100 Hz gives 4410.
    action.input_samples = static_cast<int64_t>(action.delta * AState.dec_rate / AState.enc_rate);
  } else if (AState.method > 1) {
    action.kind = TAudioSyncAction::kCompensate;
    const int64_t whole = static_cast<int64_t>(action.delta);
    // Method 2 absorbs at most 2 of those 500 samples in one decision.
    action.compensation = static_cast<int>(std::clamp<int64_t>(whole, -AState.method, AState.method));
  }
  return action;
}

}  // namespace engine

#pragma once

// Audio synchronisation: keeping an output stream's sample clock in step with
// the clock of the input that feeds it. The decision is made here, from plain
// numbers; the audio output path carries it out (it owns the samples, the
// buffers and the resampler).
//
// Method 0 only follows the input clock. Method 1 corrects a difference of
// more than 50 samples by inserting silence or dropping input: once at the
// start whatever its size, afterwards only beyond the drift threshold.
// Method N > 1 does the same beyond the threshold and lets the resampler
// absorb smaller drifts, at most N samples per second of output.

#include <cstdint>

namespace engine {

struct TAudioSyncState {
  int32_t method = 0;           // Faudio_sync_method
  float drift_threshold = 0.1f;  // seconds
  bool is_start = false;        // no correction made yet on the input stream
  double ipts = 0;              // input clock, seconds
  int enc_rate = 0;             // output sample rate
  int dec_rate = 0;             // input sample rate
  int64_t sync_opts = 0;        // output position, samples per channel
  int64_t fifo_samples = 0;     // samples per channel waiting for an encoder frame
};

struct TAudioSyncAction {
  enum TKind {
    kNone,        // nothing to do
    kSetClock,    // method 0: the output position becomes sync_opts
    kCorrect,     // insert input_samples of silence (>= 0) or drop -input_samples (< 0)
    kCompensate,  // let the resampler absorb compensation samples over one second
  };
  TKind kind = kNone;
  int64_t sync_opts = 0;      // kSetClock
  double delta = 0;           // output samples per channel the output is behind (negative: ahead)
  int64_t input_samples = 0;  // kCorrect: the difference in input samples per channel, truncated
  int compensation = 0;       // kCompensate
};

TAudioSyncAction DecideAudioSync(const TAudioSyncState& AState);

}  // namespace engine

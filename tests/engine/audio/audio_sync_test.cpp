// The arithmetic of the audio output path that needs no media library: the
// synchronisation decision and the sizing of the work buffers.

#include "engine/audio/audio_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_buffer_sizes.h"

namespace engine {
namespace {

struct SyncCase {
  std::string name;
  TAudioSyncState state;
  TAudioSyncAction::TKind kind;
  int64_t value;  // sync_opts, input_samples or compensation, by kind
};

TAudioSyncState State(int32_t AMethod, bool AIsStart, double AIpts, int AEncRate, int ADecRate, int64_t ASyncOpts,
                      int64_t AFifo) {
  TAudioSyncState state;
  state.method = AMethod;
  state.is_start = AIsStart;
  state.ipts = AIpts;
  state.enc_rate = AEncRate;
  state.dec_rate = ADecRate;
  state.sync_opts = ASyncOpts;
  state.fifo_samples = AFifo;
  return state;
}

TEST(AudioSyncTest, DecidesByMethodStartAndDrift) {
  const std::vector<SyncCase> cases = {
      // Method 0 follows the input clock, less what waits in the FIFO.
      {"clock follows input", State(0, true, 2.0, 44100, 44100, 5, 300), TAudioSyncAction::kSetClock, 88200 - 300},
      {"clock rounds", State(0, false, 0.5 / 48000 * 3, 48000, 48000, 0, 0), TAudioSyncAction::kSetClock, 2},
      // Half a second late at the start: silence, counted in input samples.
      {"start late", State(1, true, 0.5, 48000, 48000, 0, 0), TAudioSyncAction::kCorrect, 24000},
      {"start late, other input rate", State(1, true, 0.5, 48000, 44100, 0, 0), TAudioSyncAction::kCorrect, 22050},
      {"start early drops", State(1, true, 0.0, 48000, 44100, 10000, 0), TAudioSyncAction::kCorrect, -9187},
      {"fifo counts as output", State(1, true, 0.5, 48000, 48000, 20000, 4000), TAudioSyncAction::kNone, 0},
      // Up to 50 samples is in step, at the start too.
      {"tolerance", State(1, true, 50.0 / 48000, 48000, 48000, 0, 0), TAudioSyncAction::kNone, 0},
      // After the start only drift beyond the threshold (0.1 s) is corrected.
      {"small drift kept", State(1, false, 100.0 / 48000, 48000, 48000, 0, 0), TAudioSyncAction::kNone, 0},
      {"large drift", State(1, false, 0.2, 48000, 48000, 0, 0), TAudioSyncAction::kCorrect, 9600},
      // Methods above 1 let the resampler absorb small drifts, N samples at most.
      {"compensation", State(100, false, 100.0 / 48000, 48000, 48000, 0, 0), TAudioSyncAction::kCompensate, 100},
      {"compensation capped", State(3, false, 100.0 / 48000, 48000, 48000, 0, 0), TAudioSyncAction::kCompensate, 3},
      {"compensation ahead", State(3, false, 0, 48000, 48000, 100, 0), TAudioSyncAction::kCompensate, -3},
      {"compensation not at start", State(100, true, 100.0 / 48000, 48000, 48000, 0, 0), TAudioSyncAction::kCorrect,
       100},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TAudioSyncAction action = DecideAudioSync(c.state);
    ASSERT_EQ(action.kind, c.kind);
    switch (c.kind) {
      case TAudioSyncAction::kSetClock:
        EXPECT_EQ(action.sync_opts, c.value);
        break;
      case TAudioSyncAction::kCorrect:
        EXPECT_EQ(action.input_samples, c.value);
        break;
      case TAudioSyncAction::kCompensate:
        EXPECT_EQ(action.compensation, c.value);
        break;
      case TAudioSyncAction::kNone:
        break;
    }
  }
}

TEST(AudioSyncTest, ReportsDeltaInOutputSamples) {
  const TAudioSyncAction action = DecideAudioSync(State(1, true, 0.0, 48000, 44100, 10000, 0));
  EXPECT_DOUBLE_EQ(action.delta, -10000.0);
}

TEST(AudioSyncTest, DriftThresholdIsConfigurable) {
  TAudioSyncState state = State(1, false, 0.05, 48000, 48000, 0, 0);  // 2400 samples behind
  EXPECT_EQ(DecideAudioSync(state).kind, TAudioSyncAction::kNone);
  state.drift_threshold = 0.01f;
  EXPECT_EQ(DecideAudioSync(state).kind, TAudioSyncAction::kCorrect);
}

struct SizeCase {
  std::string name;
  TAudioChunkShape shape;
  int64_t audio_buf_size;
  int64_t audio_out_size;
};

TAudioChunkShape Shape(int64_t ARequested, int ADecRate, int AEncRate, int AFrameSize, int AChannels, int AOsize,
                       int ACodedBps) {
  TAudioChunkShape shape;
  shape.requested = ARequested;
  shape.dec_rate = ADecRate;
  shape.enc_rate = AEncRate;
  shape.enc_frame_size = AFrameSize;
  shape.enc_channels = AChannels;
  shape.osize = AOsize;
  shape.coded_bps = ACodedBps;
  return shape;
}

TEST(AudioBufferSizesTest, SizesForTheConvertedChunkWithHeadroom) {
  const std::vector<SizeCase> cases = {
      // (1000 * 8000 + 48000) div 48000 = 167 samples; 2 * 167 + 10000 = 10334.
      {"downsampled", Shape(1000, 48000, 8000, 1152, 1, 2, 16), 20668, 20668 + 16384},
      // (1024 * 48000 + 44100) div 44100 = 1115; 2 * 1115 + 10000 = 12230; 4-byte stereo.
      {"upsampled", Shape(1024, 44100, 48000, 1024, 2, 4, 0), 97840, 97840 + 16384},
      // A frame larger than the headroom decides.
      {"large frame", Shape(10, 48000, 48000, 20000, 2, 2, 0), 80000, 80000 + 16384},
      // 24 coded bits from 16-bit samples need half as much room again.
      {"wide codec", Shape(1000, 48000, 48000, 0, 2, 2, 24), 48008, 48008 * 3 / 2 + 16384},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TAudioBufferSizes sizes = AudioBufferSizes(c.shape);
    EXPECT_EQ(sizes.audio_buf_size, c.audio_buf_size);
    EXPECT_EQ(sizes.audio_out_size, c.audio_out_size);
    EXPECT_FALSE(AudioBufferSizesTooLarge(sizes));
  }
}

TEST(AudioBufferSizesTest, RefusesBuffersBeyondTwoGigabytes) {
  // 2^27 samples: (2^28 + 10000) * 8 bytes passes 2^31 - 1.
  EXPECT_TRUE(AudioBufferSizesTooLarge(AudioBufferSizes(Shape(int64_t{1} << 27, 48000, 48000, 1024, 2, 4, 0))));
  // Just inside: the output buffer alone would not pass it.
  EXPECT_FALSE(AudioBufferSizesTooLarge(AudioBufferSizes(Shape(int64_t{1} << 20, 48000, 48000, 1024, 2, 4, 0))));
}

}  // namespace
}  // namespace engine

// The audio output path: one chunk of decoded audio of an input stream
// becomes encoded packets of one output stream. This file holds the flow of a
// chunk, the sizing of the work buffers and the synchronisation with the
// input clock; the resampler and converter are in audio_resample.cpp,
// the encoding in audio_encode.cpp.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/audio/audio_buffer_sizes.h"
#include "engine/audio/audio_sync.h"
#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"

namespace engine {

using media::ff::avcodec;
using media::ff::avutil;
using media::ff::swresample;

namespace {

constexpr int64_t kMaxBufferBytes = std::numeric_limits<int32_t>::max();

// Makes ABuffer hold at least AMinSize bytes; it only ever grows (its old
// content is not kept). False when the memory cannot be had.
bool GrowBuffer(media::AvMemPtr<uint8_t>& ABuffer, unsigned& ASize, int64_t AMinSize) {
  uint8_t* raw = ABuffer.release();
  avutil.av_fast_malloc(&raw, &ASize, static_cast<size_t>(AMinSize));
  ABuffer.reset(raw);
  return ABuffer != nullptr;
}

}  // namespace

void TCustomFFmpeg::do_audio_out(AVFormatContext* AContext, TAVOutputStream& AOst, TAVInputStream& AIst,
                                 const AVFrame& ADecoded) {
  int64_t requested = ADecoded.nb_samples;
  int64_t audio_out_size = 0;
  TSamplePlanes input;
  int count = 0;
  // Inserting silence may need larger buffers: then everything is sized
  // again for the longer input.
  for (;;) {
    audio_out_size = PrepareAudioBuffers(AOst, ADecoded, requested);
    UpdateAudioConverters(AOst, AIst, ADecoded);
    input.Refer(ADecoded);
    count = ADecoded.nb_samples;
    const TAudioSyncStep step = SyncAudioInput(AOst, AIst, requested, input, count);
    if (step == TAudioSyncStep::kNothingLeft) return;
    if (step == TAudioSyncStep::kConvert) break;
  }
  TSamplePlanes converted;
  TSamplePlanes* samples = ConvertAudio(AOst, input, converted, count);
  if (samples == nullptr) return;
  EncodeAudioSamples(AContext, AOst, *samples, count, audio_out_size);
}

int64_t TCustomFFmpeg::PrepareAudioBuffers(const TAVOutputStream& AOst, const AVFrame& ADecoded,
                                           int64_t ARequested) {
  const AVCodecContext& enc = *AOst.EncoderContext();
  TAudioChunkShape shape;
  shape.requested = ARequested;
  shape.dec_rate = ADecoded.sample_rate;
  shape.enc_rate = enc.sample_rate;
  shape.enc_frame_size = enc.frame_size;
  shape.enc_channels = enc.ch_layout.nb_channels;
  shape.osize = avutil.av_get_bytes_per_sample(enc.sample_fmt);
  shape.coded_bps = avcodec.av_get_bits_per_sample(enc.codec_id);
  const TAudioBufferSizes sizes = AudioBufferSizes(shape);
  if (AudioBufferSizesTooLarge(sizes)) throw FFmpegException("Buffer sizes too large in do_audio_out");
  if (!GrowBuffer(Faudio_buf, Fallocated_audio_buf_size, sizes.audio_buf_size)) {
    throw FFmpegException("Out of memory in do_audio_out");
  }
  return sizes.audio_out_size;
}

TCustomFFmpeg::TAudioSyncStep TCustomFFmpeg::SyncAudioInput(TAVOutputStream& AOst, TAVInputStream& AIst,
                                                            int64_t& ARequested, TSamplePlanes& AInput, int& ACount) {
  const AVCodecContext& enc = *AOst.EncoderContext();
  TAudioSyncState state;
  state.method = Faudio_sync_method;
  state.drift_threshold = Faudio_drift_threshold;
  state.is_start = AIst.is_start != 0;
  state.ipts = static_cast<double>(AOst.sync_ist->pts - Fstart_time) / AV_TIME_BASE;
  state.enc_rate = enc.sample_rate;
  // UpdateAudioConverters has stored the chunk's own rate.
  state.dec_rate = AOst.resample_sample_rate;
  state.sync_opts = AOst.sync_opts;
  state.fifo_samples = AOst.fifo ? avutil.av_audio_fifo_size(AOst.fifo.get()) : 0;
  const TAudioSyncAction action = DecideAudioSync(state);

  switch (action.kind) {
    case TAudioSyncAction::kNone:
      break;
    case TAudioSyncAction::kSetClock: {
      // Samples still inside the resampler come out before this chunk. The
      // encoded frames carry time stamps, so the clock may move ahead of
      // what was already encoded but never back behind it.
      int64_t clock = action.sync_opts;
      if (AOst.resample) clock -= swresample.swr_get_delay(AOst.resample.get(), enc.sample_rate);
      AOst.sync_opts = std::max(clock, AOst.sync_opts);
      break;
    }
    case TAudioSyncAction::kCompensate:
      if (Fverbose > 2) {
        Log(media::llVerbose, "compensating audio timestamp drift:%f compensation:%d in:%d", action.delta,
            action.compensation, enc.sample_rate);
      }
      if (AOst.resample) swresample.swr_set_compensation(AOst.resample.get(), action.compensation, enc.sample_rate);
      break;
    case TAudioSyncAction::kCorrect:
      if (action.input_samples < 0) {
        // The output is ahead: drop input from the start.
        const int drop = static_cast<int>(std::min<int64_t>(-action.input_samples, ACount));
        AInput.Advance(drop);
        ACount -= drop;
        if (Fverbose > 2) Log(media::llVerbose, "discarding %d audio samples", static_cast<int64_t>(-action.delta));
        if (ACount == 0) return TAudioSyncStep::kNothingLeft;
        AIst.is_start = 0;
        break;
      }
      // The output is behind: put the input behind silence.
      if (action.input_samples > ARequested - ACount) {
        ARequested = action.input_samples + ACount;
        return TAudioSyncStep::kRegrow;
      }
      AIst.is_start = 0;
      if (action.input_samples > 0) {
        const int64_t bytes = (action.input_samples + ACount) * avutil.av_get_bytes_per_sample(AInput.Format()) *
                              AInput.Channels();
        if (bytes > kMaxBufferBytes) throw FFmpegException("Buffer sizes too large in do_audio_out");
        const int silence = static_cast<int>(action.input_samples);
        if (!GrowBuffer(Finput_tmp, Fallocated_input_tmp_size, bytes)) {
          throw FFmpegException("Out of memory in do_audio_out");
        }
        TSamplePlanes padded;
        padded.Refer(Finput_tmp.get(), AInput.Format(), AInput.Channels(), silence + ACount);
        avutil.av_samples_set_silence(padded.Data(), 0, silence, AInput.Channels(), AInput.Format());
        avutil.av_samples_copy(padded.Data(), AInput.Data(), silence, 0, ACount, AInput.Channels(),
                               AInput.Format());
        ACount += silence;
        AInput.Refer(Finput_tmp.get(), AInput.Format(), AInput.Channels(), ACount);
      }
      if (Fverbose > 2) {
        Log(media::llVerbose, "adding %d audio samples of silence", static_cast<int64_t>(action.delta));
      }
      break;
  }
  return TAudioSyncStep::kConvert;
}

}  // namespace engine

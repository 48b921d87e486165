// The audio output path's resampler and sample-format converter: built for
// the input format of the chunk at hand, rebuilt when that format changes,
// and applied to a chunk.

#include "engine/audio/resampler_contexts.h"
#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "platform/format.h"

namespace engine {

using media::ff::avutil;
using media::ff::swresample;

namespace {

// Encodes a converter's (output, input) pair of sample formats.
int32_t ReformatPair(int AOutFormat, int AInFormat) { return AOutFormat + 5 * AInFormat; }

const char* SampleFormatName(int AFormat) {
  return avutil.av_get_sample_fmt_name(static_cast<AVSampleFormat>(AFormat));
}

// Whether the channel layout of the chunk differs from the one the stream's
// current resampler or converter was built for (only such a context knows
// the layout; without one the layout does not matter).
bool LayoutChanged(TAVOutputStream& AOst, const AVChannelLayout& ALayout) {
  SwrContext* current = AOst.audio_resample ? AOst.resample.get() : AOst.reformat_ctx.get();
  return current != nullptr && InputLayoutDiffers(*current, ALayout);
}

}  // namespace

void TCustomFFmpeg::UpdateAudioConverters(TAVOutputStream& AOst, const TAVInputStream& AIst, const AVFrame& ADecoded) {
  const AVCodecContext& enc = *AOst.EncoderContext();
  const int channels = ADecoded.ch_layout.nb_channels;
  // Other channel counts or rates, and drift compensation, need the resampler.
  if (enc.ch_layout.nb_channels != channels || enc.sample_rate != ADecoded.sample_rate || Faudio_sync_method > 1) {
    AOst.audio_resample = 1;
  }
  const bool formatChanged = ADecoded.format != AOst.resample_sample_fmt || channels != AOst.resample_channels ||
                             ADecoded.sample_rate != AOst.resample_sample_rate;
  // Another layout of as many channels needs new contexts too, but says
  // nothing the line below would show.
  const bool changed = formatChanged || LayoutChanged(AOst, ADecoded.ch_layout);
  if ((AOst.audio_resample && !AOst.resample) || changed) {
    if (formatChanged) {
      Log(media::llInfo, "Input stream #%d.%d frame changed from rate:%d fmt:%s ch:%d to rate:%d fmt:%s ch:%d",
          AIst.file_index, AIst.st->index, AOst.resample_sample_rate, SampleFormatName(AOst.resample_sample_fmt),
          AOst.resample_channels, ADecoded.sample_rate, SampleFormatName(ADecoded.format), channels);
    }
    if (changed) {
      AOst.resample_sample_fmt = ADecoded.format;
      AOst.resample_channels = channels;
      AOst.resample_sample_rate = ADecoded.sample_rate;
      AOst.resample.reset();
      // The converter is built for a channel layout too.
      AOst.reformat_ctx.reset();
      AOst.reformat_pair = ReformatPair(AV_SAMPLE_FMT_NONE, AV_SAMPLE_FMT_NONE);
    }
    if (Faudio_sync_method <= 1 && AOst.resample_sample_fmt == enc.sample_fmt &&
        AOst.resample_channels == enc.ch_layout.nb_channels && AOst.resample_sample_rate == enc.sample_rate) {
      AOst.resample.reset();
      AOst.audio_resample = 0;
    } else {
      // The resampler converts between any two sample formats directly, so
      // there is no 16-bit intermediate format to warn about.
      const TAudioFormat in{static_cast<AVSampleFormat>(ADecoded.format), &ADecoded.ch_layout, ADecoded.sample_rate};
      const TAudioFormat out{enc.sample_fmt, &enc.ch_layout, enc.sample_rate};
      AOst.resample = MakeAudioResampler(in, out, Faudio_sync_method > 1);
      if (!AOst.resample) {
        throw FFmpegException(platform::Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", channels,
                                               ADecoded.sample_rate, enc.ch_layout.nb_channels, enc.sample_rate));
      }
      AOst.audio_resample = 1;
    }
  }
  if (AOst.audio_resample || ADecoded.format == enc.sample_fmt) return;
  const int32_t pair = ReformatPair(enc.sample_fmt, ADecoded.format);
  if (pair == AOst.reformat_pair && AOst.reformat_ctx) return;
  AOst.reformat_ctx = MakeSampleConverter(static_cast<AVSampleFormat>(ADecoded.format), enc.sample_fmt,
                                          ADecoded.ch_layout, ADecoded.sample_rate);
  if (!AOst.reformat_ctx) {
    throw FFmpegException(platform::Format("Cannot convert %s sample format to %s sample format",
                                           SampleFormatName(ADecoded.format), SampleFormatName(enc.sample_fmt)));
  }
  AOst.reformat_pair = pair;
}

TSamplePlanes* TCustomFFmpeg::ConvertAudio(TAVOutputStream& AOst, TSamplePlanes& AInput, TSamplePlanes& AOutput,
                                           int& ACount) {
  const AVCodecContext& enc = *AOst.EncoderContext();
  SwrContext* context = AOst.audio_resample ? AOst.resample.get() : AOst.reformat_ctx.get();
  if (!AOst.audio_resample && AInput.Format() == enc.sample_fmt) return &AInput;
  const int channels = enc.ch_layout.nb_channels;
  const int capacity =
      static_cast<int>(Fallocated_audio_buf_size / (avutil.av_get_bytes_per_sample(enc.sample_fmt) * channels));
  AOutput.Refer(Faudio_buf.get(), enc.sample_fmt, channels, capacity);
  const int converted = swresample.swr_convert(context, AOutput.Data(), capacity, AInput.ConstData(), ACount);
  if (converted >= 0) {
    ACount = converted;
    return &AOutput;
  }
  if (AOst.audio_resample) {
    throw FFmpegException(platform::Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                                           AInput.Channels(), AOst.resample_sample_rate, channels, enc.sample_rate));
  }
  if (Fexit_on_error) throw FFmpegException("av_audio_convert() failed");
  Log(media::llError, "av_audio_convert() failed");
  return nullptr;
}

}  // namespace engine

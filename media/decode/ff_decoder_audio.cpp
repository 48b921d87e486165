// Decoding sound into interleaved samples of the desired shape.

#include "media/decode/ff_decoder.h"

#include <algorithm>
#include <cstring>

#include "media/ffmpeg/error_text.h"
#include "platform/format.h"

bool TFFDecoder::MakeResampler(const AVFrame& AFrame) {
  // When the frame's channel layout is invalid or has no channel order, the default layout for its
  // channel count is used instead.
  AVChannelLayout input{};
  if (media::ff::avutil.av_channel_layout_check(&AFrame.ch_layout) &&
      AFrame.ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
    media::ff::avutil.av_channel_layout_copy(&input, &AFrame.ch_layout);
  } else {
    media::ff::avutil.av_channel_layout_default(&input, AFrame.ch_layout.nb_channels);
  }
  AVChannelLayout output{};
  media::ff::avutil.av_channel_layout_default(&output, FDesireAudioChannels);
  SwrContext* context = nullptr;
  int result = media::ff::swresample.swr_alloc_set_opts2(
      &context, &output, FDesireAudioSampleFormat, FDesireAudioSampleRate, &input,
      static_cast<AVSampleFormat>(AFrame.format), AFrame.sample_rate, 0, nullptr);
  // FResampler owns the context even when the set-up fails, so the failure path below frees it.
  FResampler.reset(context);
  if (result >= 0) result = media::ff::swresample.swr_init(context);
  media::ff::avutil.av_channel_layout_uninit(&input);
  media::ff::avutil.av_channel_layout_uninit(&output);
  if (result < 0) {
    FResampler.reset();
    LogMessage(AV_LOG_ERROR, media::ErrorText(platform::Format("%s: audio conversion", GetFileName()), result));
    return false;
  }
  // The input shape is stored so that ConvertAudio makes a new resampler only when the frame's
  // shape or the desired output changes.
  FResamplerChannels = AFrame.ch_layout.nb_channels;
  FResamplerFormat = AFrame.format;
  FResamplerRate = AFrame.sample_rate;
  FWaveInfo.Channels = FDesireAudioChannels;
  FWaveInfo.SampleRate = FDesireAudioSampleRate;
  FWaveInfo.SampleFormat = FDesireAudioSampleFormat;
  // For example, S16 gives 2 bytes per sample, so one stereo sample frame takes 4 bytes in the
  // wave buffer.
  FWaveInfo.BytesPerSample = media::ff::avutil.av_get_bytes_per_sample(FDesireAudioSampleFormat);
  return true;
}

// Appends the sound of AFrame, converted, to the wave buffer; a null frame
// drains the resampler.
bool TFFDecoder::ConvertAudio(const AVFrame* AFrame) {
  // A new resampler is made when there is none, when the frame's channels, format or rate differ,
  // or when the desired channels or rate changed since the last one was made (as recorded in
  // FWaveInfo).
  if (AFrame && (!FResampler || AFrame->ch_layout.nb_channels != FResamplerChannels ||
                 AFrame->format != FResamplerFormat || AFrame->sample_rate != FResamplerRate ||
                 FWaveInfo.Channels != FDesireAudioChannels || FWaveInfo.SampleRate != FDesireAudioSampleRate)) {
    if (!MakeResampler(*AFrame)) return false;
  }
  // Draining before any resampler was made adds nothing and counts as success.
  if (!FResampler) return true;
  const int inputSamples = AFrame ? AFrame->nb_samples : 0;
  // swr_get_out_samples gives an upper bound on the output for these input samples plus the ones
  // the resampler still holds. The buffer grows by that bound and is then cut back to what was
  // actually converted.
  const int room = media::ff::swresample.swr_get_out_samples(FResampler.get(), inputSamples);
  if (room <= 0) return true;
  const int frameBytes = FWaveInfo.Channels * FWaveInfo.BytesPerSample;
  const size_t used = FWaveBuffer.size();
  FWaveBuffer.resize(used + static_cast<size_t>(room) * frameBytes);
  uint8_t* out = FWaveBuffer.data() + used;
  const int converted = media::ff::swresample.swr_convert(
      FResampler.get(), &out, room, AFrame ? const_cast<const uint8_t**>(AFrame->extended_data) : nullptr,
      inputSamples);
  // On a conversion error nothing is added, because the buffer returns to its old size.
  FWaveBuffer.resize(used + static_cast<size_t>(std::max(converted, 0)) * frameBytes);
  if (converted < 0) LogMessage(AV_LOG_ERROR, media::ErrorText(GetFileName(), converted));
  return converted >= 0;
}

int TFFDecoder::DecodeAudio(int AStreamIndex) {
  media::TStreamDecoder* decoder = AudioDecoder(AStreamIndex);
  if (!decoder) return -1;
  FWaveInfo.StreamIndex = decoder->StreamIndex();
  const size_t before = FWaveBuffer.size();
  media::ff::avutil.av_frame_unref(FAudioFrame.get());
  // ReceiveFrame pulls packets through ReadPacket, so video packets read in the meantime are
  // queued for the video decoder while it is open.
  const int result = decoder->ReceiveFrame(
      FAudioFrame.get(), [this](int AIndex, AVPacket* APacket) { return ReadPacket(AIndex, APacket); });
  // At the end of the stream the resampler is drained only once. The drain's bytes may be returned
  // together with FAudioEOF, and any later call returns 0.
  if (result == AVERROR_EOF) {
    FAudioEOF = true;
    if (FResamplerFlushed) return 0;
    FResamplerFlushed = true;
    if (!ConvertAudio(nullptr)) return -1;
    return static_cast<int>(FWaveBuffer.size() - before);
  }
  if (result < 0) {
    LogMessage(AV_LOG_ERROR, media::ErrorText(GetFileName(), result));
    return -1;
  }
  FPosition = PositionOf(FAudioFrame->best_effort_timestamp, decoder->TimeBase());
  if (!ConvertAudio(FAudioFrame.get())) return -1;
  return static_cast<int>(FWaveBuffer.size() - before);
}

int TFFDecoder::ReadAudio(uint8_t* ABuffer, int ACount, int AStreamIndex) {
  // A count of zero returns 0 without decoding anything.
  if (!ABuffer || ACount < 0) return -1;
  int copied = 0;
  while (copied < ACount) {
    // Once the buffer has been read completely, it is cleared before the next decode, so it does
    // not grow from one call to the next.
    if (FWaveRead == FWaveBuffer.size()) {
      FWaveBuffer.clear();
      FWaveRead = 0;
      const int decoded = DecodeAudio(AStreamIndex);
      // If some bytes were already copied, those are returned instead of -1.
      if (decoded < 0) return copied > 0 ? copied : -1;
      // Zero bytes without the end of the stream means the resampler kept this frame's samples, so
      // decoding goes on.
      if (decoded == 0 && FAudioEOF) break;
      continue;
    }
    const size_t count = std::min(FWaveBuffer.size() - FWaveRead, static_cast<size_t>(ACount - copied));
    std::memcpy(ABuffer + copied, FWaveBuffer.data() + FWaveRead, count);
    FWaveRead += count;
    copied += static_cast<int>(count);
  }
  return copied;
}

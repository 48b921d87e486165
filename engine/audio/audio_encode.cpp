// Encoding of the audio output path: samples in the encoder's format go to
// the encoder in whole frames through the stream's FIFO, or in one piece for
// encoders without a frame size; every packet is written through WriteFrame.
// Also the end of an audio stream: the last samples and the encoder's
// delayed packets.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"

namespace engine {

using media::ff::avcodec;
using media::ff::avutil;
using media::ff::swresample;

namespace {

// The encoder's time stamp of the sample at output position APosition.
int64_t AudioFramePts(const AVCodecContext& AEnc, int64_t APosition) {
  return avutil.av_rescale_q(APosition, AVRational{1, AEnc.sample_rate}, AEnc.time_base);
}

// Encoders that accept a last frame shorter than their frame size.
bool TakesShortLastFrame(const AVCodecContext& AEnc) {
  return AEnc.codec != nullptr &&
         (AEnc.codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
}

}  // namespace

void TCustomFFmpeg::EncodeAudioSamples(AVFormatContext* AContext, TAVOutputStream& AOst, TSamplePlanes& ASamples,
                                       int ACount, int64_t AAudioOutSize) {
  const AVCodecContext& enc = *AOst.EncoderContext();
  const int channels = enc.ch_layout.nb_channels;
  if (enc.frame_size > 1) {
    AVAudioFifo& fifo = AudioFifo(AOst);
    const int queued = avutil.av_audio_fifo_size(&fifo);
    if (avutil.av_audio_fifo_space(&fifo) < ACount && avutil.av_audio_fifo_realloc(&fifo, queued + ACount) < 0) {
      throw FFmpegException("av_fifo_realloc2() failed");
    }
    if (avutil.av_audio_fifo_write(&fifo, ASamples.VoidData(), ACount) < ACount) {
      throw FFmpegException("av_fifo_realloc2() failed");
    }
    while (avutil.av_audio_fifo_size(&fifo) >= enc.frame_size) {
      AVFrame& frame = AudioEncoderFrame(enc, enc.frame_size);
      avutil.av_audio_fifo_read(&fifo, reinterpret_cast<void**>(frame.extended_data), enc.frame_size);
      frame.pts = AudioFramePts(enc, AOst.sync_opts);
      EncodeAudioFrame(AContext, AOst, &frame);
      AOst.sync_opts += enc.frame_size;
    }
    return;
  }
  // No frame size (PCM and the like): the whole chunk is one frame.
  const int64_t position = AOst.sync_opts;
  AOst.sync_opts += ACount;
  int64_t coded_size = static_cast<int64_t>(ACount) * channels;
  const int coded_bps = avcodec.av_get_bits_per_sample(enc.codec_id);
  if (coded_bps != 0) coded_size = coded_size * coded_bps / 8;
  if (coded_size > AAudioOutSize) throw FFmpegException("Internal error, buffer size too small");
  if (ACount == 0) return;
  AVFrame& frame = AudioEncoderFrame(enc, ACount);
  avutil.av_samples_copy(frame.extended_data, ASamples.Data(), 0, 0, ACount, channels, enc.sample_fmt);
  frame.pts = AudioFramePts(enc, position);
  EncodeAudioFrame(AContext, AOst, &frame);
}

void TCustomFFmpeg::EncodeAudioFrame(AVFormatContext* AContext, TAVOutputStream& AOst, AVFrame* AFrame) {
  AVCodecContext* enc = AOst.EncoderContext();
  const int sent = avcodec.avcodec_send_frame(enc, AFrame);
  // An encoder that was drained before reports the end again: nothing to do.
  if (sent == AVERROR_EOF && AFrame == nullptr) return;
  if (sent < 0) throw FFmpegException("Audio encoding failed");
  if (!Faudio_pkt) Faudio_pkt = media::MakePacket();
  if (!Faudio_pkt) throw FFmpegException("Out of memory in do_audio_out");
  AVPacket* packet = Faudio_pkt.get();
  for (;;) {
    const int received = avcodec.avcodec_receive_packet(enc, packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    if (received < 0) throw FFmpegException("Audio encoding failed");
    Faudio_size += packet->size;
    packet->stream_index = AOst.index;
    avcodec.av_packet_rescale_ts(packet, enc->time_base, AOst.st->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    WriteFrame(AContext, packet, enc, AOst.bitstream_filters);
    avcodec.av_packet_unref(packet);
  }
}

AVFrame& TCustomFFmpeg::AudioEncoderFrame(const AVCodecContext& AEnc, int ACount) {
  AVFrame* frame = Faudio_frame.get();
  const bool fits = frame != nullptr && frame->format == AEnc.sample_fmt && frame->sample_rate == AEnc.sample_rate &&
                    avutil.av_channel_layout_compare(&frame->ch_layout, &AEnc.ch_layout) == 0 &&
                    Faudio_frame_capacity >= ACount && avutil.av_frame_is_writable(frame) != 0;
  if (!fits) {
    // A new frame when the old one is still referenced by the encoder, too
    // small or of another format.
    media::FramePtr fresh = media::MakeFrame();
    if (!fresh) throw FFmpegException("Out of memory in do_audio_out");
    fresh->format = AEnc.sample_fmt;
    fresh->sample_rate = AEnc.sample_rate;
    fresh->nb_samples = std::max(ACount, 1);
    if (avutil.av_channel_layout_copy(&fresh->ch_layout, &AEnc.ch_layout) < 0 ||
        avutil.av_frame_get_buffer(fresh.get(), 0) < 0) {
      throw FFmpegException("Out of memory in do_audio_out");
    }
    Faudio_frame_capacity = fresh->nb_samples;
    Faudio_frame = std::move(fresh);
    frame = Faudio_frame.get();
  }
  frame->nb_samples = ACount;
  frame->pts = AV_NOPTS_VALUE;
  return *frame;
}

AVAudioFifo& TCustomFFmpeg::AudioFifo(TAVOutputStream& AOst) {
  if (!AOst.fifo) {
    const AVCodecContext& enc = *AOst.EncoderContext();
    AOst.fifo.reset(
        avutil.av_audio_fifo_alloc(enc.sample_fmt, enc.ch_layout.nb_channels, std::max(enc.frame_size, 1) * 2));
    if (!AOst.fifo) throw FFmpegException("av_fifo_alloc fail");
  }
  return *AOst.fifo;
}

void TCustomFFmpeg::FlushAudioOutput(AVFormatContext* AContext, TAVOutputStream& AOst) {
  const AVCodecContext& enc = *AOst.EncoderContext();
  const int channels = enc.ch_layout.nb_channels;
  // What the resampler still holds (the tail of its filter).
  if (AOst.audio_resample && AOst.resample && Faudio_buf) {
    const int capacity =
        static_cast<int>(Fallocated_audio_buf_size / (avutil.av_get_bytes_per_sample(enc.sample_fmt) * channels));
    TSamplePlanes tail;
    tail.Refer(Faudio_buf.get(), enc.sample_fmt, channels, capacity);
    int count = 0;
    while ((count = swresample.swr_convert(AOst.resample.get(), tail.Data(), capacity, nullptr, 0)) > 0) {
      EncodeAudioSamples(AContext, AOst, tail, count, std::numeric_limits<int64_t>::max());
    }
  }
  // Encoders without a frame size have taken every sample as it came and
  // keep nothing back.
  if (enc.frame_size <= 1) return;
  // The rest of the FIFO: a short frame, or a whole one ending in silence.
  const int left = AOst.fifo ? avutil.av_audio_fifo_size(AOst.fifo.get()) : 0;
  if (left > 0) {
    const int samples = TakesShortLastFrame(enc) ? left : enc.frame_size;
    AVFrame& frame = AudioEncoderFrame(enc, samples);
    avutil.av_audio_fifo_read(AOst.fifo.get(), reinterpret_cast<void**>(frame.extended_data), left);
    if (samples > left) {
      avutil.av_samples_set_silence(frame.extended_data, left, samples - left, channels, enc.sample_fmt);
    }
    frame.pts = AudioFramePts(enc, AOst.sync_opts);
    EncodeAudioFrame(AContext, AOst, &frame);
    AOst.sync_opts += samples;
  }
  EncodeAudioFrame(AContext, AOst, nullptr);
}

}  // namespace engine

#pragma once

// Shared by the audio output tests: tones in any sample format, an output
// file with one encoded audio stream prepared the way the transcode set-up
// prepares it, and decoding such a file back into samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/records.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/engine/engine_test_support.h"

namespace engine::testing {

// Sample i of channel AChannel of AFrame as a value in -1..1.
inline double SampleAt(const AVFrame& AFrame, int AChannel, int AIndex) {
  const auto format = static_cast<AVSampleFormat>(AFrame.format);
  const bool planar = media::ff::avutil.av_sample_fmt_is_planar(format) != 0;
  const int channels = AFrame.ch_layout.nb_channels;
  const uint8_t* plane = AFrame.extended_data[planar ? AChannel : 0];
  const int at = planar ? AIndex : AIndex * channels + AChannel;
  switch (media::ff::avutil.av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      return (plane[at] - 128) / 128.0;
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const int16_t*>(plane)[at] / 32768.0;
    case AV_SAMPLE_FMT_S32:
      return reinterpret_cast<const int32_t*>(plane)[at] / 2147483648.0;
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float*>(plane)[at];
    case AV_SAMPLE_FMT_DBL:
      return reinterpret_cast<const double*>(plane)[at];
    default:
      ADD_FAILURE() << "sample format " << AFrame.format;
      return 0;
  }
}

inline void PutSample(AVFrame& AFrame, int AChannel, int AIndex, double AValue) {
  const auto format = static_cast<AVSampleFormat>(AFrame.format);
  const bool planar = media::ff::avutil.av_sample_fmt_is_planar(format) != 0;
  uint8_t* plane = AFrame.extended_data[planar ? AChannel : 0];
  const int at = planar ? AIndex : AIndex * AFrame.ch_layout.nb_channels + AChannel;
  switch (media::ff::avutil.av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      plane[at] = static_cast<uint8_t>(std::lround(128 + AValue * 127));
      break;
    case AV_SAMPLE_FMT_S16:
      reinterpret_cast<int16_t*>(plane)[at] = static_cast<int16_t>(std::lround(AValue * 32767));
      break;
    case AV_SAMPLE_FMT_S32:
      reinterpret_cast<int32_t*>(plane)[at] = static_cast<int32_t>(std::lround(AValue * 2147483647.0));
      break;
    case AV_SAMPLE_FMT_FLT:
      reinterpret_cast<float*>(plane)[at] = static_cast<float>(AValue);
      break;
    case AV_SAMPLE_FMT_DBL:
      reinterpret_cast<double*>(plane)[at] = AValue;
      break;
    default:
      ADD_FAILURE() << "sample format " << AFrame.format;
  }
}

// A decoded-looking frame: ACount samples from position AFirst of a 440 Hz
// tone of amplitude AAmplitudes[c] on channel c (channels beyond the list
// are silent), with the default layout of AChannels.
inline media::FramePtr MakeToneFrame(AVSampleFormat AFormat, int AChannels, int ARate, int ACount, int64_t AFirst,
                                     const std::vector<double>& AAmplitudes = {0.5}) {
  media::FramePtr frame = media::MakeFrame();
  frame->format = AFormat;
  frame->sample_rate = ARate;
  frame->nb_samples = ACount;
  media::ff::avutil.av_channel_layout_default(&frame->ch_layout, AChannels);
  EXPECT_GE(media::ff::avutil.av_frame_get_buffer(frame.get(), 0), 0);
  for (int c = 0; c < AChannels; ++c) {
    const double amplitude = c < static_cast<int>(AAmplitudes.size()) ? AAmplitudes[c] : 0.0;
    for (int i = 0; i < ACount; ++i) {
      const double t = static_cast<double>(AFirst + i) / ARate;
      PutSample(*frame, c, i, amplitude * std::sin(2 * std::numbers::pi * 440 * t));
    }
  }
  return frame;
}

// What the input side of a run holds for an audio stream.
struct TAudioInput {
  TAudioInput() {
    context.reset(media::ff::avformat.avformat_alloc_context());
    stream.st = media::ff::avformat.avformat_new_stream(context.get(), nullptr);
    stream.is_start = 1;
  }
  media::OutputFormatContextPtr context;  // only holds the stream
  TAVInputStream stream;
};

struct TAudioEncoding {
  std::string muxer;    // short name, e.g. "matroska"
  std::string encoder;  // e.g. "aac", "mp2", "pcm_s16le"
  AVSampleFormat format;
  int rate;
  int channels;
};

// An output file with one encoded audio stream whose record is prepared as
// the set-up prepares it for an input of format AInput (the FIFO in the
// encoder's format; the resampler needed when the rates differ or
// compensation is asked for).
class TAudioOutput {
 public:
  TAudioOutput(const std::string& APath, const TAudioEncoding& AEncoding, TAVInputStream& AInput,
               AVSampleFormat AInputFormat, int AInputRate, int AInputChannels, int ASyncMethod) {
    using media::ff::avcodec;
    using media::ff::avformat;
    AVFormatContext* raw = nullptr;
    avformat.avformat_alloc_output_context2(&raw, nullptr, AEncoding.muxer.c_str(), APath.c_str());
    context.reset(raw);
    if (!context) {
      ADD_FAILURE() << "no muxer " << AEncoding.muxer;
      return;
    }
    const AVCodec* codec = avcodec.avcodec_find_encoder_by_name(AEncoding.encoder.c_str());
    ost.enc_ctx.reset(avcodec.avcodec_alloc_context3(codec));
    AVCodecContext& enc = *ost.enc_ctx;
    enc.sample_fmt = AEncoding.format;
    enc.sample_rate = AEncoding.rate;
    media::ff::avutil.av_channel_layout_default(&enc.ch_layout, AEncoding.channels);
    enc.time_base = AVRational{1, AEncoding.rate};
    enc.bit_rate = 128000;
    if (context->oformat->flags & AVFMT_GLOBALHEADER) enc.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec.avcodec_open2(&enc, codec, nullptr) < 0) {
      ADD_FAILURE() << "cannot open " << AEncoding.encoder;
      return;
    }
    ost.st = avformat.avformat_new_stream(context.get(), nullptr);
    avcodec.avcodec_parameters_from_context(ost.st->codecpar, &enc);
    ost.st->time_base = enc.time_base;
    ost.encoding_needed = 1;
    ost.sync_ist = &AInput;
    ost.reformat_pair = -6;
    ost.fifo.reset(media::ff::avutil.av_audio_fifo_alloc(enc.sample_fmt, AEncoding.channels, 1024));
    ost.audio_resample = AEncoding.rate != AInputRate || ASyncMethod > 1;
    ost.resample_sample_fmt = AInputFormat;
    ost.resample_sample_rate = AInputRate;
    ost.resample_channels = AInputChannels;
    if (avformat.avio_open2(&context->pb, APath.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr) < 0 ||
        avformat.avformat_write_header(context.get(), nullptr) < 0) {
      ADD_FAILURE() << "cannot start " << APath;
    }
  }

  // Writes the trailer and closes the file.
  void Close() {
    EXPECT_EQ(media::ff::avformat.av_write_trailer(context.get()), 0);
    context.reset();
  }

  int FifoSamples() const { return media::ff::avutil.av_audio_fifo_size(ost.fifo.get()); }

  media::OutputFormatContextPtr context;
  TAVOutputStream ost;
};

// The first audio stream of a file, decoded.
struct TDecodedAudio {
  int rate = 0;
  int channels = 0;
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  std::vector<std::vector<double>> samples;  // by channel

  int64_t Count() const { return samples.empty() ? 0 : static_cast<int64_t>(samples[0].size()); }
  double Seconds() const { return rate ? static_cast<double>(Count()) / rate : 0; }
  // Root mean square of channel AChannel over [AFrom, ATo).
  double Rms(int AChannel, int64_t AFrom, int64_t ATo) const {
    double sum = 0;
    for (int64_t i = AFrom; i < ATo; ++i) sum += samples[AChannel][i] * samples[AChannel][i];
    return ATo > AFrom ? std::sqrt(sum / static_cast<double>(ATo - AFrom)) : 0;
  }
  double Peak(int AChannel, int64_t AFrom, int64_t ATo) const {
    double peak = 0;
    for (int64_t i = AFrom; i < ATo; ++i) peak = std::max(peak, std::fabs(samples[AChannel][i]));
    return peak;
  }
};

inline TDecodedAudio DecodeAudioFile(const std::string& APath) {
  using media::ff::avcodec;
  TDecodedAudio result;
  media::InputFormatContextPtr input = OpenMediaFile(APath);
  if (!input) {
    ADD_FAILURE() << "cannot open " << APath;
    return result;
  }
  const AVStream* stream = input->streams[0];
  const AVCodec* codec = avcodec.avcodec_find_decoder(stream->codecpar->codec_id);
  media::CodecContextPtr dec(avcodec.avcodec_alloc_context3(codec));
  avcodec.avcodec_parameters_to_context(dec.get(), stream->codecpar);
  dec->pkt_timebase = stream->time_base;
  if (avcodec.avcodec_open2(dec.get(), codec, nullptr) < 0) {
    ADD_FAILURE() << "cannot decode " << APath;
    return result;
  }
  result.channels = dec->ch_layout.nb_channels;
  result.samples.resize(static_cast<size_t>(result.channels));
  media::PacketPtr packet = media::MakePacket();
  media::FramePtr frame = media::MakeFrame();
  auto receive = [&] {
    while (avcodec.avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
      result.rate = frame->sample_rate;
      result.format = static_cast<AVSampleFormat>(frame->format);
      for (int c = 0; c < result.channels; ++c) {
        for (int i = 0; i < frame->nb_samples; ++i) result.samples[c].push_back(SampleAt(*frame, c, i));
      }
    }
  };
  while (media::ff::avformat.av_read_frame(input.get(), packet.get()) >= 0) {
    avcodec.avcodec_send_packet(dec.get(), packet.get());
    avcodec.av_packet_unref(packet.get());
    receive();
  }
  avcodec.avcodec_send_packet(dec.get(), nullptr);
  receive();
  return result;
}

}  // namespace engine::testing

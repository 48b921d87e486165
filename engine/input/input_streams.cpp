#include "engine/input/input_streams.h"

#include <new>

#include "engine/ffmpeg_exception.h"
#include "media/log/ff_logger.h"

namespace engine {

namespace {

using media::ff::avcodec;

// The decoder named for the kind, else the one for the stream's codec.
const AVCodec* DecoderOf(const std::string& AForcedName, const AVStream& AStream) {
  const AVCodec* decoder = nullptr;
  if (!AForcedName.empty()) decoder = avcodec.avcodec_find_decoder_by_name(AForcedName.c_str());
  return decoder ? decoder : avcodec.avcodec_find_decoder(AStream.codecpar->codec_id);
}

// A decoder context for the stream, made with its decoder (so that the
// decoder's private options exist), filled from the stream's parameters.
// Packets come in the stream's time base. A video stream's frame rate is the
// stream's average rate and its codec time base the inverse of that rate;
// audio counts in samples.
media::CodecContextPtr NewDecoderContext(const AVStream& AStream, const AVCodec* ADecoder, int AThreadCount) {
  media::CodecContextPtr context(avcodec.avcodec_alloc_context3(ADecoder));
  if (!context || avcodec.avcodec_parameters_to_context(context.get(), AStream.codecpar) < 0) throw std::bad_alloc();
  context->pkt_timebase = AStream.time_base;
  context->time_base = AStream.time_base;
  if (context->codec_type == AVMEDIA_TYPE_VIDEO && AStream.avg_frame_rate.num > 0 && AStream.avg_frame_rate.den > 0) {
    context->framerate = AStream.avg_frame_rate;
    context->time_base = av_inv_q(AStream.avg_frame_rate);
  }
  if (context->codec_type == AVMEDIA_TYPE_AUDIO && context->sample_rate > 0) {
    context->time_base = AVRational{1, context->sample_rate};
  }
  context->thread_count = AThreadCount;
  return context;
}

void Log(const void* ASender, media::TLogLevel ALevel, std::string_view AFormat, const auto&... AArgs) {
  media::FFLoggerInstance().Log(ASender, ALevel, AFormat, AArgs...);
}

// Logs when the codec's time base does not match the stream's real frame rate.
void CheckFrameRate(const AVCodecContext& AContext, const AVStream& AStream, int AIndex, const void* ALogSender) {
  const AVRational tb = AContext.time_base;
  const AVRational rate = AStream.r_frame_rate;
  if (tb.den == rate.num * AContext.ticks_per_frame && tb.num == rate.den) return;
  Log(ALogSender, media::llInfo,
      "Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> %2.2f (%d/%d)", AIndex,
      static_cast<double>(static_cast<float>(tb.den) / static_cast<float>(tb.num)), tb.den, tb.num,
      static_cast<double>(static_cast<float>(rate.num) / static_cast<float>(rate.den)), rate.num, rate.den);
}

void SetUpVideo(TAVInputStream& AStream, const AVCodec* ADecoder, int AIndex, const TEngineOptions& AOptions,
                media::TFFOptions& AGeneric, const void* ALogSender) {
  AVCodecContext& dec = *AStream.dec_ctx;
  AVStream& st = *AStream.st;
  media::set_context_opts(AGeneric, &dec, AGeneric.avcodec_opts[AVMEDIA_TYPE_VIDEO].get(),
                          AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM, ADecoder);
  // Decoding at reduced resolution gives smaller pictures (the library
  // always emulates the picture edges itself).
  if (dec.lowres > 0) {
    dec.width >>= dec.lowres;
    dec.height >>= dec.lowres;
  }
  // Re-using the input's motion vectors needs the decoder to export them.
  if (AOptions.Fme_threshold != 0) dec.export_side_data |= AV_CODEC_EXPORT_DATA_MVS;
  if (AOptions.Fverbose >= 0) CheckFrameRate(dec, st, AIndex, ALogSender);
  if (AOptions.Fvideo_disable) {
    st.discard = AVDISCARD_ALL;
  } else if (AOptions.Fvideo_discard != 0) {
    st.discard = static_cast<AVDiscard>(AOptions.Fvideo_discard);
  }
}

void SetUpAudio(TAVInputStream& AStream, const AVCodec* ADecoder, TEngineOptions& AOptions,
                media::TFFOptions& AGeneric) {
  AVCodecContext& dec = *AStream.dec_ctx;
  media::set_context_opts(AGeneric, &dec, AGeneric.avcodec_opts[AVMEDIA_TYPE_AUDIO].get(),
                          AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM, ADecoder);
  AOptions.Fchannel_layout =
      dec.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<int64_t>(dec.ch_layout.u.mask) : 0;
  AOptions.Faudio_sample_fmt = dec.sample_fmt;
  if (AOptions.Faudio_disable) AStream.st->discard = AVDISCARD_ALL;
}

// Sets the stream up for its media type; returns its decoder slot.
const AVCodec* SetUpStream(TAVInputStream& AStream, int AIndex, TEngineOptions& AOptions,
                           media::TFFOptions& AGeneric, const void* ALogSender) {
  AVStream& st = *AStream.st;
  switch (st.codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
      const AVCodec* decoder = DecoderOf(AOptions.Fvideo_codec_name, st);
      AStream.dec_ctx = NewDecoderContext(st, decoder, AOptions.Fthread_count);
      SetUpVideo(AStream, decoder, AIndex, AOptions, AGeneric, ALogSender);
      return decoder;
    }
    case AVMEDIA_TYPE_AUDIO: {
      const AVCodec* decoder = DecoderOf(AOptions.Faudio_codec_name, st);
      AStream.dec_ctx = NewDecoderContext(st, decoder, AOptions.Fthread_count);
      SetUpAudio(AStream, decoder, AOptions, AGeneric);
      return decoder;
    }
    case AVMEDIA_TYPE_SUBTITLE: {
      const AVCodec* decoder = DecoderOf(AOptions.Fsubtitle_codec_name, st);
      AStream.dec_ctx = NewDecoderContext(st, decoder, AOptions.Fthread_count);
      // The decoder options of the input: the text's encoding (sub_charenc)
      // among them, which a subtitle burned in from this stream is read with too.
      media::set_context_opts(AGeneric, AStream.dec_ctx.get(), AGeneric.avcodec_opts[AVMEDIA_TYPE_SUBTITLE].get(),
                              AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_DECODING_PARAM, decoder);
      if (AOptions.Fsubtitle_disable) st.discard = AVDISCARD_ALL;
      return decoder;
    }
    case AVMEDIA_TYPE_DATA:
    case AVMEDIA_TYPE_ATTACHMENT:
    case AVMEDIA_TYPE_UNKNOWN:
      AStream.dec_ctx = NewDecoderContext(st, nullptr, AOptions.Fthread_count);
      return nullptr;
    default:
      throw FFmpegException("invalid codec_type");
  }
}

}  // namespace

TNewInputStreams SetUpInputStreams(AVFormatContext& AContext, int32_t AFileIndex, TEngineOptions& AOptions,
                                   media::TFFOptions& AGeneric, const void* ALogSender) {
  TNewInputStreams result;
  for (unsigned i = 0; i < AContext.nb_streams; ++i) {
    auto stream = std::make_unique<TAVInputStream>();
    stream->file_index = AFileIndex;
    stream->st = AContext.streams[i];
    stream->discard = 1;
    const AVCodec* decoder = SetUpStream(*stream, static_cast<int>(i), AOptions, AGeneric, ALogSender);
    result.Streams.push_back(std::move(stream));
    result.Codecs.push_back(decoder);
  }
  return result;
}

}  // namespace engine

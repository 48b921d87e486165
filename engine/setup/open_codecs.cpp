// Opening the encoders of the encoded output streams and the decoders of the
// decoded input streams, each listed on the engine's open-codec lists.

#include <cstring>

#include "engine/setup/transcode_setup.h"
#include "media/ffmpeg/codec_lock.h"
#include "media/text/media_text.h"
#include "platform/format.h"

namespace engine {

namespace {

// avcodec_open2 under the codec lock; a lock that cannot be had fails like
// the opening.
int OpenCodec(AVCodecContext& AContext, const AVCodec* ACodec) {
  media::TCodecLock lock;
  if (!lock.Obtained()) return AVERROR(EINVAL);
  return media::ff::avcodec.avcodec_open2(&AContext, ACodec, nullptr);
}

}  // namespace

void TTranscodeSetup::OpenEncoders() {
  // In join mode the later groups share the encoders of the first.
  const int count = e_.FJoinMode ? run_.group_size : run_.nb_ostreams();
  for (int i = 0; i < count; ++i) {
    TAVOutputStream& ost = *run_.ost_table[static_cast<size_t>(i)];
    if (ost.encoding_needed) OpenEncoder(ost);
  }
}

void TTranscodeSetup::OpenEncoder(TAVOutputStream& AOst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  const std::string typeName = media::MediaTypeName(codec.codec_type);
  if (!AOst.enc) {
    FailDumped(platform::Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                                static_cast<int>(codec.codec_id), AOst.file_index, AOst.index, typeName));
  }
  TAVInputStream& ist = *e_.Finput_streams[static_cast<size_t>(AOst.source_index)];
  // A decoder has its subtitle header once it is open: the decoder of a
  // subtitle stream is opened ahead of the others for its encoder.
  if (codec.codec_type == AVMEDIA_TYPE_SUBTITLE && ist.decoding_needed &&
      !media::ff::avcodec.avcodec_is_open(ist.dec_ctx.get())) {
    OpenDecoder(ist, static_cast<size_t>(AOst.source_index));
  }
  const AVCodecContext& dec = *ist.dec_ctx;
  if (dec.subtitle_header) {
    media::ff::avutil.av_freep(&codec.subtitle_header);
    codec.subtitle_header_size = 0;
    codec.subtitle_header =
        static_cast<uint8_t*>(media::ff::avutil.av_malloc(static_cast<size_t>(dec.subtitle_header_size)));
    if (!codec.subtitle_header) FailDumped("av_malloc failed");
    std::memcpy(codec.subtitle_header, dec.subtitle_header, static_cast<size_t>(dec.subtitle_header_size));
    codec.subtitle_header_size = dec.subtitle_header_size;
  }
  if (e_.FJoinMode) {
    AOst.codec_id = codec.codec_id;
    // Opening changes some settings (libx264 resolves its automatic ones);
    // the reopenings between joined inputs start from the settings as made.
    TCustomFFmpeg::SaveJoinEncoderSettings(AOst);
  }
  if (OpenCodec(codec, AOst.enc) < 0) {
    FailDumped(platform::Format(
        "Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect parameters such as bit_rate, "
        "rate, width or height. Please check error log message to find out more detail information.",
        AOst.file_index, AOst.index, typeName));
  }
  e_.FEncoderList.Add(&AOst);
  e_.Fextra_size += codec.extradata_size;
  // The muxer learns the encoder's parameters from the stream.
  media::ff::avcodec.avcodec_parameters_from_context(AOst.st->codecpar, &codec);
  AOst.st->time_base = codec.time_base;
  if (codec.codec_type == AVMEDIA_TYPE_VIDEO) AOst.st->avg_frame_rate = AOst.frame_rate;
}

void TTranscodeSetup::OpenDecoders() {
  for (size_t i = 0; i < e_.Finput_streams.size(); ++i) {
    TAVInputStream& ist = *e_.Finput_streams[i];
    if (ist.decoding_needed && !media::ff::avcodec.avcodec_is_open(ist.dec_ctx.get())) OpenDecoder(ist, i);
  }
}

void TTranscodeSetup::OpenDecoder(TAVInputStream& AIst, size_t AIndex) {
  const AVCodecParameters& par = *AIst.st->codecpar;
  const std::string typeName = media::MediaTypeName(par.codec_type);
  const AVCodec* codec = AIndex < e_.Finput_codecs.size() ? e_.Finput_codecs[AIndex] : nullptr;
  if (!codec) codec = media::ff::avcodec.avcodec_find_decoder(par.codec_id);
  if (!codec) {
    FailDumped(platform::Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
                                static_cast<int>(par.codec_id), AIst.file_index, AIst.st->index, typeName));
  }
  AVCodecContext& dec = *AIst.dec_ctx;
  dec.pkt_timebase = AIst.st->time_base;
  if (OpenCodec(dec, codec) < 0) {
    FailDumped(platform::Format("Error while opening decoder for input stream #%d.%d (%s)", AIst.file_index,
                                AIst.st->index, typeName));
  }
  e_.FDecoderList.Add(&AIst);
}

}  // namespace engine

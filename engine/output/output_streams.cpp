// Creating the streams of an output file: the record of a new stream, the
// steps all kinds share, and the audio, subtitle and data streams (the video
// stream is in output_video_stream.cpp).

#include <memory>
#include <new>
#include <utility>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/setup/find_codec.h"
#include "engine/output/format_choosers.h"
#include "engine/output/output_stream_parts.h"
#include "engine/shared_routines.h"

namespace engine {

namespace {

// The channels of an audio encoder from the requested channel count and the
// input's channel mask (0: none). A mask that disagrees with the count is
// dropped, and a count without a usable mask gets that count's default layout.
void SetEncoderChannels(AVCodecContext& AEnc, int32_t AChannels, int64_t AMask) {
  // The mask is used when it is non-zero and either no count was requested or its set-bit count
  // equals the count. A two-bit mask with a request of 2 is kept, while the same mask with a
  // request of 6 is dropped for the 6-channel default. With no mask and a count of 0, the
  // context's layout is left as it is.
  const uint64_t mask = static_cast<uint64_t>(AMask);
  if (mask != 0 && (AChannels == 0 || __builtin_popcountll(mask) == AChannels)) {
    // The old layout is uninitialised before each replacement, so whatever it holds is released
    // before being overwritten.
    media::ff::avutil.av_channel_layout_uninit(&AEnc.ch_layout);
    media::ff::avutil.av_channel_layout_from_mask(&AEnc.ch_layout, mask);
  } else if (AChannels != 0) {
    media::ff::avutil.av_channel_layout_uninit(&AEnc.ch_layout);
    media::ff::avutil.av_channel_layout_default(&AEnc.ch_layout, AChannels);
  }
}

}  // namespace

void ReplaceEncoderContext(TAVOutputStream& AOst, const AVCodec* ACodec) {
  // The record's context is replaced only after allocation succeeds, so on failure the stream
  // keeps its old context.
  media::CodecContextPtr context(media::ff::avcodec.avcodec_alloc_context3(ACodec));
  if (!context) throw FFmpegException("Could not alloc stream");
  AOst.enc_ctx = std::move(context);
}

void StoreLanguage(AVStream& AStream, std::string& ALanguage) {
  if (ALanguage.empty()) return;
  media::ff::avutil.av_dict_set(&AStream.metadata, "language", ALanguage.c_str(), 0);
  // Clearing the pending language makes it apply to one stream only.
  ALanguage.clear();
}

void SyncStreamParameters(const TAVOutputStream& AOst) {
  media::ff::avcodec.avcodec_parameters_from_context(AOst.st->codecpar, AOst.enc_ctx.get());
}

TAVOutputStream* TCustomFFmpeg::NewOutputStream(AVFormatContext* AContext, int AFileIndex) {
  // The record array is grown to the context's stream count, and the new record takes the last
  // index. This must therefore run right after the library stream is added to AContext.
  std::vector<std::unique_ptr<TAVOutputStream>>& streams = Foutput_streams_for_file.at(static_cast<size_t>(AFileIndex));
  GrowArray(streams, AContext->nb_streams);
  const int index = static_cast<int>(AContext->nb_streams) - 1;
  std::unique_ptr<TAVOutputStream> ost;
  try {
    ost = std::make_unique<TAVOutputStream>();
  } catch (const std::bad_alloc&) {
    throw platform::Exception("Could not alloc output stream");
  }
  // A generic encoder context is allocated up front; audio and subtitle streams replace it through
  // ReplaceEncoderContext, while data streams keep it.
  ost->enc_ctx.reset(media::ff::avcodec.avcodec_alloc_context3(nullptr));
  if (!ost->enc_ctx) throw platform::Exception("Could not alloc output stream");
  ost->file_index = AFileIndex;
  ost->index = index;
  ost->st = AContext->streams[index];
  int64_t swsFlags = FOptions.sws_flags;
  // The scaler flags default to the option set's value, overridden by a sws_flags entry in
  // sws_opts when that set exists.
  if (FOptions.sws_opts) media::ff::avutil.av_opt_get_int(FOptions.sws_opts.get(), "sws_flags", 0, &swsFlags);
  ost->sws_flags = static_cast<int32_t>(swsFlags);
  streams[static_cast<size_t>(index)] = std::move(ost);
  return streams[static_cast<size_t>(index)].get();
}

TAVOutputStream& TCustomFFmpeg::StartOutputStream(AVFormatContext* AContext, int AFileIndex, std::string& ACodecName,
                                                  std::string* ALanguage) {
  const size_t number = AContext->nb_streams;
  // The id is looked up by the stream's future position (the count before adding it); positions
  // past the map get 0.
  const int id = number < Fstreamid_map.size() ? Fstreamid_map[number] : 0;
  AVStream* stream = media::ff::avformat.avformat_new_stream(AContext, nullptr);
  if (!stream) {
    // On failure the pending codec name and language are cleared, so they do not carry over to the
    // next stream.
    ACodecName.clear();
    if (ALanguage) ALanguage->clear();
    throw FFmpegException("Could not alloc stream");
  }
  stream->id = id;
  return *NewOutputStream(AContext, AFileIndex);
}

const AVCodec* TCustomFFmpeg::ChooseEncoder(const AVFormatContext& AContext, AVMediaType AType, std::string& ACodecName,
                                            std::string* ALanguage, AVCodecID& ACodecId) {
  if (ACodecName.empty()) {
    // Without a requested name, the muxer's guess for this media kind gives both the id and the
    // encoder, which is null when no encoder for that id exists.
    ACodecId = media::ff::avformat.av_guess_codec(AContext.oformat, nullptr, AContext.url, nullptr, AType);
    return media::ff::avcodec.avcodec_find_encoder(ACodecId);
  }
  const AVCodecContext* defaults = FOptions.avcodec_opts[AType].get();
  std::string error;
  // A named codec is checked against this kind using the kind's default strictness (0 when no
  // defaults exist). On failure the pending name and language are dropped, and the error is both
  // kept in FLastErrMsg and thrown.
  if (!FindCodec(ACodecName, AType, ACodecId, defaults ? defaults->strict_std_compliance : 0, true, error)) {
    ACodecName.clear();
    if (ALanguage) ALanguage->clear();
    FLastErrMsg = error;
    throw FFmpegException(error);
  }
  return media::ff::avcodec.avcodec_find_encoder_by_name(ACodecName.c_str());
}

void TCustomFFmpeg::CommonStreamSettings(AVFormatContext& AContext, TAVOutputStream& AOst, AVMediaType AType,
                                         uint32_t ATag) {
  AVCodecContext& enc = *AOst.enc_ctx;
  enc.codec_type = AType;
  if (ATag != 0) enc.codec_tag = ATag;
  if (AContext.oformat->flags & AVFMT_GLOBALHEADER) {
    enc.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Also on the kind's defaults, so that a generic "flags" option applied
    // later keeps it.
    if (AVCodecContext* defaults = FOptions.avcodec_opts[AType].get()) defaults->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
}

void TCustomFFmpeg::new_audio_stream(AVFormatContext* AContext, int AFileIndex) {
  TAVOutputStream& ost = StartOutputStream(AContext, AFileIndex, Faudio_codec_name, &Faudio_language);
  AVCodecID codecId = AV_CODEC_ID_NONE;
  const AVCodec* codec = nullptr;
  // In stream copy no encoder is chosen, so the context gets generic defaults and codec stays
  // null.
  if (!Faudio_stream_copy) {
    codec = ChooseEncoder(*AContext, AVMEDIA_TYPE_AUDIO, Faudio_codec_name, &Faudio_language, codecId);
    ost.enc = codec;
  }
  ReplaceEncoderContext(ost, codec);
  ost.bitstream_filters = std::exchange(Faudio_bitstream_filters, {});
  ost.enc_ctx->thread_count = Fthread_count;
  CommonStreamSettings(*AContext, ost, AVMEDIA_TYPE_AUDIO, Faudio_codec_tag);
  if (Faudio_stream_copy) {
    ost.stream_copy = 1;
  } else {
    SetupAudioEncoding(ost, codec, codecId);
  }
  // The pending per-stream options (language, disable, codec name, copy flag) are consumed here,
  // so the next audio stream starts from defaults.
  StoreLanguage(*ost.st, Faudio_language);
  Faudio_disable = false;
  Faudio_codec_name.clear();
  Faudio_stream_copy = 0;
  // This runs last so that the library stream reflects the final encoder context.
  SyncStreamParameters(ost);
}

void TCustomFFmpeg::SetupAudioEncoding(TAVOutputStream& AOst, const AVCodec* ACodec, AVCodecID ACodecId) {
  AVCodecContext& enc = *AOst.enc_ctx;
  enc.codec_id = ACodecId;
  media::set_context_opts(FOptions, &enc, FOptions.avcodec_opts[AVMEDIA_TYPE_AUDIO].get(),
                          AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, ACodec);
  // A qscale above kNoAudioQScale switches to fixed quality, given to the encoder in lambda units
  // scaled by FF_QP2LAMBDA.
  if (Faudio_qscale > kNoAudioQScale) {
    enc.flags |= AV_CODEC_FLAG_QSCALE;
    enc.global_quality = static_cast<int>(FF_QP2LAMBDA * Faudio_qscale);
  }
  SetEncoderChannels(enc, Faudio_channels, Fchannel_layout);
  enc.sample_fmt = Faudio_sample_fmt;
  if (Faudio_sample_rate != 0) enc.sample_rate = Faudio_sample_rate;
  // Only the sample format is matched to the codec here; the requested rate is set as given.
  ChooseSampleFormat(this, enc, ACodec);
}

void TCustomFFmpeg::new_subtitle_stream(AVFormatContext* AContext, int AFileIndex) {
  TAVOutputStream& ost = StartOutputStream(AContext, AFileIndex, Fsubtitle_codec_name, &Fsubtitle_language);
  AVCodecID codecId = AV_CODEC_ID_NONE;
  const AVCodec* codec = nullptr;
  if (!Fsubtitle_stream_copy) {
    codec = ChooseEncoder(*AContext, AVMEDIA_TYPE_SUBTITLE, Fsubtitle_codec_name, &Fsubtitle_language, codecId);
    ost.enc = codec;
  }
  ReplaceEncoderContext(ost, codec);
  ost.bitstream_filters = std::exchange(Fsubtitle_bitstream_filters, {});
  ost.enc_ctx->thread_count = Fthread_count;
  CommonStreamSettings(*AContext, ost, AVMEDIA_TYPE_SUBTITLE, Fsubtitle_codec_tag);
  if (Fsubtitle_stream_copy) {
    ost.stream_copy = 1;
  } else {
    ost.enc_ctx->codec_id = codecId;
    media::set_context_opts(FOptions, ost.enc_ctx.get(), FOptions.avcodec_opts[AVMEDIA_TYPE_SUBTITLE].get(),
                            AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM, codec);
  }
  StoreLanguage(*ost.st, Fsubtitle_language);
  Fsubtitle_disable = false;
  Fsubtitle_codec_name.clear();
  Fsubtitle_stream_copy = 0;
  SyncStreamParameters(ost);
}

void TCustomFFmpeg::new_data_stream(AVFormatContext* AContext, int AFileIndex) {
  TAVOutputStream& ost = StartOutputStream(AContext, AFileIndex, Fdata_codec_name, nullptr);
  // Only stream copy is supported for data. An encoding request is logged and thrown after the
  // library stream and its record have already been created.
  if (!Fdata_stream_copy) {
    const std::string message = "Data stream encoding not supported yet (only streamcopy)";
    Log(media::llError, message);
    throw FFmpegException(message);
  }
  // The record's first context already has the generic defaults.
  CommonStreamSettings(*AContext, ost, AVMEDIA_TYPE_DATA, Fdata_codec_tag);
  ost.stream_copy = 1;
  Fdata_disable = false;
  Fdata_codec_name.clear();
  Fdata_stream_copy = 0;
  SyncStreamParameters(ost);
}

}  // namespace engine

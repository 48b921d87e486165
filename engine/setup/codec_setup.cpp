// The parameters of every output stream, taken over from its source input
// stream: what every stream gets, then stream copy (encoding is in
// encode_setup.cpp).

#include <climits>
#include <cstring>

#include "engine/ffmpeg_exception.h"
#include "engine/setup/transcode_setup.h"

namespace engine {

namespace {

constexpr int32_t kVideoBufferPerPixel = 6;
constexpr int32_t kVideoBufferExtra = 1664;
constexpr double kFineTimeBase = 1.0 / 500;  // container time bases below this are finer than any frame rate

// The time base the input's codec counts frames in: its decoder's when it has
// one, else one frame of the stream's rate for video and one sample for audio
// (the decoders of the libraries no longer report it).
AVRational CodecTimeBase(const TAVInputStream& AIst) {
  const AVCodecContext& icodec = *AIst.dec_ctx;
  if (icodec.time_base.num > 0 && icodec.time_base.den > 0) return icodec.time_base;
  const AVCodecParameters& par = *AIst.st->codecpar;
  if (par.codec_type == AVMEDIA_TYPE_VIDEO && AIst.st->r_frame_rate.num > 0 && AIst.st->r_frame_rate.den > 0) {
    return av_inv_q(AIst.st->r_frame_rate);
  }
  if (par.codec_type == AVMEDIA_TYPE_AUDIO && par.sample_rate > 0) return AVRational{1, par.sample_rate};
  return AVRational{0, 1};
}

// A copied picture is stored as it came in: it keeps the display matrix that
// shows it upright. Raises FFmpegException when there is no memory for it.
void CopyDisplayMatrix(const AVStream& AInput, AVStream& AOutput) {
  size_t size = 0;
  const uint8_t* matrix = media::ff::avformat.av_stream_get_side_data(&AInput, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix) return;
  uint8_t* copy = media::ff::avformat.av_stream_new_side_data(&AOutput, AV_PKT_DATA_DISPLAYMATRIX, size);
  if (!copy) throw FFmpegException("av_stream_new_side_data fail");
  std::memcpy(copy, matrix, size);
}

// The codec tag a copied stream takes from its input, unless it has one of
// its own: when the output format has no tag table, the table gives the
// input's tag to the same codec, or the table has no tag for the codec.
void CopyCodecTag(AVCodecContext& ACodec, const AVCodecContext& AIcodec, const AVOutputFormat& AFormat) {
  if (ACodec.codec_tag) return;
  const AVCodecTag* const* tags = AFormat.codec_tag;
  if (!tags || media::ff::avformat.av_codec_get_id(tags, AIcodec.codec_tag) == ACodec.codec_id ||
      media::ff::avformat.av_codec_get_tag(tags, AIcodec.codec_id) <= 0) {
    ACodec.codec_tag = AIcodec.codec_tag;
  }
}

}  // namespace

void TTranscodeSetup::SetStreamParameters(int AIndex) {
  TAVOutputStream& ost = *run_.ost_table[static_cast<size_t>(AIndex)];
  TAVInputStream& ist = *e_.Finput_streams[static_cast<size_t>(ost.source_index)];
  AVCodecContext& codec = *ost.EncoderContext();
  const AVCodecContext& icodec = *ist.dec_ctx;
  if (e_.Fmetadata_streams_autocopy) {
    // A listed track has the language it was listed with, or none.
    const bool tagged = media::ff::avutil.av_dict_get(ost.st->metadata, "language", nullptr, 0) != nullptr;
    media::ff::avutil.av_dict_copy(&ost.st->metadata, ist.st->metadata, AV_DICT_DONT_OVERWRITE);
    if (ost.track_language_listed && !tagged) media::ff::avutil.av_dict_set(&ost.st->metadata, "language", nullptr, 0);
  }
  ost.st->disposition = ist.st->disposition;
  if (ost.track_disposition >= 0) {
    const int listed = AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED;
    ost.st->disposition = (ost.st->disposition & ~listed) | ost.track_disposition;
  }
  codec.bits_per_raw_sample = icodec.bits_per_raw_sample;
  codec.chroma_sample_location = icodec.chroma_sample_location;
  if (ost.stream_copy) {
    SetStreamCopyParameters(ost, ist);
  } else {
    SetEncodingParameters(ost, ist);
    OpenTwoPassFile(ost, AIndex);
  }
  if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
    const int64_t needed = int64_t{kVideoBufferPerPixel} * codec.width * codec.height + kVideoBufferExtra;
    if (needed > e_.Fbit_buffer_size && needed <= INT_MAX) e_.Fbit_buffer_size = static_cast<int32_t>(needed);
  }
}

void TTranscodeSetup::SetStreamCopyParameters(TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  const AVCodecContext& icodec = *AIst.dec_ctx;
  const AVCodecParameters& ipar = *AIst.st->codecpar;
  if (int64_t{ipar.extradata_size} + AV_INPUT_BUFFER_PADDING_SIZE > INT_MAX) {
    throw FFmpegException("icodec.extradata_size is invalid (too large)");
  }
  codec.codec_id = ipar.codec_id;
  codec.codec_type = ipar.codec_type;
  CopyCodecTag(codec, icodec, *e_.Foutput_files[static_cast<size_t>(AOst.file_index)]->oformat);
  codec.bit_rate = ipar.bit_rate;
  codec.rc_max_rate = icodec.rc_max_rate;
  codec.rc_buffer_size = icodec.rc_buffer_size;
  media::ff::avutil.av_freep(&codec.extradata);
  codec.extradata_size = 0;
  codec.extradata = static_cast<uint8_t*>(
      media::ff::avutil.av_mallocz(static_cast<size_t>(ipar.extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!codec.extradata) throw FFmpegException("av_mallocz fail");
  if (ipar.extradata_size > 0) std::memcpy(codec.extradata, ipar.extradata, static_cast<size_t>(ipar.extradata_size));
  codec.extradata_size = ipar.extradata_size;

  const AVRational itb = CodecTimeBase(AIst);
  const int ticks = icodec.ticks_per_frame > 0 ? icodec.ticks_per_frame : 1;
  const double stb = av_q2d(AIst.st->time_base);
  if (!e_.Fcopy_tb && itb.num > 0 && av_q2d(itb) * ticks > stb && stb < kFineTimeBase) {
    media::ff::avutil.av_reduce(&codec.time_base.num, &codec.time_base.den, int64_t{itb.num} * ticks, itb.den, INT_MAX);
  } else {
    codec.time_base = AIst.st->time_base;
  }

  switch (codec.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      CopyVideoParameters(AOst, AIst);
      break;
    case AVMEDIA_TYPE_AUDIO:
      CopyAudioParameters(AOst, AIst);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      codec.width = icodec.width;
      codec.height = icodec.height;
      break;
    case AVMEDIA_TYPE_DATA:
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }

  // The stream takes the input's parameters with what was decided above; the
  // muxer reads them from there.
  AVCodecParameters& par = *AOst.st->codecpar;
  media::ff::avcodec.avcodec_parameters_copy(&par, &ipar);
  par.codec_tag = codec.codec_tag;
  par.block_align = codec.block_align;
  par.sample_aspect_ratio = codec.sample_aspect_ratio;
  AOst.st->time_base = codec.time_base;
}

void TTranscodeSetup::CheckVideoCopyHooks() const {
  if (e_.FOnInputVideoHook || e_.FOnOutputVideoHook) {
    throw FFmpegException("-vcodec copy and VideoHook are incompatible (frames are not decoded)");
  }
  if (e_.FOnInputFrameHook || e_.FOnOutputFrameHook) {
    throw FFmpegException("-vcodec copy and FrameHook are incompatible (frames are not decoded)");
  }
  if (e_.Fusing_vhook) throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
  if (e_.Fburn_subtitle_input >= 0) {
    throw FFmpegException("-vcodec copy and burned-in subtitles are incompatible (frames are not decoded)");
  }
  if (!e_.PostHooks().Empty()) {
    throw FFmpegException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
  }
}

void TTranscodeSetup::CheckAudioCopyHooks() const {
  if (e_.Faudio_volume != 256) throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
  if (e_.FOnAudioHook) throw FFmpegException("-acodec copy and AudioHook are incompatible (frames are not decoded)");
}

void TTranscodeSetup::CopyVideoParameters(TAVOutputStream& AOst, TAVInputStream& AIst) {
  CheckVideoCopyHooks();
  AVCodecContext& codec = *AOst.EncoderContext();
  const AVCodecContext& icodec = *AIst.dec_ctx;
  codec.pix_fmt = icodec.pix_fmt;
  codec.width = icodec.width;
  codec.height = icodec.height;
  codec.has_b_frames = icodec.has_b_frames;
  if (!codec.sample_aspect_ratio.num) {
    const AVRational sar = AIst.st->sample_aspect_ratio.num ? AIst.st->sample_aspect_ratio
                           : icodec.sample_aspect_ratio.num ? icodec.sample_aspect_ratio
                                                            : AVRational{0, 1};
    codec.sample_aspect_ratio = sar;
    AOst.st->sample_aspect_ratio = sar;
  }
  CopyDisplayMatrix(*AIst.st, *AOst.st);
}

void TTranscodeSetup::CopyAudioParameters(TAVOutputStream& AOst, TAVInputStream& AIst) {
  CheckAudioCopyHooks();
  AVCodecContext& codec = *AOst.EncoderContext();
  const AVCodecContext& icodec = *AIst.dec_ctx;
  media::ff::avutil.av_channel_layout_uninit(&codec.ch_layout);
  media::ff::avutil.av_channel_layout_copy(&codec.ch_layout, &AIst.st->codecpar->ch_layout);
  codec.sample_rate = icodec.sample_rate;
  codec.frame_size = icodec.frame_size;
  codec.audio_service_type = icodec.audio_service_type;
  codec.block_align = icodec.block_align;
  if ((codec.block_align == 1 && codec.codec_id == AV_CODEC_ID_MP3) || codec.codec_id == AV_CODEC_ID_AC3) {
    codec.block_align = 0;
  }
}

}  // namespace engine

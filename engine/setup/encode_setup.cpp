// The parameters of an encoded output stream: sample rate, channels and FIFO
// of audio; pixel format, turn, size, frame rate and filter graph of video;
// and the two-pass statistics file.

#include <climits>
#include <string>

#include "engine/ffmpeg_exception.h"
#include "engine/output/format_choosers.h"
#include "engine/setup/transcode_setup.h"
#include "engine/video/upright_filters.h"
#include "media/io/file_utils.h"
#include "platform/format.h"

namespace engine {

namespace {

constexpr int kFifoInitialSamples = 1024;
// Beyond the fastest rate audio is recorded at (768 kHz) with room to
// spare: a header claiming more is damaged, and resampling from it would
// take the run minutes for nothing.
constexpr int kMaxInputSampleRate = 1536000;
constexpr AVRational kDefaultFrameRate{25, 1};
constexpr double kHighFrameRateTimeBase = 0.001;  // a time base below one millisecond
// No video holds one picture for longer than this: a frame rate slower than
// one picture in 30 hours comes from a damaged header, and filling an
// output's constant frame rate from it would encode billions of pictures.
constexpr double kLongestPictureSeconds = 30 * 3600;
constexpr size_t kMaxLogFileName = 1023;
constexpr const char* kHighFrameRateWarning =
    "Frame rate very high for a muxer not effciciently supporting it.\n"
    "Please consider specifiying a lower framerate, a different muxer or -vsync 2\n";

// "<input file>: <kind> stream #<file>.<index>", the start of a message
// about a decoded stream.
std::string StreamName(const AVFormatContext* AInput, const TAVInputStream& AIst, const char* AKind) {
  return platform::Format("%s: %s stream #%d.%d", AInput && AInput->url ? AInput->url : "", AKind, AIst.file_index,
                          AIst.st->index);
}

// A decoder's parameters that the encoder would take over but that are
// unknown (the header was cut before they were found) or damaged fail the
// run with the input's name, rather than a buffer's or an encoder's failure
// later on. Values the output's options give are not taken from the input.
void CheckDecodedAudio(const AVFormatContext* AInput, const TAVInputStream& AIst, const AVCodecContext& AEncoder) {
  const AVCodecContext& icodec = *AIst.dec_ctx;
  if (icodec.sample_rate > kMaxInputSampleRate) {
    throw FFmpegException(platform::Format("%s has an impossible sample rate of %d Hz (damaged header)",
                                           StreamName(AInput, AIst, "audio"), icodec.sample_rate));
  }
  if ((!AEncoder.sample_rate && icodec.sample_rate <= 0) ||
      (!AEncoder.ch_layout.nb_channels && icodec.ch_layout.nb_channels <= 0)) {
    throw FFmpegException(platform::Format("%s has no known sample rate or channel count (%d Hz, %d channels)",
                                           StreamName(AInput, AIst, "audio"), icodec.sample_rate,
                                           icodec.ch_layout.nb_channels));
  }
}

void CheckDecodedVideo(const AVFormatContext* AInput, const TAVInputStream& AIst, const AVCodecContext& AEncoder) {
  const AVCodecContext& icodec = *AIst.dec_ctx;
  const bool known = icodec.width > 0 && icodec.height > 0;
  if (!known && (!AEncoder.width || !AEncoder.height)) {
    throw FFmpegException(platform::Format("%s has no known picture size (%dx%d)", StreamName(AInput, AIst, "video"),
                                           icodec.width, icodec.height));
  }
  if (known && media::ff::avutil.av_image_check_size(static_cast<unsigned>(icodec.width),
                                                     static_cast<unsigned>(icodec.height), 0, nullptr) < 0) {
    throw FFmpegException(platform::Format("%s has a picture too large to convert (%dx%d)",
                                           StreamName(AInput, AIst, "video"), icodec.width, icodec.height));
  }
  // The average rate when the demuxer knows it, else the stream's base rate.
  AVRational rate = AIst.st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = AIst.st->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return;
  const double period = av_q2d(av_inv_q(rate));
  if (period > kLongestPictureSeconds) {
    throw FFmpegException(platform::Format("%s has a frame rate of %d/%d, one picture every %.0f s (damaged header)",
                                           StreamName(AInput, AIst, "video"), rate.num, rate.den, period));
  }
}

}  // namespace

void TTranscodeSetup::SetEncodingParameters(TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  if (!AOst.enc) AOst.enc = media::ff::avcodec.avcodec_find_encoder(codec.codec_id);
  switch (codec.codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      SetAudioEncoding(AOst, AIst);
      break;
    case AVMEDIA_TYPE_VIDEO:
      SetVideoEncoding(AOst, AIst);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      AOst.encoding_needed = 1;
      AIst.decoding_needed = 1;
      // Subtitle encoders want a time base too; their times are microseconds.
      codec.time_base = kMicroseconds;
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
}

void TTranscodeSetup::SetAudioEncoding(TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  AVCodecContext& icodec = *AIst.dec_ctx;
  CheckDecodedAudio(e_.Finput_files[static_cast<size_t>(AIst.file_index)]->ctx.get(), AIst, codec);
  AOst.reformat_pair = -6;
  if (!codec.sample_rate) codec.sample_rate = icodec.sample_rate >> icodec.lowres;
  ChooseSampleRate(&e_, codec, AOst.enc);
  codec.time_base = AVRational{1, codec.sample_rate};
  if (!codec.ch_layout.nb_channels) media::ff::avutil.av_channel_layout_copy(&codec.ch_layout, &icodec.ch_layout);
  // Some decoders (WMA, for one) know only a channel count; encoders want
  // named channels, so such a layout becomes the count's default one.
  if (codec.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && codec.ch_layout.nb_channels > 0) {
    const int channels = codec.ch_layout.nb_channels;
    media::ff::avutil.av_channel_layout_uninit(&codec.ch_layout);
    media::ff::avutil.av_channel_layout_default(&codec.ch_layout, channels);
  }
  // The FIFO holds samples in the encoder's format, so it is made once the
  // channels are known.
  AOst.fifo.reset(
      media::ff::avutil.av_audio_fifo_alloc(codec.sample_fmt, codec.ch_layout.nb_channels, kFifoInitialSamples));
  if (!AOst.fifo) throw FFmpegException("av_fifo_alloc fail");
  AOst.audio_resample = codec.sample_rate != icodec.sample_rate || e_.Faudio_sync_method > 1;
  // Decoders that can mix down themselves (AC-3, DTS) are asked for the
  // output's channel count; the others ignore the request.
  AVChannelLayout requested{};
  media::ff::avutil.av_channel_layout_default(&requested, codec.ch_layout.nb_channels);
  media::ff::avutil.av_opt_set_chlayout(&icodec, "downmix", &requested, AV_OPT_SEARCH_CHILDREN);
  media::ff::avutil.av_channel_layout_uninit(&requested);
  AOst.encoding_needed = 1;
  AIst.decoding_needed = 1;
  AOst.resample_sample_fmt = icodec.sample_fmt;
  AOst.resample_sample_rate = icodec.sample_rate;
  AOst.resample_channels = icodec.ch_layout.nb_channels;
}

void TTranscodeSetup::SetVideoEncoding(TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  const AVCodecContext& icodec = *AIst.dec_ctx;
  const AVFormatContext* input = e_.Finput_files[static_cast<size_t>(AIst.file_index)]->ctx.get();
  CheckDecodedVideo(input, AIst, codec);
  if (codec.pix_fmt == AV_PIX_FMT_NONE) codec.pix_fmt = icodec.pix_fmt;
  ChoosePixelFormat(&e_, codec, AOst.enc);
  if (codec.pix_fmt == AV_PIX_FMT_NONE)
    throw FFmpegException("Video pixel format is unknown, stream cannot be encoded");
  SetVideoTurn(AOst, AIst, StreamName(input, AIst, "video"));
  // Without a size of its own the output shows the input as it is displayed.
  if (!codec.width || !codec.height) {
    codec.width = icodec.width;
    codec.height = icodec.height;
    TurnedSize(AOst.display_turn, codec.width, codec.height);
  }
  AOst.video_resample = codec.width != icodec.width || codec.height != icodec.height || codec.pix_fmt != icodec.pix_fmt;
  if (AOst.video_resample) codec.bits_per_raw_sample = e_.Fframe_bits_per_raw_sample;
  AOst.resample_height = icodec.height;
  AOst.resample_width = icodec.width;
  AOst.resample_pix_fmt = icodec.pix_fmt;
  AOst.encoding_needed = 1;
  AIst.decoding_needed = 1;
  SetVideoFrameRate(AOst, AIst);
  CarryColourTags(codec, icodec);
  e_.FLastErrMsg.clear();
  e_.PrepareBurnIn(AOst, AIst);
  if (e_.FiltersVideo(AOst)) e_.OpenVideoFilters(AIst, AOst);
  // Forced key-frame times were parsed before the encoder had its time base.
  if (AOst.forced_kf_time_base.num && av_cmp_q(AOst.forced_kf_time_base, codec.time_base) != 0) {
    for (int64_t& pts : AOst.forced_kf_pts) {
      pts = media::ff::avutil.av_rescale_q(pts, AOst.forced_kf_time_base, codec.time_base);
    }
    AOst.forced_kf_time_base = codec.time_base;
  }
}

// Colours the options leave open are those of the input: scaling and
// pixel format changes keep primaries, transfer and matrix. The range stays
// too, except where a full-range ("J") input format becomes a limited-range
// one.
void TTranscodeSetup::CarryColourTags(AVCodecContext& ACodec, const AVCodecContext& AInput) {
  if (ACodec.color_primaries == AVCOL_PRI_UNSPECIFIED) ACodec.color_primaries = AInput.color_primaries;
  if (ACodec.color_trc == AVCOL_TRC_UNSPECIFIED) ACodec.color_trc = AInput.color_trc;
  if (ACodec.colorspace == AVCOL_SPC_UNSPECIFIED) ACodec.colorspace = AInput.colorspace;
  if (ACodec.color_range != AVCOL_RANGE_UNSPECIFIED) return;
  const bool fullRangeFormat = AInput.pix_fmt == AV_PIX_FMT_YUVJ420P || AInput.pix_fmt == AV_PIX_FMT_YUVJ422P ||
                               AInput.pix_fmt == AV_PIX_FMT_YUVJ444P || AInput.pix_fmt == AV_PIX_FMT_YUVJ440P ||
                               AInput.pix_fmt == AV_PIX_FMT_YUVJ411P;
  const bool keptFormat = ACodec.pix_fmt == AInput.pix_fmt;
  ACodec.color_range = fullRangeFormat && !keptFormat ? AVCOL_RANGE_MPEG : AInput.color_range;
}

void TTranscodeSetup::SetVideoTurn(TAVOutputStream& AOst, const TAVInputStream& AIst, const std::string& AName) {
  AOst.display_turn = {};
  if (!AOst.autorotate) return;
  const media::TDisplayTurn turn = media::StreamDisplayTurn(*AIst.st);
  if (!turn.QuarterTurns()) {
    e_.Log(media::llWarning, "%s is shown turned by %d degrees; only quarter turns are undone, it is encoded as stored",
           AName, turn.Degrees);
    return;
  }
  AOst.display_turn = turn;
  if (turn.Shown()) {
    e_.Log(media::llVerbose, "%s is turned upright (%d degrees clockwise%s)", AName, turn.Degrees,
           turn.Mirror ? ", mirrored" : "");
  }
}

void TTranscodeSetup::SetVideoFrameRate(TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  if (!AOst.frame_rate.num) AOst.frame_rate = AIst.st->r_frame_rate.num ? AIst.st->r_frame_rate : kDefaultFrameRate;
  if (AOst.enc && AOst.enc->supported_framerates && !e_.Fforce_fps) {
    const int index = media::ff::avutil.av_find_nearest_q_idx(AOst.frame_rate, AOst.enc->supported_framerates);
    AOst.frame_rate = AOst.enc->supported_framerates[index];
  }
  codec.time_base = AVRational{AOst.frame_rate.den, AOst.frame_rate.num};
  AVFormatContext* oc = e_.Foutput_files[static_cast<size_t>(AOst.file_index)].get();
  const int sync = e_.Fvideo_sync_method;
  if (av_q2d(codec.time_base) < kHighFrameRateTimeBase && sync &&
      (sync == 1 || (sync < 0 && !(oc->oformat->flags & AVFMT_VARIABLE_FPS)))) {
    media::ff::avutil.av_log(oc, AV_LOG_WARNING, "%s", kHighFrameRateWarning);
  }
}

void TTranscodeSetup::OpenTwoPassFile(TAVOutputStream& AOst, int AIndex) {
  AVCodecContext& codec = *AOst.EncoderContext();
  if (!AOst.encoding_needed || codec.codec_id == AV_CODEC_ID_H264) return;
  if (!(codec.flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  const std::string& prefix = e_.Fpass_logfilename_prefix;
  std::string name = (prefix.empty() ? std::string("ffmpeg2pass") : prefix) + "-" + std::to_string(AIndex) + ".log";
  if (name.size() > kMaxLogFileName) name.resize(kMaxLogFileName);
  if (codec.flags & AV_CODEC_FLAG_PASS1) {
    AOst.logfile.reset(std::fopen(name.c_str(), "wb"));
    if (!AOst.logfile) throw FFmpegException(platform::Format("Cannot write log file %s for pass-1 encoding", name));
  }
  if (codec.flags & AV_CODEC_FLAG_PASS2) {
    media::AvMemPtr<char> stats;
    size_t size = 0;
    const int result = media::ReadWholeFile(name, stats, size);
    if (result == AVERROR(ENOMEM)) {
      throw FFmpegException(
          platform::Format("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding", name));
    }
    if (result < 0) {
      throw FFmpegException(
          platform::Format("Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name));
    }
    media::ff::avutil.av_freep(&codec.stats_in);
    codec.stats_in = stats.release();
  }
}

}  // namespace engine

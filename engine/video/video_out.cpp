// The video output path: from a decoded (or filtered) picture to the frames
// an output video stream encodes. The picture is synchronised with the output
// frame rate (dropped, or encoded several times), limited to the stream's
// frame count, scaled to the encoder's size and format, and each output frame
// gets its own copy with its flags, time and hooks before it is encoded.

#include <algorithm>
#include <cmath>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"

namespace engine {

namespace {

using media::ff::avfilter;
using media::ff::avutil;

// The thresholds of the synchronisation, in output frame periods.
constexpr double kVfrDropUpTo = -0.6;  // variable frame rate: dropped up to here
constexpr double kVfrJumpAbove = 0.6;  // variable frame rate: the clock jumps beyond here
// Constant frame rate: how far the slots a picture covers may be off one
// before it is dropped or encoded more than once. Above one half, so that
// time stamps jittering around a slot do not drop and duplicate in turn.
constexpr double kCfrTolerance = 0.55;

// What the synchronisation decided for one picture.
struct TVideoSync {
  int64_t frames = 1;     // how often the picture is encoded
  int64_t sync_opts = 0;  // the output clock before the first of them
};

// AMethod: 0 none, 1 constant, 2 variable frame rate, negative automatic
// (variable when the muxer takes variable frame rates). ASyncIpts is the
// input position in output frame periods, ADuration how long the picture
// lasts in the same unit, ASyncOpts the output clock.
//
// At a constant rate the picture shows in the slots from the clock up to the
// one nearest its end: each slot shows the picture that is on screen at
// about its time, so converting 25 to 30 frames per second shows no picture
// more than half a period early or late.
TVideoSync DecideVideoSync(int AMethod, bool AMuxerVariableFps, double ASyncIpts, double ADuration, int64_t ASyncOpts) {
  TVideoSync sync{1, ASyncOpts};
  if (AMethod == 0) {
    sync.sync_opts = std::llround(ASyncIpts);
    return sync;
  }
  const double vdelta = ASyncIpts - static_cast<double>(ASyncOpts);
  if (AMethod == 2 || (AMethod < 0 && AMuxerVariableFps)) {
    if (vdelta <= kVfrDropUpTo) {
      sync.frames = 0;
    } else if (vdelta > kVfrJumpAbove) {
      sync.sync_opts = std::llround(ASyncIpts);
    }
    return sync;
  }
  const double slots = vdelta + ADuration;
  if (slots < 1 - kCfrTolerance) {
    sync.frames = 0;
  } else if (slots > 1 + kCfrTolerance) {
    sync.frames = std::llround(slots);
  }
  return sync;
}

bool SameGeometry(const AVCodecContext& A, const AVCodecContext& B) {
  return A.width == B.width && A.height == B.height && A.pix_fmt == B.pix_fmt;
}

}  // namespace

int TCustomFFmpeg::OutputVideoFrame(AVFormatContext* AContext, TAVOutputStream& AOst, TAVInputStream& AIst,
                                    AVFrame& APicture) {
  AVCodecContext& enc = *AOst.EncoderContext();
  int frameSize = 0;
  int64_t frames = SyncVideoFrames(AContext, AOst, enc);
  frames = std::min<int64_t>(frames, static_cast<int64_t>(Fmax_frames[0]) - AOst.frame_number);
  if (frames <= 0) return frameSize;

  AVFrame& toEncode = ScaleVideoPicture(AOst, AIst, enc, APicture);
  for (int64_t i = 0; i < frames && !FBroken.load(); ++i) {
    const int written = EncodeOneVideoFrame(AContext, AOst, enc, toEncode, APicture);
    if (written > 0) frameSize = written;
    ++AOst.sync_opts;
    ++AOst.frame_number;
  }
  return frameSize;
}

double TCustomFFmpeg::PictureDuration(const TAVOutputStream& AOst, const TAVInputStream& AIst,
                                      const AVCodecContext& AEnc) const {
  double seconds = 0;
  if (FiltersVideo(AOst) && AOst.output_video_filter) {
    const AVRational rate = avfilter.av_buffersink_get_frame_rate(AOst.output_video_filter);
    if (rate.num > 0 && rate.den > 0) seconds = av_q2d(av_inv_q(rate));
  } else if (AIst.pts != AV_NOPTS_VALUE && AIst.next_pts != AV_NOPTS_VALUE && AIst.next_pts > AIst.pts) {
    seconds = static_cast<double>(AIst.next_pts - AIst.pts) / AV_TIME_BASE;
  }
  const double periods = seconds / av_q2d(AEnc.time_base);
  return periods > 0 ? periods : 1.0;
}

int64_t TCustomFFmpeg::SyncVideoFrames(const AVFormatContext* AContext, TAVOutputStream& AOst,
                                       const AVCodecContext& AEnc) {
  const double syncIpts =
      static_cast<double>(AOst.sync_ist->pts - Fstart_time) / AV_TIME_BASE / av_q2d(AEnc.time_base);
  const bool muxerVariableFps = AContext && AContext->oformat && (AContext->oformat->flags & AVFMT_VARIABLE_FPS);
  const TVideoSync sync = DecideVideoSync(Fvideo_sync_method, muxerVariableFps, syncIpts,
                                          PictureDuration(AOst, *AOst.sync_ist, AEnc), AOst.sync_opts);
  AOst.sync_opts = sync.sync_opts;
  if (Fvideo_sync_method == 0) return sync.frames;
  if (sync.frames == 0) {
    ++Fnb_frames_drop;
    FShowDupOrDrop = true;
    if (Fverbose > 2) Log(media::llVerbose, "*** drop!");
  } else if (sync.frames > 1) {
    Fnb_frames_dup += static_cast<int32_t>(sync.frames - 1);
    FShowDupOrDrop = true;
    if (Fverbose > 2) Log(media::llVerbose, "*** %d dup!", sync.frames - 1);
  }
  return sync.frames;
}

bool TCustomFFmpeg::NoteGeometryChange(TAVOutputStream& AOst, const TAVInputStream& AIst) {
  const AVCodecContext& dec = *AIst.dec_ctx;
  if (dec.width == AOst.resample_width && dec.height == AOst.resample_height && dec.pix_fmt == AOst.resample_pix_fmt) {
    return false;
  }
  Log(media::llInfo, "Input stream #%d.%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s", AIst.file_index,
      AIst.st ? AIst.st->index : 0, AOst.resample_width, AOst.resample_height,
      avutil.av_get_pix_fmt_name(static_cast<AVPixelFormat>(AOst.resample_pix_fmt)), dec.width, dec.height,
      avutil.av_get_pix_fmt_name(dec.pix_fmt));
  AOst.resample_width = dec.width;
  AOst.resample_height = dec.height;
  AOst.resample_pix_fmt = dec.pix_fmt;
  return true;
}

AVFrame& TCustomFFmpeg::ScaleVideoPicture(TAVOutputStream& AOst, const TAVInputStream& AIst, AVCodecContext& AEnc,
                                          AVFrame& APicture) {
  const AVCodecContext& dec = *AIst.dec_ctx;
  const bool filtered = FiltersVideo(AOst);
  const bool changed = !filtered && NoteGeometryChange(AOst, AIst);
  AOst.video_resample = SameGeometry(dec, AEnc) ? 0 : 1;
  if (filtered || !AOst.video_resample) return APicture;

  if (!AOst.img_resample_ctx || changed) {
    if (!AOst.resample_frame || !AOst.resample_frame->buf[0]) {
      AOst.resample_frame = media::MakeFrame();
      if (AOst.resample_frame) {
        AOst.resample_frame->format = AEnc.pix_fmt;
        AOst.resample_frame->width = AEnc.width;
        AOst.resample_frame->height = AEnc.height;
      }
      if (!AOst.resample_frame || avutil.av_frame_get_buffer(AOst.resample_frame.get(), 0) < 0) {
        throw FFmpegException("Cannot allocate temp picture, check pix fmt");
      }
    }
    AOst.img_resample_ctx.reset();
    // The scaler stops the process on formats it does not know instead of
    // failing, so those are refused first.
    if (media::ff::swscale.sws_isSupportedInput(dec.pix_fmt) && media::ff::swscale.sws_isSupportedOutput(AEnc.pix_fmt)) {
      AOst.img_resample_ctx.reset(media::ff::swscale.sws_getContext(dec.width, dec.height, dec.pix_fmt, AEnc.width,
                                                                    AEnc.height, AEnc.pix_fmt, AOst.sws_flags,
                                                                    nullptr, nullptr, nullptr));
    }
    if (!AOst.img_resample_ctx) throw FFmpegException("Cannot get resampling context");
  }
  // The encoder may still hold the previous scaled picture (delayed frames):
  // then the scaler writes into a fresh buffer.
  if (avutil.av_frame_make_writable(AOst.resample_frame.get()) < 0) {
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  }
  media::ff::swscale.sws_scale(AOst.img_resample_ctx.get(), APicture.data, APicture.linesize, 0, AOst.resample_height,
                               AOst.resample_frame->data, AOst.resample_frame->linesize);
  return *AOst.resample_frame;
}

int TCustomFFmpeg::EncodeOneVideoFrame(AVFormatContext* AContext, TAVOutputStream& AOst, AVCodecContext& AEnc,
                                       const AVFrame& APicture, const AVFrame& ADecoded) {
  media::FramePtr big = media::MakeFrame();
  if (!big || avutil.av_frame_ref(big.get(), &APicture) < 0) throw FFmpegException("Video encoding failed");
  big->interlaced_frame = ADecoded.interlaced_frame;
  if (AEnc.flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) {
    big->top_field_first = Ftop_field_first == -1 ? ADecoded.top_field_first : Ftop_field_first;
  }
  // The output stream's quality is what the encoder was set up with.
  big->quality = Fsame_quality ? ADecoded.quality : AEnc.global_quality;
  if (Fme_threshold == 0) big->pict_type = AV_PICTURE_TYPE_NONE;
  big->pts = AOst.sync_opts;
  // The forced key-frame times are in the encoder's time base by now (set-up).
  if (AOst.forced_kf_index < AOst.forced_kf_count &&
      static_cast<size_t>(AOst.forced_kf_index) < AOst.forced_kf_pts.size() &&
      big->pts >= AOst.forced_kf_pts[static_cast<size_t>(AOst.forced_kf_index)]) {
    big->pict_type = AV_PICTURE_TYPE_I;
    ++AOst.forced_kf_index;
  }
  const int32_t hookFrameNumber = AOst.frame_number + 1;
  const int64_t hookPts = avutil.av_rescale_q(big->pts, AEnc.time_base, kMicroseconds);
  bool bitmapReady = false;
  if (FOnOutputVideoHook || FOnOutputFrameHook) bitmapReady = ApplyOutputHooks(*big, AEnc, hookFrameNumber, hookPts);
  RunPostHooks(*big, AEnc, bitmapReady, hookPts, hookFrameNumber);
  // Every picture goes through the encoder: the media libraries have no
  // muxers that take raw pictures in place of packets.
  return EncodeVideoPicture(AContext, AOst, AEnc, big.get());
}

}  // namespace engine

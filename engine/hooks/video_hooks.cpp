// The video hooks: the input side (deinterlacing, the input frame and video
// hooks, the frame-hook modules) on every decoded picture, and the output
// side (the output video and frame hooks) on every picture about to be
// encoded. Hooks paint in place, so the picture they get is made private to
// the engine first: a decoder or encoder may still hold its buffers.

#include <exception>
#include <string>

#include "engine/custom_ffmpeg.h"

namespace engine {

namespace {

using media::ff::avutil;

TFrameHookPicture FrameHookPicture(const AVFrame& APicture) {
  TFrameHookPicture picture{};
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = APicture.data[i];
    picture.linesize[i] = APicture.linesize[i];
  }
  return picture;
}

}  // namespace

void TCustomFFmpeg::PrepareInputPicture(TAVInputStream& AIst, AVFrame& APicture) {
  ++AIst.frame_number;
  const AVCodecContext& dec = *AIst.dec_ctx;
  const bool hooks = FOnInputFrameHook || FOnInputVideoHook || Fusing_vhook;
  if (Fdo_deinterlace && !FDeinterlacers[&AIst].Deinterlace(APicture)) {
    Log(media::llError, "Deinterlacing failed.");
  }
  if (!hooks) return;
  if (avutil.av_frame_make_writable(&APicture) < 0) {
    Log(media::llError, "hook buf malloc error.");
    return;
  }
  const media::TPicture picture = media::PictureOf(APicture);
  if (FOnInputFrameHook) {
    FOnInputFrameHook(this, picture, dec.pix_fmt, AIst.frame_number, dec.width, dec.height, AIst.pts);
  }
  if (FOnInputVideoHook) {
    RunVideoHook(FOnInputVideoHook, FInputVideoHook, picture, dec, AIst.frame_number, AIst.pts);
  } else if (Fusing_vhook) {
    for (const std::unique_ptr<TFrameHookEntry>& hook : FFirstHook) {
      TFrameHookPicture modulePicture = FrameHookPicture(APicture);
      hook->Process(hook->ctx, &modulePicture, dec.pix_fmt, dec.width, dec.height, AIst.pts);
    }
  }
}

bool TCustomFFmpeg::RunVideoHook(TVideoHookEvent& AEvent, media::TFormatConverter& AConverter,
                                 const media::TPicture& APicture, const AVCodecContext& AContext,
                                 int32_t AFrameNumber, int64_t APTS) {
  bool bitmapReady = AConverter.PictureToRGB(APicture, AContext.pix_fmt, true, AContext.height, AContext.width);
  if (!bitmapReady) {
    Log(media::llError, AConverter.LastErrMsg());
    AEvent = nullptr;
    return false;
  }
  bool update = true;
  bool stopHook = false;
  try {
    AEvent(this, AConverter.Bitmap(), AFrameNumber, APTS, update, stopHook);
  } catch (const std::exception& e) {
    Log(media::llError, std::string("Error occurs VideoHook event: ") + e.what());
    update = false;
  }
  if (update) {
    // The painted bitmap goes back into the RGB picture, and from there into
    // the picture itself when the RGB picture was a converted copy.
    const bool back = AConverter.BitmapToRGB() &&
                      (!AConverter.Converted() ||
                       AConverter.RGBToPicture(APicture, AContext.pix_fmt, AContext.height, AContext.width));
    if (!back) {
      Log(media::llError, AConverter.LastErrMsg());
      stopHook = true;
    }
  } else if (!PostHooks().Empty()) {
    // The bitmap may now differ from the picture.
    bitmapReady = false;
  }
  if (stopHook) AEvent = nullptr;
  return bitmapReady;
}

bool TCustomFFmpeg::ApplyOutputHooks(AVFrame& APicture, const AVCodecContext& AEnc, int32_t AFrameNumber,
                                     int64_t APTS) {
  if (avutil.av_frame_make_writable(&APicture) < 0) {
    Log(media::llError, "hook buf malloc error.");
    return false;
  }
  const media::TPicture picture = media::PictureOf(APicture);
  bool bitmapReady = false;
  if (FOnOutputVideoHook) {
    bitmapReady = RunVideoHook(FOnOutputVideoHook, FOutputVideoHook.Converter, picture, AEnc, AFrameNumber, APTS);
  }
  if (FOnOutputFrameHook) {
    FOnOutputFrameHook(this, picture, AEnc.pix_fmt, AFrameNumber, AEnc.width, AEnc.height, APTS);
  }
  return bitmapReady;
}

}  // namespace engine

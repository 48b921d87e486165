// Decoding pictures into a bitmap.

#include "media/decode/ff_decoder.h"

#include <algorithm>

#include "media/ffmpeg/error_text.h"
#include "platform/format.h"

// The last picture stays in FFrame until another one is decoded.
int TFFDecoder::ReceivePicture(media::TStreamDecoder& ADecoder) {
  if (!FPendingFrame) {
    media::FramePtr next = media::MakeFrame();
    if (!next) return AVERROR(ENOMEM);
    const int result =
        ADecoder.ReceiveFrame(next.get(), [this](int AIndex, AVPacket* APacket) { return ReadPacket(AIndex, APacket); });
    if (result < 0) return result;
    FPendingFrame = std::move(next);
  }
  media::ff::avutil.av_frame_unref(FFrame.get());
  media::ff::avutil.av_frame_move_ref(FFrame.get(), FPendingFrame.get());
  FPendingFrame.reset();
  return 0;
}

void TFFDecoder::TakePicture(const media::TStreamDecoder& ADecoder) {
  const AVFrame& frame = *FFrame;
  FFrameInfo.StreamIndex = ADecoder.StreamIndex();
  FFrameInfo.Width = frame.width;
  FFrameInfo.Height = frame.height;
  FFrameInfo.PixFmt = static_cast<AVPixelFormat>(frame.format);
  FFrameInfo.PTS = frame.best_effort_timestamp;
  FFrameInfo.KeyFrame = frame.key_frame != 0;
  FFrameInfo.PictureType = frame.pict_type;
  FPosition = FFrameInfo.Position = PositionOf(frame.best_effort_timestamp, ADecoder.TimeBase());
  FHasBitmap = false;
}

bool TFFDecoder::Decode(int AStreamIndex) {
  media::TStreamDecoder* decoder = VideoDecoder(AStreamIndex);
  if (!decoder) return false;
  const int result = ReceivePicture(*decoder);
  FVideoEOF = result == AVERROR_EOF;
  if (result < 0) {
    if (!FVideoEOF) LogMessage(AV_LOG_ERROR, media::ErrorText(GetFileName(), result));
    return false;
  }
  TakePicture(*decoder);
  return true;
}

bool TFFDecoder::DecodeNextKeyFrame(int AStreamIndex) {
  while (Decode(AStreamIndex)) {
    if (FFrameInfo.KeyFrame) return true;
  }
  return false;
}

bool TFFDecoder::DecodePreviousFrame(int AStreamIndex) { return DecodeBefore(AStreamIndex, false); }

bool TFFDecoder::DecodePreviousKeyFrame(int AStreamIndex) { return DecodeBefore(AStreamIndex, true); }

bool TFFDecoder::SeekStream(const media::TStreamDecoder& ADecoder, int64_t APTS) {
  if (media::ff::avformat.av_seek_frame(FFileHandle, ADecoder.StreamIndex(), APTS, AVSEEK_FLAG_BACKWARD) < 0) {
    return false;
  }
  FlushDecoders();
  return true;
}

// Steps back from the last decoded picture: seeks to a key frame before it
// and decodes forward to the last picture (key frame) before it, keeping the
// picture it reached as the next one. When the key frame found is not early
// enough, it seeks further back, twice as far each time.
bool TFFDecoder::DecodeBefore(int AStreamIndex, bool AKeyFrame) {
  media::TStreamDecoder* decoder = VideoDecoder(AStreamIndex);
  if (!decoder) return false;
  const int64_t current = FFrameInfo.StreamIndex == decoder->StreamIndex() ? FFrameInfo.PTS : AV_NOPTS_VALUE;
  if (current == AV_NOPTS_VALUE) return false;
  const AVStream& stream = *FFileHandle->streams[decoder->StreamIndex()];
  const int64_t first = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
  media::FramePtr found = media::MakeFrame();
  media::FramePtr next = media::MakeFrame();
  if (!found || !next) return false;
  int64_t step = std::max<int64_t>(1, media::ff::avutil.av_rescale_q(1, {1, 1}, stream.time_base));
  for (int64_t back = 1;; back = step, step *= 2) {
    if (!SeekStream(*decoder, current - back)) return false;
    bool haveFound = false;
    while (ReceivePicture(*decoder) == 0) {
      if (FFrame->best_effort_timestamp != AV_NOPTS_VALUE && FFrame->best_effort_timestamp >= current) {
        media::ff::avutil.av_frame_move_ref(next.get(), FFrame.get());
        break;
      }
      if (!AKeyFrame || FFrame->key_frame) {
        media::ff::avutil.av_frame_unref(found.get());
        media::ff::avutil.av_frame_move_ref(found.get(), FFrame.get());
        haveFound = true;
      }
    }
    if (haveFound) {
      if (AKeyFrame) return DecodeKeyFrameAt(*decoder, std::move(found));
      media::ff::avutil.av_frame_move_ref(FFrame.get(), found.get());
      if (next->buf[0]) FPendingFrame = std::move(next);
      TakePicture(*decoder);
      return true;
    }
    if (current - back <= first) {
      // Nothing before it: the picture reached again stays the last one.
      if (next->buf[0]) media::ff::avutil.av_frame_move_ref(FFrame.get(), next.get());
      return false;
    }
    media::ff::avutil.av_frame_unref(next.get());
  }
}

// Decodes the key frame AKeyFrame once more, straight after seeking to it,
// so that the next Decode continues with the picture after it. When the
// demuxer does not land on it, AKeyFrame is shown and the next Decode gives
// the picture the search reached.
bool TFFDecoder::DecodeKeyFrameAt(media::TStreamDecoder& ADecoder, media::FramePtr AKeyFrame) {
  const int64_t pts = AKeyFrame->best_effort_timestamp;
  if (SeekStream(ADecoder, pts) && ReceivePicture(ADecoder) == 0 && FFrame->best_effort_timestamp == pts) {
    TakePicture(ADecoder);
    return true;
  }
  if (FFrame->buf[0]) {
    FPendingFrame = media::MakeFrame();
    if (FPendingFrame) media::ff::avutil.av_frame_move_ref(FPendingFrame.get(), FFrame.get());
  }
  media::ff::avutil.av_frame_unref(FFrame.get());
  media::ff::avutil.av_frame_move_ref(FFrame.get(), AKeyFrame.get());
  TakePicture(ADecoder);
  return true;
}

bool TFFDecoder::CopyToBitmap() {
  if (!FFrame || FFrameInfo.StreamIndex < 0 || !FFrame->data[0]) return false;
  FHasBitmap = FConverter.PictureToRGB(media::PictureOf(*FFrame), FFrameInfo.PixFmt, true, FFrameInfo.Height,
                                       FFrameInfo.Width);
  if (!FHasBitmap) FLastErrMsg = FConverter.LastErrMsg();
  return FHasBitmap;
}

const platform::Bitmap* TFFDecoder::GetBitmapPtr() const { return FHasBitmap ? &FConverter.Bitmap() : nullptr; }

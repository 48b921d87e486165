// The decoding state of TFFDecoder: its codecs, the packets they read and
// seeking.

#include "media/decode/ff_decoder.h"

#include "media/ffmpeg/error_text.h"
#include "media/loader/ff_loader.h"
#include "platform/format.h"

namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
// A demuxer that does not block may have no packet at hand yet: it is asked
// again this many times, a millisecond apart, before the input counts as ended.
constexpr int kNonBlockingRetries = 1000;

}  // namespace

TFFDecoder::TFFDecoder() = default;

// Calls this class's CloseFile, so the codecs and the decoding state are released as well as the
// file.
TFFDecoder::~TFFDecoder() { TFFDecoder::CloseFile(); }

// Brings back the state of no open file: no seek stream, no position (-1), no frames, no resampler
// and no buffered sound. The stream decoders FVideo and FAudio are left as they are.
void TFFDecoder::ResetDecodingState() {
  FSeekStream = -1;
  FStartTime = 0;
  FPosition = -1;
  FVideoEOF = FAudioEOF = false;
  FFrameInfo = {};
  FWaveInfo = {};
  FFrame.reset();
  FPendingFrame.reset();
  FAudioFrame.reset();
  FResampler.reset();
  FResamplerFlushed = false;
  FWaveBuffer.clear();
  FWaveRead = 0;
  FHasBitmap = false;
}

void TFFDecoder::CloseFile() {
  // The decoding state and the codecs are only reset and closed when the decoder libraries are
  // loaded; otherwise only the base class closes the file.
  if (media::FFLoaderInstance().Loaded(media::DecoderLibraries)) {
    ResetDecodingState();
    FVideo.Close();
    FAudio.Close();
  }
  TCustomDecoder::CloseFile();
}

void TFFDecoder::RefreshFileInfo() {
  TCustomDecoder::RefreshFileInfo();
  // A seek stream of -1 lets av_seek_frame pick the container's default stream, with the target in
  // AV_TIME_BASE units; this is why Seek only rescales when a stream is chosen.
  FSeekStream = FFirstVideoStreamIndex >= 0 ? FFirstVideoStreamIndex : FFirstAudioStreamIndex;
  FStartTime = 0;
  if (!FFileHandle) return;
  if (FSeekStream >= 0) {
    const AVStream& stream = *FFileHandle->streams[FSeekStream];
    if (stream.start_time != AV_NOPTS_VALUE && stream.time_base.den != 0) {
      // For example, start_time 900 in a 1/90000 time base gives 10000 microseconds, and every
      // position then counts from that point.
      FStartTime = media::ff::avutil.av_rescale_q(stream.start_time, stream.time_base, kMicroseconds);
    }
  } else if (FFileHandle->start_time != AV_NOPTS_VALUE) {
    // The container's start_time is already in AV_TIME_BASE units, so it is taken as it is.
    FStartTime = FFileHandle->start_time;
  }
}

media::TStreamDecoder* TFFDecoder::OpenDecoder(media::TStreamDecoder& ADecoder, int AStreamIndex,
                                                AVMediaType AType) {
  if (!CheckFileLoaded()) return nullptr;
  const int first = AType == AVMEDIA_TYPE_VIDEO ? FFirstVideoStreamIndex : FFirstAudioStreamIndex;
  const char* kind = AType == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
  if (AStreamIndex < 0 && first < 0) {
    LogMessage(AV_LOG_ERROR, platform::Format("no %s stream.", kind));
    return nullptr;
  }
  if (AStreamIndex < 0) AStreamIndex = first;
  // A decoder that is already open on the requested stream is reused without being opened again.
  if (ADecoder.IsOpen() && ADecoder.StreamIndex() == AStreamIndex) return &ADecoder;
  if (!IsStreamOfType(AStreamIndex, AType)) {
    // Only an index that exists but holds the wrong kind of stream is logged; an index past the
    // stream count fails without a message.
    if (AStreamIndex < FStreamCount) {
      LogMessage(AV_LOG_ERROR, platform::Format("stream #%d is not %s stream.", AStreamIndex, kind));
    }
    return nullptr;
  }
  std::string error;
  if (!ADecoder.Open(*FFileHandle->streams[AStreamIndex], error)) {
    LogMessage(AV_LOG_ERROR, platform::Format("%s: %s", GetFileName(), error));
    return nullptr;
  }
  return &ADecoder;
}

media::TStreamDecoder* TFFDecoder::VideoDecoder(int AStreamIndex) {
  media::TStreamDecoder* decoder = OpenDecoder(FVideo, AStreamIndex, AVMEDIA_TYPE_VIDEO);
  // The frame is made once. If that allocation fails, the result is null even though the codec is
  // open.
  if (decoder && !FFrame) FFrame = media::MakeFrame();
  return decoder && FFrame ? decoder : nullptr;
}

media::TStreamDecoder* TFFDecoder::AudioDecoder(int AStreamIndex) {
  media::TStreamDecoder* decoder = OpenDecoder(FAudio, AStreamIndex, AVMEDIA_TYPE_AUDIO);
  if (decoder && !FAudioFrame) FAudioFrame = media::MakeFrame();
  return decoder && FAudioFrame ? decoder : nullptr;
}

int TFFDecoder::ReadPacket(int AStreamIndex, AVPacket* APacket) {
  for (int retries = 0;;) {
    const int result = media::ff::avformat.av_read_frame(FFileHandle, APacket);
    // Up to 999 waits of one millisecond each; on the 1000th EAGAIN the result falls through to
    // the end-of-input case below.
    if (result == AVERROR(EAGAIN) && ++retries < kNonBlockingRetries) {
      media::ff::avutil.av_usleep(1000);
      continue;
    }
    if (result < 0) return AVERROR_EOF;  // a read error ends the input as its end does
    // The packet stays referenced for the caller. Packets of the other open decoder are queued for
    // it, and packets of any other stream are dropped.
    if (APacket->stream_index == AStreamIndex) return 0;
    for (media::TStreamDecoder* other : {&FVideo, &FAudio}) {
      if (other->IsOpen() && other->StreamIndex() == APacket->stream_index) other->Queue(APacket);
    }
    media::ff::avcodec.av_packet_unref(APacket);
  }
}

// A frame without a timestamp keeps the last position. For example, pts 180000 at 1/90000 gives
// 2000000 µs, minus a start of 10000, which makes 1990000.
int64_t TFFDecoder::PositionOf(int64_t APTS, AVRational ATimeBase) const {
  if (APTS == AV_NOPTS_VALUE) return FPosition;
  return media::ff::avutil.av_rescale_q(APTS, ATimeBase, kMicroseconds) - FStartTime;
}

// After a seek, the pending picture, the buffered sound and the resampler's delayed samples belong
// to the old place, and the end flags are cleared so that reading starts again.
void TFFDecoder::FlushDecoders() {
  FVideo.Flush();
  FAudio.Flush();
  FPendingFrame.reset();
  FVideoEOF = FAudioEOF = false;
  FResampler.reset();
  FResamplerFlushed = false;
  FWaveBuffer.clear();
  FWaveRead = 0;
}

bool TFFDecoder::Seek(int64_t APTS, int ASeekFlags) {
  if (!CheckFileLoaded()) return false;
  // Positions are relative to the start, so the start time is added back before the value is
  // turned into the seek stream's time base.
  int64_t target = APTS + FStartTime;
  if (FSeekStream >= 0) {
    target = media::ff::avutil.av_rescale_q(target, kMicroseconds, FFileHandle->streams[FSeekStream]->time_base);
  }
  const int result = media::ff::avformat.av_seek_frame(FFileHandle, FSeekStream, target, ASeekFlags);
  if (result < 0) {
    LogMessage(AV_LOG_ERROR, media::ErrorText(platform::Format("%s: seek", GetFileName()), result));
    return false;
  }
  // The state is flushed only after a successful seek; when the seek fails, everything is left as
  // it was.
  FlushDecoders();
  return true;
}

/*
 * Wraps one stream's codec context and feeds it packets on demand. ReceiveFrame asks the codec for
 * a frame and, while the codec wants input, takes packets first from the queue that Queue filled
 * and then from the caller's source. When the source fails, it sends the codec a null packet once
 * and reports the end of the input after that. Flush resets the codec, the queue and the end flag
 * after a seek, and Open and Close reset everything.
 */
#include "media/decode/stream_decoder.h"

#include "media/ffmpeg/error_text.h"
#include "platform/format.h"

namespace media {

bool TStreamDecoder::Open(const AVStream& AStream, std::string& AError) {
  // Closed first so a failed open leaves the decoder closed instead of holding the previous
  // stream.
  Close();
  const AVCodec* codec = ff::avcodec.avcodec_find_decoder(AStream.codecpar->codec_id);
  if (!codec) {
    AError = platform::Format("stream #%d: %s", AStream.index, ErrorMessage(AVERROR_DECODER_NOT_FOUND));
    return false;
  }
  CodecContextPtr context(ff::avcodec.avcodec_alloc_context3(codec));
  // A failed allocation becomes ENOMEM so that one error path reports it together with the stream
  // number.
  int result = context ? ff::avcodec.avcodec_parameters_to_context(context.get(), AStream.codecpar) : AVERROR(ENOMEM);
  if (result >= 0) {
    // Set before opening so the codec reads packet timestamps in the stream's time base.
    context->pkt_timebase = AStream.time_base;
    result = ff::avcodec.avcodec_open2(context.get(), codec, nullptr);
  }
  if (result < 0) {
    AError = ErrorText(platform::Format("stream #%d", AStream.index), result);
    return false;
  }
  FContext = std::move(context);
  FStreamIndex = AStream.index;
  FTimeBase = AStream.time_base;
  return true;
}

void TStreamDecoder::Close() {
  FContext.reset();
  FQueue.clear();
  FStreamIndex = -1;
  FDraining = false;
}

void TStreamDecoder::Queue(AVPacket* APacket) {
  PacketPtr kept = MakePacket();
  if (!kept) return;
  ff::avcodec.av_packet_move_ref(kept.get(), APacket);
  // At 4096 packets the oldest one is dropped to make room.
  if (FQueue.size() >= kMaxQueuedPackets) FQueue.pop_front();
  FQueue.push_back(std::move(kept));
}

int TStreamDecoder::NextPacket(AVPacket* APacket, const TPacketSource& ASource) {
  if (FQueue.empty()) return ASource(FStreamIndex, APacket);
  ff::avcodec.av_packet_move_ref(APacket, FQueue.front().get());
  FQueue.pop_front();
  return 0;
}

int TStreamDecoder::ReceiveFrame(AVFrame* AFrame, const TPacketSource& ASource) {
  if (!FContext) return AVERROR(EINVAL);
  PacketPtr packet = MakePacket();
  if (!packet) return AVERROR(ENOMEM);
  for (;;) {
    const int received = ff::avcodec.avcodec_receive_frame(FContext.get(), AFrame);
    // Any frame or error other than EAGAIN goes straight back to the caller; after draining, the
    // codec's own AVERROR_EOF arrives here.
    if (received != AVERROR(EAGAIN)) return received;
    // Already drained and still EAGAIN: nothing more can come.
    if (FDraining) return AVERROR_EOF;
    if (NextPacket(packet.get(), ASource) < 0) {
      // Any negative source result, not only AVERROR_EOF, starts draining.
      FDraining = true;
      ff::avcodec.avcodec_send_packet(FContext.get(), nullptr);
      continue;
    }
    PacketContentsHold hold(packet.get());
    ff::avcodec.avcodec_send_packet(FContext.get(), packet.get());  // a refused packet is skipped
  }
}

void TStreamDecoder::Flush() {
  if (FContext) ff::avcodec.avcodec_flush_buffers(FContext.get());
  FQueue.clear();
  // Clearing FDraining lets decoding continue after a seek that follows the end of the input.
  FDraining = false;
}

}  // namespace media

// Encoding of video pictures and writing of the packets the encoder gives:
// the packet's time goes from the encoder's to the stream's time base, the
// byte count and the two-pass statistics follow every packet, and what the
// encoder said about the packet is kept for the report and the statistics.

#include <cerrno>
#include <cstdio>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"

namespace engine {

namespace {

using media::ff::avcodec;

constexpr const char* kEncodingFailed = "Video encoding failed";

uint64_t ReadLittleEndian(const uint8_t* AData, int ABytes) {
  uint64_t value = 0;
  for (int i = ABytes - 1; i >= 0; --i) value = (value << 8) | AData[i];
  return value;
}

// The key flag of APacket and its quality side data: u32 quality, u8 picture
// type, u8 error count, u16 reserved, then the errors as u64, all little-endian.
void NoteCodedFrame(TCodedFrameInfo& AInfo, const AVPacket& APacket) {
  AInfo.key_frame = (APacket.flags & AV_PKT_FLAG_KEY) != 0;
  size_t size = 0;
  const uint8_t* stats = avcodec.av_packet_get_side_data(&APacket, AV_PKT_DATA_QUALITY_STATS, &size);
  if (!stats || size < 8) return;
  AInfo.has_quality = true;
  AInfo.quality = static_cast<int32_t>(ReadLittleEndian(stats, 4));
  AInfo.pict_type = static_cast<AVPictureType>(stats[4]);
  AInfo.error.fill(0);
  const size_t errors = stats[5];
  for (size_t i = 0; i < errors && i < AInfo.error.size() && 8 + 8 * (i + 1) <= size; ++i) {
    AInfo.error[i] = ReadLittleEndian(stats + 8 + 8 * i, 8);
  }
}

}  // namespace

int TCustomFFmpeg::EncodeVideoPicture(AVFormatContext* AContext, TAVOutputStream& AOst, AVCodecContext& AEnc,
                                      const AVFrame* APicture) {
  int result = avcodec.avcodec_send_frame(&AEnc, APicture);
  // A drained encoder takes nothing more.
  if (!APicture && result == AVERROR_EOF) return 0;
  if (result < 0) throw FFmpegException(kEncodingFailed);
  media::PacketPtr packet = media::MakePacket();
  if (!packet) throw FFmpegException(kEncodingFailed);
  int lastSize = 0;
  for (;;) {
    result = avcodec.avcodec_receive_packet(&AEnc, packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) break;
    if (result < 0) throw FFmpegException(kEncodingFailed);
    if (packet->size > 0) {
      lastSize = packet->size;
      WriteVideoPacket(AContext, AOst, AEnc, *packet);
    }
    avcodec.av_packet_unref(packet.get());
  }
  return lastSize;
}

void TCustomFFmpeg::WriteVideoPacket(AVFormatContext* AContext, TAVOutputStream& AOst, AVCodecContext& AEnc,
                                     AVPacket& APacket) {
  NoteCodedFrame(AOst.coded_frame, APacket);
  const int size = APacket.size;
  APacket.stream_index = AOst.index;
  avcodec.av_packet_rescale_ts(&APacket, AEnc.time_base, AOst.st->time_base);
  WriteFrame(AContext, &APacket, &AEnc, AOst.bitstream_filters);
  Fvideo_size += size;
  if (AOst.logfile && AEnc.stats_out) std::fputs(AEnc.stats_out, AOst.logfile.get());
}

int TCustomFFmpeg::DrainVideoEncoder(AVFormatContext* AContext, TAVOutputStream& AOst) {
  return EncodeVideoPicture(AContext, AOst, *AOst.EncoderContext(), nullptr);
}

}  // namespace engine

// OutputSubtitle: a decoded subtitle encoded again for an output subtitle
// stream. Its display start moves into its pts, so that it starts at 0, and
// its times go by the output's start: a subtitle shown across the start is
// kept from 0 for what is left of it, one over before it is left out. A
// DVB subtitle is written twice: once to show it at its display start, once
// without its regions to clear it at its display end. Other subtitles carry
// their display time as the packet's duration.

#include <algorithm>
#include <cstring>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "media/ffmpeg/error_text.h"

namespace engine {

using media::ff::avcodec;
using media::ff::avutil;

namespace {

constexpr AVRational kMilliseconds{1, 1000};
constexpr size_t kSubtitleOutSize = 1024 * 1024;

// Hides the regions of a subtitle while it lives (the clearing packet of a
// DVB subtitle), so that freeing the subtitle still frees them.
class THiddenRegions {
 public:
  explicit THiddenRegions(AVSubtitle& ASub) : sub_(ASub), count_(ASub.num_rects) { sub_.num_rects = 0; }
  ~THiddenRegions() { sub_.num_rects = count_; }
  THiddenRegions(const THiddenRegions&) = delete;
  THiddenRegions& operator=(const THiddenRegions&) = delete;

 private:
  AVSubtitle& sub_;
  unsigned count_;
};

}  // namespace

bool TCustomFFmpeg::TimeInOutput(AVSubtitle& ASub, int64_t APts) const {
  const int64_t shown = APts + int64_t{ASub.start_display_time} * 1000 - Fstart_time;
  // 0 stands for a display time the subtitle does not know.
  const int64_t lasts = ASub.end_display_time > ASub.start_display_time
                            ? int64_t{ASub.end_display_time} - ASub.start_display_time
                            : 0;
  ASub.start_display_time = 0;
  ASub.pts = shown;
  ASub.end_display_time = static_cast<uint32_t>(lasts);
  if (shown >= 0) return true;
  // Shown before the output starts: what is left of it from the start.
  const int64_t early = (-shown + 999) / 1000;
  if (early >= lasts) return false;
  ASub.pts = 0;
  ASub.end_display_time = static_cast<uint32_t>(lasts - early);
  return true;
}

void TCustomFFmpeg::OutputSubtitle(AVFormatContext* AContext, TAVOutputStream& AOst, TAVInputStream& AIst,
                                   AVSubtitle& ASub, int64_t APts) {
  if (APts == AV_NOPTS_VALUE) {
    if (Fexit_on_error) throw FFmpegException("Subtitle packets must have a pts");
    Log(media::llError, "Subtitle packets must have a pts");
    return;
  }
  if (AOst.dropped || !TimeInOutput(ASub, avutil.av_rescale_q(APts, AIst.st->time_base, kMicroseconds))) return;
  if (FSubtitleOut.empty()) FSubtitleOut.resize(kSubtitleOutSize);
  AVCodecContext& enc = *AOst.EncoderContext();
  const bool dvb = enc.codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  const int packets = dvb ? 2 : 1;
  for (int i = 0; i < packets; ++i) {
    int size = 0;
    if (dvb && i == 1) {
      THiddenRegions hidden(ASub);
      size = avcodec.avcodec_encode_subtitle(&enc, FSubtitleOut.data(), static_cast<int>(FSubtitleOut.size()), &ASub);
    } else {
      size = avcodec.avcodec_encode_subtitle(&enc, FSubtitleOut.data(), static_cast<int>(FSubtitleOut.size()), &ASub);
    }
    if (size < 0) throw FFmpegException("Subtitle encoding failed");

    const media::PacketPtr packet = media::MakePacket();
    if (!packet || avcodec.av_new_packet(packet.get(), size) < 0) {
      throw FFmpegException(media::ErrorText("av_new_packet()", AVERROR(ENOMEM)));
    }
    if (size > 0) std::memcpy(packet->data, FSubtitleOut.data(), static_cast<size_t>(size));
    packet->stream_index = AOst.index;
    packet->pts = avutil.av_rescale_q(ASub.pts, kMicroseconds, AOst.st->time_base);
    if (dvb) packet->pts += 90 * static_cast<int64_t>(i == 0 ? ASub.start_display_time : ASub.end_display_time);
    packet->dts = packet->pts;
    // Text subtitles no longer carry their timing in the payload: the
    // display time travels as the packet's duration.
    if (!dvb) packet->duration = avutil.av_rescale_q(ASub.end_display_time, kMilliseconds, AOst.st->time_base);
    AOst.last_packet_end = std::max(AOst.last_packet_end, packet->pts + packet->duration);
    WriteFrame(AContext, packet.get(), &enc, AOst.bitstream_filters);
  }
}

}  // namespace engine

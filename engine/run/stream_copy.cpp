// Stream copy: a packet read from an input goes unchanged into every output
// stream that copies that input stream, with its time stamps moved into the
// output stream's time base and the output start time taken off (a subtitle
// shown across the start keeps what is left of it, from 0). A copy starts
// at a key frame unless the initial non-key frames are asked for.

#include <algorithm>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "media/ffmpeg/error_text.h"

namespace engine {

using media::ff::avcodec;
using media::ff::avutil;

void TCustomFFmpeg::CopyToOutputs(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                                  const AVPacket& APacket) {
  if (!ReachedStartTime(AIst) && !SubtitleShownAtStart(AIst, APacket)) return;
  bool copied = false;
  for (TAVOutputStream* ost : AOstTable) {
    if (ost->source_index != AIstIndex || ost->encoding_needed) continue;
    StreamCopy(*ost, AIst, APacket);
    copied = true;
  }
  // A damaged packet copied stays damaged in the output.
  if (copied && (APacket.flags & AV_PKT_FLAG_CORRUPT)) ++AIst.copied_corrupt_packets;
}

bool TCustomFFmpeg::SubtitleShownAtStart(const TAVInputStream& AIst, const AVPacket& APacket) const {
  if (AIst.st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || APacket.pts == AV_NOPTS_VALUE) return false;
  const int64_t end = avutil.av_rescale_q(APacket.pts + APacket.duration, AIst.st->time_base, kMicroseconds);
  return end > Fstart_time;
}

void TCustomFFmpeg::StreamCopy(TAVOutputStream& AOst, TAVInputStream& AIst, const AVPacket& APacket) {
  if (AOst.frame_number == 0 && !(APacket.flags & AV_PKT_FLAG_KEY) && !Fcopy_initial_nonkeyframes) return;
  const AVRational inputBase = AIst.st->time_base;
  const AVRational outputBase = AOst.st->time_base;
  const int64_t startTime = avutil.av_rescale_q(Fstart_time, kMicroseconds, outputBase);

  switch (AOst.st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      Faudio_size += APacket.size;
      break;
    case AVMEDIA_TYPE_VIDEO:
      Fvideo_size += APacket.size;
      ++AOst.sync_opts;
      break;
    default:
      break;
  }

  if (!FCopyPacket) FCopyPacket = media::MakePacket();
  // The output packet shares the input's payload.
  if (!FCopyPacket || avcodec.av_packet_ref(FCopyPacket.get(), &APacket) < 0) {
    throw FFmpegException(media::ErrorText("av_packet_ref()", AVERROR(ENOMEM)));
  }
  AVPacket& opkt = *FCopyPacket;
  // After a failed write the packet may still hold its payload.
  const media::PacketContentsHold release(&opkt);
  opkt.stream_index = AOst.index;
  opkt.pts = APacket.pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                           : avutil.av_rescale_q(APacket.pts, inputBase, outputBase) - startTime;
  opkt.dts = (APacket.dts == AV_NOPTS_VALUE ? avutil.av_rescale_q(AIst.pts, kMicroseconds, outputBase)
                                            : avutil.av_rescale_q(APacket.dts, inputBase, outputBase)) -
             startTime;
  opkt.duration = avutil.av_rescale_q(APacket.duration, inputBase, outputBase);
  opkt.time_base = outputBase;
  // A subtitle shown across the output's start keeps what is left of it.
  if (AOst.st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && opkt.pts != AV_NOPTS_VALUE && opkt.pts < 0) {
    opkt.duration = std::max<int64_t>(0, opkt.duration + opkt.pts);
    opkt.pts = 0;
    opkt.dts = 0;
  }
  const int64_t start = opkt.pts == AV_NOPTS_VALUE ? opkt.dts : opkt.pts;
  AOst.last_packet_end = std::max(AOst.last_packet_end, start + opkt.duration);

  AVCodecContext* enc = AOst.EncoderContext();
  WriteFrame(Foutput_files[static_cast<size_t>(AOst.file_index)].get(), &opkt, enc, AOst.bitstream_filters);
  if (enc) ++enc->frame_number;
  ++AOst.frame_number;
}

}  // namespace engine

// WriteFrame: every packet of a run on its way into an output file, through
// the stream's bitstream filters and the interleaving write.
//
// A filter is set up when its first packet passes, from the stream's codec
// parameters and time base (the headers are written by then) or, further down
// the chain, from what the filter before it puts out. A filter may hold a
// packet back or turn one packet into several; each packet it gives goes on
// through the rest of the chain. A write that fails raises the output's path
// and the reason.

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/output/write_failure.h"
#include "media/ffmpeg/error_text.h"
#include "platform/format.h"

namespace engine {

void TCustomFFmpeg::WriteFrame(AVFormatContext* AContext, AVPacket* APacket, AVCodecContext* ACodecContext,
                               const TBitstreamFilterChain& AFilters) {
  FilterAndWrite(AContext, APacket, ACodecContext, AFilters, 0);
}

void TCustomFFmpeg::FilterAndWrite(AVFormatContext* AContext, AVPacket* APacket, AVCodecContext* ACodecContext,
                                   const TBitstreamFilterChain& AFilters, size_t AFirst) {
  if (AFirst == AFilters.size()) {
    CheckWrite(*AContext, media::ff::avformat.av_interleaved_write_frame(AContext, APacket));
    return;
  }
  AVBSFContext& filter = *AFilters[AFirst];
  const int streamIndex = APacket->stream_index;
  const AVBSFContext* previous = AFirst > 0 ? AFilters[AFirst - 1].get() : nullptr;
  int result = BitstreamFilterInitResult(filter, *AContext->streams[streamIndex], previous);
  if (result >= 0) result = media::ff::avcodec.av_bsf_send_packet(&filter, APacket);
  if (result < 0) {
    // The filter did not take the packet: it goes on as it is.
    ReportFilterFailure(filter, streamIndex, ACodecContext, result);
    FilterAndWrite(AContext, APacket, ACodecContext, AFilters, AFirst + 1);
    return;
  }
  const media::PacketPtr filtered = media::MakePacket();
  if (!filtered) throw FFmpegException(media::ErrorText("av_packet_alloc()", AVERROR(ENOMEM)));
  for (;;) {
    result = media::ff::avcodec.av_bsf_receive_packet(&filter, filtered.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    if (result < 0) {
      ReportFilterFailure(filter, streamIndex, ACodecContext, result);
      return;
    }
    filtered->stream_index = streamIndex;
    FilterAndWrite(AContext, filtered.get(), ACodecContext, AFilters, AFirst + 1);
    media::ff::avcodec.av_packet_unref(filtered.get());
  }
}

int TCustomFFmpeg::BitstreamFilterInitResult(AVBSFContext& AFilter, const AVStream& AStream,
                                             const AVBSFContext* APrevious) {
  const auto known = Fbsf_init_results.find(&AFilter);
  if (known != Fbsf_init_results.end()) return known->second;
  // A filter before it that could not be set up lets packets pass unchanged.
  const auto previousResult = APrevious ? Fbsf_init_results.find(APrevious) : Fbsf_init_results.end();
  const bool fromPrevious = previousResult != Fbsf_init_results.end() && previousResult->second >= 0;
  int result =
      media::ff::avcodec.avcodec_parameters_copy(AFilter.par_in, fromPrevious ? APrevious->par_out : AStream.codecpar);
  AFilter.time_base_in = fromPrevious ? APrevious->time_base_out : AStream.time_base;
  if (result >= 0) result = media::ff::avcodec.av_bsf_init(&AFilter);
  Fbsf_init_results.emplace(&AFilter, result);
  return result;
}

void TCustomFFmpeg::ReportFilterFailure(const AVBSFContext& AFilter, int AStreamIndex,
                                        const AVCodecContext* ACodecContext, int AError) {
  const char* codecName = ACodecContext && ACodecContext->codec ? ACodecContext->codec->name : "copy";
  const std::string text =
      platform::Format("%s failed for stream %d, codec %s", AFilter.filter->name, AStreamIndex, codecName) + ": " +
      media::ErrorMessage(AError);
  if (Fexit_on_error) throw FFmpegException(text);
  Log(media::llError, text);
}

}  // namespace engine

// The filter graph of an encoded video stream (filter mode, option vf, or
// pictures turned upright, option autorotate): decoded pictures go into a
// buffer source, through the filters that turn them upright, a scaler to the
// encoder's size (when it differs), the drawing of burned-in bitmap
// subtitles, the user's filter text and the drawing of burned-in text
// subtitles (video/burn_in.cpp), and come out
// of a sink in the encoder's pixel format. A text that names the system's
// own filters becomes a chain of graphs joined by those filters
// (video/native_stages.cpp). Set up once per stream before the
// encoders open, rebuilt when the pictures change size or pixel format (the
// buffer source does not follow such a change), fed and drained for every
// decoded picture.

#include <cerrno>
#include <memory>
#include <span>
#include <string>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/video/bitmap_burn_filter.h"
#include "engine/video/filter_chain_plan.h"
#include "engine/video/graph_parts.h"
#include "engine/video/native_stages.h"
#include "engine/video/upright_filters.h"
#include "media/ffmpeg/error_text.h"
#include "media/filters/native_filter_registry.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avfilter;
using media::ff::avutil;

// The pixel formats the sink at the end of a library graph gives: the
// encoder's for the last graph, those of the native filter after it for
// any other.
std::span<const AVPixelFormat> SinkFormats(bool ALast, const AVPixelFormat& AEncoderFormat) {
  return ALast ? std::span<const AVPixelFormat>(&AEncoderFormat, 1) : media::NativeFilterFormats();
}

}  // namespace

int TCustomFFmpeg::BuildVideoFilterGraph(TAVInputStream& AIst, TAVOutputStream& AOst, const AVFrame& ASource) {
  const AVCodecContext& codec = *AOst.EncoderContext();
  AOst.native_chain.stages.clear();
  AOst.graph.reset(avfilter.avfilter_graph_alloc());
  AOst.input_video_filter = nullptr;
  AOst.output_video_filter = nullptr;
  if (!AOst.graph) return AVERROR(ENOMEM);
  AVFilterGraph& graph = *AOst.graph;
  TFilterChainPlan plan;
  std::string why;
  if (!PlanFilterChain(AOst.filter_text, media::NativeFilters(), plan, why)) {
    Log(media::llError, why);
    return AVERROR(EINVAL);
  }

  const AVRational aspect = ASource.sample_aspect_ratio.num ? ASource.sample_aspect_ratio
                            : AIst.st && AIst.st->sample_aspect_ratio.num ? AIst.st->sample_aspect_ratio
                                                                          : AIst.dec_ctx->sample_aspect_ratio;
  std::string sourceArgs =
      platform::Format("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", ASource.width,
                       ASource.height, ASource.format, AV_TIME_BASE, aspect.num, aspect.den);
  // The graph passes the rate on (or changes it), so the output knows how
  // long each picture it gets lasts.
  const AVRational rate = AIst.dec_ctx->framerate;
  if (rate.num > 0 && rate.den > 0) sourceArgs += platform::Format(":frame_rate=%d/%d", rate.num, rate.den);
  int result = CreateFilter(graph, &AOst.input_video_filter, "buffer", "src", sourceArgs);
  if (result < 0) return result;
  // Bitmap subtitles are drawn by a stage of their own on the fitted
  // picture; the filter text follows in that stage's graph.
  const bool bitmaps = AOst.burn_bitmaps != nullptr;
  AVFilterContext* sink = nullptr;
  result = CreateSink(graph, &sink, SinkFormats(plan.stages.empty() && !bitmaps, codec.pix_fmt));
  if (result < 0) return result;

  AVFilterContext* last = AOst.input_video_filter;
  result = AppendUprightFilters(graph, AOst.display_turn, last);
  if (result < 0) return result;
  int width = AOst.filter_scale_width;
  int height = AOst.filter_scale_height;
  int turnedWidth = ASource.width;
  int turnedHeight = ASource.height;
  TurnedSize(AOst.display_turn, turnedWidth, turnedHeight);
  if (width == 0 && (turnedWidth != AOst.filter_base_width || turnedHeight != AOst.filter_base_height)) {
    width = AOst.filter_base_width;  // the filter text gets the size it was written for
    height = AOst.filter_base_height;
  }
  if (width != 0) {
    AVFilterContext* scale = nullptr;
    result = CreateFilter(graph, &scale, "scale", "scale", platform::Format("%d:%d:flags=%d", width, height, AOst.sws_flags));
    if (result < 0) return result;
    result = avfilter.avfilter_link(last, 0, scale, 0);
    if (result < 0) return result;
    last = scale;
  }
  // Scalers the graph inserts itself (format conversions) use the same flags.
  result = SetGraphScaleFlags(graph, AOst.sws_flags);
  if (result < 0) return result;
  result = JoinWithText(graph, bitmaps ? std::string() : plan.head, last, sink);
  if (result < 0) return result;
  result = avfilter.avfilter_graph_config(&graph, nullptr);
  if (result < 0) return result;
  if (bitmaps) {
    auto burn = std::make_unique<TBitmapBurnFilter>(AOst.burn_bitmaps, avfilter.av_buffersink_get_time_base(sink),
                                                    turnedWidth, turnedHeight);
    result = AppendNativeStage(AOst.native_chain, std::move(burn), {}, plan.head, sink,
                               SinkFormats(plan.stages.empty(), codec.pix_fmt), AOst.sws_flags, sink);
    if (result < 0) return result;
  }
  for (size_t i = 0; i < plan.stages.size(); ++i) {
    const bool lastStage = i + 1 == plan.stages.size();
    result = AppendNativeStage(AOst.native_chain, plan.stages[i], sink, SinkFormats(lastStage, codec.pix_fmt),
                               AOst.sws_flags, sink);
    if (result < 0) return result;
  }
  AOst.output_video_filter = sink;
  AOst.filter_in_width = ASource.width;
  AOst.filter_in_height = ASource.height;
  AOst.filter_in_pix_fmt = ASource.format;
  return 0;
}

int TCustomFFmpeg::ConfigureVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  const AVCodecContext& icodec = *AIst.dec_ctx;
  // Subtitles are drawn last, on the picture at its final size and shape.
  AOst.filter_text = AOst.avfilter;
  if (!AOst.burn_text.empty()) AOst.filter_text += (AOst.filter_text.empty() ? "" : ",") + AOst.burn_text;
  AOst.avfilter.clear();
  AOst.filter_base_width = icodec.width;
  AOst.filter_base_height = icodec.height;
  TurnedSize(AOst.display_turn, AOst.filter_base_width, AOst.filter_base_height);
  const bool scaled = codec.width != AOst.filter_base_width || codec.height != AOst.filter_base_height;
  AOst.filter_scale_width = scaled ? codec.width : 0;
  AOst.filter_scale_height = scaled ? codec.height : 0;
  // The decoder's geometry stands for the pictures to come.
  media::FramePtr source = media::MakeFrame();
  if (!source) return AVERROR(ENOMEM);
  source->width = icodec.width;
  source->height = icodec.height;
  source->format = icodec.pix_fmt;
  const int result = BuildVideoFilterGraph(AIst, AOst, *source);
  if (result < 0) return result;

  codec.width = avfilter.av_buffersink_get_w(AOst.output_video_filter);
  codec.height = avfilter.av_buffersink_get_h(AOst.output_video_filter);
  const AVRational outputAspect =
      AOst.frame_aspect_ratio != 0
          ? avutil.av_d2q(static_cast<double>(AOst.frame_aspect_ratio) * codec.height / codec.width, 255)
          : avfilter.av_buffersink_get_sample_aspect_ratio(AOst.output_video_filter);
  codec.sample_aspect_ratio = outputAspect;
  if (AOst.st) AOst.st->sample_aspect_ratio = outputAspect;
  return 0;
}

void TCustomFFmpeg::OpenVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst) {
  if (ConfigureVideoFilters(AIst, AOst) != 0) throw FFmpegException("Error opening filters!");
}

int TCustomFFmpeg::PushFilterPicture(TAVInputStream& AIst, TAVOutputStream& AOst, AVFrame& APicture) {
  if (APicture.sample_aspect_ratio.num == 0 && AIst.st) APicture.sample_aspect_ratio = AIst.st->sample_aspect_ratio;
  const bool changed = APicture.width != AOst.filter_in_width || APicture.height != AOst.filter_in_height ||
                       APicture.format != AOst.filter_in_pix_fmt;
  if (changed) {
    Log(media::llInfo, "Input stream #%d.%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s",
        AIst.file_index, AIst.st ? AIst.st->index : 0, AOst.filter_in_width, AOst.filter_in_height,
        avutil.av_get_pix_fmt_name(static_cast<AVPixelFormat>(AOst.filter_in_pix_fmt)), APicture.width,
        APicture.height, avutil.av_get_pix_fmt_name(static_cast<AVPixelFormat>(APicture.format)));
  }
  if (changed || AOst.filter_ended) {
    if (BuildVideoFilterGraph(AIst, AOst, APicture) < 0) throw FFmpegException("Error opening filters!");
    AOst.filter_ended = false;
  }
  APicture.pts = AIst.pts;
  int result = avfilter.av_buffersrc_add_frame_flags(AOst.input_video_filter, &APicture, AV_BUFFERSRC_FLAG_KEEP_REF);
  if (result >= 0) result = PumpNativeStages(AOst.native_chain);
  if (result < 0) Log(media::llError, media::ErrorText("Error while feeding the filter graph", result));
  return result;
}

void TCustomFFmpeg::FlushVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst) {
  if (!AOst.input_video_filter || AOst.filter_ended) return;
  AOst.filter_ended = true;
  int result = avfilter.av_buffersrc_add_frame_flags(AOst.input_video_filter, nullptr, 0);
  if (result >= 0) result = PumpNativeStages(AOst.native_chain);
  if (result < 0) {
    Log(media::llError, media::ErrorText("Error while feeding the filter graph", result));
    return;
  }
  OutputFilteredPictures(AOst, AIst);
}

int TCustomFFmpeg::PullFilterPicture(TAVInputStream& AIst, TAVOutputStream& AOst) {
  if (!AOst.picref) {
    AOst.picref = media::MakeFrame();
    if (!AOst.picref) return AVERROR(ENOMEM);
  }
  avutil.av_frame_unref(AOst.picref.get());
  const int result = avfilter.av_buffersink_get_frame(AOst.output_video_filter, AOst.picref.get());
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
  if (result < 0) return result;
  if (AOst.picref->pts != AV_NOPTS_VALUE) {
    AIst.pts = avutil.av_rescale_q(AOst.picref->pts, avfilter.av_buffersink_get_time_base(AOst.output_video_filter),
                                   kMicroseconds);
  }
  if (AOst.frame_aspect_ratio == 0) AOst.EncoderContext()->sample_aspect_ratio = AOst.picref->sample_aspect_ratio;
  return 1;
}

}  // namespace engine

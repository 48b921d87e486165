// The filter graph of an encoded video stream (filter mode, option vf):
// decoded pictures go into a buffer source, through a scaler to the
// encoder's size (when it differs) and the user's filter text, and come out
// of a sink in the encoder's pixel format. Set up once per stream before the
// encoders open, rebuilt when the pictures change size or pixel format (the
// buffer source does not follow such a change), fed and drained for every
// decoded picture.

#include <cerrno>
#include <string>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "media/error_text.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avfilter;
using media::ff::avutil;

// One end of the filter text: pad 0 of AFilter under the label AName.
media::FilterInOutPtr TextEnd(const char* AName, AVFilterContext* AFilter) {
  media::FilterInOutPtr end(avfilter.avfilter_inout_alloc());
  if (!end) return end;
  end->name = avutil.av_strdup(AName);
  end->filter_ctx = AFilter;
  end->pad_idx = 0;
  end->next = nullptr;
  if (!end->name) end.reset();
  return end;
}

// Puts AText between ALast (the text's input "in") and ASink (its output "out").
int ParseFilterText(AVFilterGraph& AGraph, const std::string& AText, AVFilterContext* ALast, AVFilterContext* ASink) {
  media::FilterInOutPtr outputs = TextEnd("in", ALast);
  media::FilterInOutPtr inputs = TextEnd("out", ASink);
  if (!outputs || !inputs) return AVERROR(ENOMEM);
  AVFilterInOut* openInputs = inputs.release();
  AVFilterInOut* openOutputs = outputs.release();
  const int result = avfilter.avfilter_graph_parse_ptr(&AGraph, AText.c_str(), &openInputs, &openOutputs, nullptr);
  inputs.reset(openInputs);
  outputs.reset(openOutputs);
  return result < 0 ? result : 0;
}

int CreateFilter(AVFilterGraph& AGraph, AVFilterContext** AFilter, const char* AKind, const char* AName,
                 const std::string& AArgs) {
  return avfilter.avfilter_graph_create_filter(AFilter, avfilter.avfilter_get_by_name(AKind), AName,
                                               AArgs.empty() ? nullptr : AArgs.c_str(), nullptr, &AGraph);
}

}  // namespace

int TCustomFFmpeg::BuildVideoFilterGraph(TAVInputStream& AIst, TAVOutputStream& AOst, const AVFrame& ASource) {
  const AVCodecContext& codec = *AOst.EncoderContext();
  AOst.graph.reset(avfilter.avfilter_graph_alloc());
  AOst.input_video_filter = nullptr;
  AOst.output_video_filter = nullptr;
  if (!AOst.graph) return AVERROR(ENOMEM);
  AVFilterGraph& graph = *AOst.graph;

  const AVRational aspect = ASource.sample_aspect_ratio.num ? ASource.sample_aspect_ratio
                            : AIst.st && AIst.st->sample_aspect_ratio.num ? AIst.st->sample_aspect_ratio
                                                                          : AIst.dec_ctx->sample_aspect_ratio;
  const std::string sourceArgs =
      platform::Format("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", ASource.width,
                       ASource.height, ASource.format, AV_TIME_BASE, aspect.num, aspect.den);
  int result = CreateFilter(graph, &AOst.input_video_filter, "buffer", "src", sourceArgs);
  if (result < 0) return result;
  result = CreateFilter(graph, &AOst.output_video_filter, "buffersink", "out", {});
  if (result < 0) return result;
  // The sink gives the encoder's pixel format alone.
  const AVPixelFormat formats[] = {codec.pix_fmt};
  result = avutil.av_opt_set_bin(AOst.output_video_filter, "pix_fmts", reinterpret_cast<const uint8_t*>(formats),
                                 sizeof formats, AV_OPT_SEARCH_CHILDREN);
  if (result < 0) return result;

  AVFilterContext* last = AOst.input_video_filter;
  int width = AOst.filter_scale_width;
  int height = AOst.filter_scale_height;
  if (width == 0 && (ASource.width != AOst.filter_base_width || ASource.height != AOst.filter_base_height)) {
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
  graph.scale_sws_opts = avutil.av_strdup(platform::Format("flags=0x%X", AOst.sws_flags).c_str());
  if (!graph.scale_sws_opts) return AVERROR(ENOMEM);

  if (!AOst.filter_text.empty()) {
    result = ParseFilterText(graph, AOst.filter_text, last, AOst.output_video_filter);
  } else {
    result = avfilter.avfilter_link(last, 0, AOst.output_video_filter, 0);
  }
  if (result < 0) return result;
  result = avfilter.avfilter_graph_config(&graph, nullptr);
  if (result < 0) return result;
  AOst.filter_in_width = ASource.width;
  AOst.filter_in_height = ASource.height;
  AOst.filter_in_pix_fmt = ASource.format;
  return 0;
}

int TCustomFFmpeg::ConfigureVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst) {
  AVCodecContext& codec = *AOst.EncoderContext();
  const AVCodecContext& icodec = *AIst.dec_ctx;
  AOst.filter_text = AOst.avfilter;
  AOst.avfilter.clear();
  AOst.filter_base_width = icodec.width;
  AOst.filter_base_height = icodec.height;
  const bool scaled = codec.width != icodec.width || codec.height != icodec.height;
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
  const int result =
      avfilter.av_buffersrc_add_frame_flags(AOst.input_video_filter, &APicture, AV_BUFFERSRC_FLAG_KEEP_REF);
  if (result < 0) Log(media::llError, media::ErrorText("Error while feeding the filter graph", result));
  return result;
}

void TCustomFFmpeg::FlushVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst) {
  if (!AOst.input_video_filter || AOst.filter_ended) return;
  AOst.filter_ended = true;
  const int result = avfilter.av_buffersrc_add_frame_flags(AOst.input_video_filter, nullptr, 0);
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

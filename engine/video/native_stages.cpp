/*
 * Runs the native filters between library graphs. AppendNativeStage is called once per stage, in
 * chain order. It reads the previous graph's configured sink, lets the filter report its output
 * geometry, and builds the stage's own graph ending in a new sink, which the caller passes on as
 * the next stage's upstream sink. PumpNativeStages then moves pictures down the stages through one
 * shared frame.
 */
#include "engine/video/native_stages.h"

#include <cerrno>
#include <string>
#include <utility>

#include "engine/video/graph_parts.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avfilter;
using media::ff::avutil;

// A sink's values are settled only once its graph is configured, so ASink must belong to a
// configured graph.
media::TPictureGeometry SinkGeometry(AVFilterContext* ASink) {
  media::TPictureGeometry geometry;
  geometry.width = avfilter.av_buffersink_get_w(ASink);
  geometry.height = avfilter.av_buffersink_get_h(ASink);
  geometry.format = static_cast<AVPixelFormat>(avfilter.av_buffersink_get_format(ASink));
  geometry.sample_aspect_ratio = avfilter.av_buffersink_get_sample_aspect_ratio(ASink);
  return geometry;
}

int BuildStageGraph(TNativeStage& AStage, const media::TPictureGeometry& AGeometry, AVRational ATimeBase,
                    const std::string& AText, std::span<const AVPixelFormat> AFormats, int ASwsFlags,
                    AVFilterContext*& ASink) {
  AStage.graph.reset(avfilter.avfilter_graph_alloc());
  if (!AStage.graph) return AVERROR(ENOMEM);
  AVFilterGraph& graph = *AStage.graph;
  const AVRational sar = AGeometry.sample_aspect_ratio;
  // An unknown aspect ratio (numerator 0) is written as 0/1. The time base is the upstream sink's,
  // so picture times pass through without rescaling.
  const std::string sourceArgs =
      platform::Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", AGeometry.width,
                       AGeometry.height, static_cast<int>(AGeometry.format), ATimeBase.num, ATimeBase.den,
                       sar.num, sar.num ? sar.den : 1);
  // The steps run only while each succeeds; the first error is returned and leaves the partly
  // built graph in AStage for the caller to drop.
  int result = CreateFilter(graph, &AStage.source, "buffer", "src", sourceArgs);
  if (result >= 0) result = CreateSink(graph, &ASink, AFormats);
  if (result >= 0) result = SetGraphScaleFlags(graph, ASwsFlags);
  if (result >= 0) result = JoinWithText(graph, AText, AStage.source, ASink);
  if (result >= 0) result = avfilter.avfilter_graph_config(&graph, nullptr);
  return result;
}

}  // namespace

int AppendNativeStage(TNativeChain& AChain, const TNativeStagePlan& AStage, AVFilterContext* AUpstreamSink,
                      std::span<const AVPixelFormat> AFormats, int ASwsFlags, AVFilterContext*& ASink) {
  // Each call makes a fresh filter from the record.
  return AppendNativeStage(AChain, AStage.record->create(), AStage.args, AStage.text, AUpstreamSink, AFormats,
                           ASwsFlags, ASink);
}

int AppendNativeStage(TNativeChain& AChain, std::unique_ptr<media::TNativeFilter> AFilter, const std::string& AArgs,
                      const std::string& AText, AVFilterContext* AUpstreamSink, std::span<const AVPixelFormat> AFormats,
                      int ASwsFlags, AVFilterContext*& ASink) {
  if (!AChain.picture) AChain.picture = media::MakeFrame();
  if (!AChain.picture) return AVERROR(ENOMEM);
  TNativeStage stage;
  stage.sink = AUpstreamSink;
  stage.filter = std::move(AFilter);
  // Init takes the arguments before Configure sees the input geometry; Configure fills output,
  // which sizes the new buffer source.
  int result = stage.filter->Init(AArgs);
  if (result < 0) return result;
  media::TPictureGeometry output;
  result = stage.filter->Configure(SinkGeometry(AUpstreamSink), output);
  if (result < 0) return result;
  result = BuildStageGraph(stage, output, avfilter.av_buffersink_get_time_base(AUpstreamSink), AText, AFormats,
                           ASwsFlags, ASink);
  if (result < 0) return result;
  // The stage joins the chain only when every step succeeded. On failure the local stage and its
  // graph are destroyed, and AChain keeps its earlier stages.
  AChain.stages.push_back(std::move(stage));
  return 0;
}

namespace {

// Moves the pictures ready at AStage's sink through its filter into its
// graph; at the end of them, ends the graph's input.
int PumpStage(TNativeStage& AStage, AVFrame& APicture) {
  while (!AStage.ended) {
    int result = avfilter.av_buffersink_get_frame(AStage.sink, &APicture);
    // EAGAIN means nothing more is ready now; the stage is pumped again after the next feeding.
    if (result == AVERROR(EAGAIN)) return 0;
    if (result == AVERROR_EOF) {
      AStage.ended = true;
      // Setting ended stops later pumps from reading the finished sink again.
      return avfilter.av_buffersrc_add_frame_flags(AStage.source, nullptr, 0);
    }
    if (result >= 0) result = AStage.filter->Filter(APicture);
    // The source takes the picture's contents over and leaves it blank.
    if (result >= 0) result = avfilter.av_buffersrc_add_frame_flags(AStage.source, &APicture, 0);
    // Unreferencing on every path leaves the shared frame blank for the next picture and the next
    // stage.
    avutil.av_frame_unref(&APicture);
    if (result < 0) return result;
  }
  return 0;
}

}  // namespace

int PumpNativeStages(TNativeChain& AChain) {
  // Vector order follows the chain, so a picture one stage puts into its graph can be taken from
  // that graph's sink by the next stage in the same call.
  for (TNativeStage& stage : AChain.stages) {
    const int result = PumpStage(stage, *AChain.picture);
    if (result < 0) return result;
  }
  return 0;
}

}  // namespace engine

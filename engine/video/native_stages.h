#pragma once

// The native filters of a stream's filter chain (engine/video/filter_chain_plan.h),
// each between the buffer sink of the library graph before it and the buffer
// source of a library graph of its own after it. Run thread.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/video/filter_chain_plan.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/filters/native_filter.h"

namespace engine {

struct TNativeStage {
  std::unique_ptr<media::TNativeFilter> filter;
  AVFilterContext* sink = nullptr;    // end of the graph before; that graph owns it
  media::FilterGraphPtr graph;        // from source to the next sink
  AVFilterContext* source = nullptr;  // owned by graph
  bool ended = false;                 // the end of the pictures was passed on
};

struct TNativeChain {
  std::vector<TNativeStage> stages;
  media::FramePtr picture;  // the picture moving between graphs, reused
};

// Adds AStage's filter after AUpstreamSink (a configured graph's sink) to
// AChain, with its graph of AStage's text ending in a sink that gives one of
// AFormats; ASink receives that sink. 0, or a negative error code.
int AppendNativeStage(TNativeChain& AChain, const TNativeStagePlan& AStage, AVFilterContext* AUpstreamSink,
                      std::span<const AVPixelFormat> AFormats, int ASwsFlags, AVFilterContext*& ASink);
// The same for a filter made by the engine itself, started with AArgs,
// its graph of AText.
int AppendNativeStage(TNativeChain& AChain, std::unique_ptr<media::TNativeFilter> AFilter, const std::string& AArgs,
                      const std::string& AText, AVFilterContext* AUpstreamSink, std::span<const AVPixelFormat> AFormats,
                      int ASwsFlags, AVFilterContext*& ASink);

// Moves every picture that is ready through the native stages, in order,
// and passes the end of the pictures on. 0, or a negative error code.
int PumpNativeStages(TNativeChain& AChain);

}  // namespace engine

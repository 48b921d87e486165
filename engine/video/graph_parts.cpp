/*
 * Helpers that build pieces of a library filter graph; each returns a negative library error code
 * on failure and 0 or more on success.
 */
#include "engine/video/graph_parts.h"

#include <cerrno>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avfilter;
using media::ff::avutil;

// One end of a filter text: pad 0 of AFilter under the label AName.
media::FilterInOutPtr TextEnd(const char* AName, AVFilterContext* AFilter) {
  media::FilterInOutPtr end(avfilter.avfilter_inout_alloc());
  if (!end) return end;
  end->name = avutil.av_strdup(AName);
  end->filter_ctx = AFilter;
  end->pad_idx = 0;
  end->next = nullptr;
  // An end without its label is of no use, so the whole entry is freed and null returned, which
  // JoinWithText reports as out of memory.
  if (!end->name) end.reset();
  return end;
}

}  // namespace

int CreateFilter(AVFilterGraph& AGraph, AVFilterContext** AFilter, const char* AKind, const char* AName,
                 const std::string& AArgs) {
  // Empty arguments become a null pointer, which leaves the filter at its defaults.
  return avfilter.avfilter_graph_create_filter(AFilter, avfilter.avfilter_get_by_name(AKind), AName,
                                               AArgs.empty() ? nullptr : AArgs.c_str(), nullptr, &AGraph);
}

int CreateSink(AVFilterGraph& AGraph, AVFilterContext** ASink, std::span<const AVPixelFormat> AFormats) {
  const int result = CreateFilter(AGraph, ASink, "buffersink", "out", {});
  if (result < 0) return result;
  // pix_fmts is set as a binary list, so a single format takes sizeof(AVPixelFormat) bytes.
  return avutil.av_opt_set_bin(*ASink, "pix_fmts", reinterpret_cast<const uint8_t*>(AFormats.data()),
                               static_cast<int>(AFormats.size_bytes()), AV_OPT_SEARCH_CHILDREN);
}

int JoinWithText(AVFilterGraph& AGraph, const std::string& AText, AVFilterContext* AFrom, AVFilterContext* ATo) {
  if (AText.empty()) return avfilter.avfilter_link(AFrom, 0, ATo, 0);
  // The text's unlabelled input takes AFrom's output under "in", and its unlabelled output feeds
  // ATo under "out"; "hflip" gives AFrom, then hflip, then ATo.
  media::FilterInOutPtr outputs = TextEnd("in", AFrom);
  media::FilterInOutPtr inputs = TextEnd("out", ATo);
  if (!outputs || !inputs) return AVERROR(ENOMEM);
  // Ownership moves to raw pointers for the parse call, which may change the lists; whatever ends
  // are left are taken back afterwards and freed.
  AVFilterInOut* openInputs = inputs.release();
  AVFilterInOut* openOutputs = outputs.release();
  const int result = avfilter.avfilter_graph_parse_ptr(&AGraph, AText.c_str(), &openInputs, &openOutputs, nullptr);
  inputs.reset(openInputs);
  outputs.reset(openOutputs);
  return result < 0 ? result : 0;
}

int SetGraphScaleFlags(AVFilterGraph& AGraph, int ASwsFlags) {
  AGraph.scale_sws_opts = avutil.av_strdup(platform::Format("flags=0x%X", ASwsFlags).c_str());
  return AGraph.scale_sws_opts ? 0 : AVERROR(ENOMEM);
}

}  // namespace engine

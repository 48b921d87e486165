/*
 * Deinterlaces decoded pictures in place through a private graph of buffer, yadif and buffersink.
 * Deinterlace calls Configure, which keeps the graph while width, height and pixel format stay the
 * same and otherwise has Build make a fresh one. Feed then pushes a new reference to the picture
 * and drains the sink. Pictures enter with counter times from next_pts_, which no rebuild resets.
 */
#include "engine/video/deinterlacer.h"

#include <string>

#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avfilter;
using media::ff::avutil;

// Every picture is deinterlaced (not only those flagged interlaced), one
// output picture per input picture, field order taken from the picture.
constexpr const char* kYadifArgs = "mode=send_frame:parity=auto:deint=all";

}  // namespace

bool TDeinterlacer::Deinterlace(AVFrame& APicture) {
  if (!Configure(APicture)) return false;
  media::FramePtr output = media::MakeFrame();
  if (!output) return false;
  // The first feeding gives out the previous picture (or nothing at the
  // start), the second one this picture.
  if (!Feed(APicture, *output) || !Feed(APicture, *output) || !output->data[0]) return false;
  // Properties are copied before APicture is unreferenced, so the output takes the original times
  // and flags instead of the counter time it carried out of the graph.
  if (avutil.av_frame_copy_props(output.get(), &APicture) < 0) return false;
  avutil.av_frame_unref(&APicture);
  avutil.av_frame_move_ref(&APicture, output.get());
  return true;
}

bool TDeinterlacer::Configure(const AVFrame& APicture) {
  // A failed earlier build leaves graph_ empty, so the next picture tries again even with the same
  // geometry.
  if (graph_ && APicture.width == width_ && APicture.height == height_ && APicture.format == format_) return true;
  // Freeing the graph frees its filters too, so the pointers into it are cleared along with it.
  graph_.reset();
  source_ = sink_ = nullptr;
  if (Build(APicture)) {
    width_ = APicture.width;
    height_ = APicture.height;
    format_ = APicture.format;
    return true;
  }
  graph_.reset();
  return false;
}

bool TDeinterlacer::Build(const AVFrame& APicture) {
  graph_.reset(avfilter.avfilter_graph_alloc());
  if (!graph_) return false;
  // A zero denominator means no aspect ratio is known, so 0/1 is passed instead.
  const AVRational aspect = APicture.sample_aspect_ratio.den ? APicture.sample_aspect_ratio : AVRational{0, 1};
  // time_base=1/1 fits the counter times from next_pts_, which rise by one for each feeding.
  const std::string sourceArgs = platform::Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=%d/%d",
                                                  APicture.width, APicture.height, APicture.format, aspect.num,
                                                  aspect.den);
  AVFilterContext* yadif = nullptr;
  if (avfilter.avfilter_graph_create_filter(&source_, avfilter.avfilter_get_by_name("buffer"), "src",
                                            sourceArgs.c_str(), nullptr, graph_.get()) < 0 ||
      avfilter.avfilter_graph_create_filter(&yadif, avfilter.avfilter_get_by_name("yadif"), "yadif", kYadifArgs,
                                            nullptr, graph_.get()) < 0 ||
      avfilter.avfilter_graph_create_filter(&sink_, avfilter.avfilter_get_by_name("buffersink"), "out", nullptr,
                                            nullptr, graph_.get()) < 0) {
    return false;
  }
  // The picture comes back in its own pixel format.
  const AVPixelFormat formats[] = {static_cast<AVPixelFormat>(APicture.format)};
  if (avutil.av_opt_set_bin(sink_, "pix_fmts", reinterpret_cast<const uint8_t*>(formats), sizeof formats,
                            AV_OPT_SEARCH_CHILDREN) < 0) {
    return false;
  }
  return avfilter.avfilter_link(source_, 0, yadif, 0) >= 0 && avfilter.avfilter_link(yadif, 0, sink_, 0) >= 0 &&
         avfilter.avfilter_graph_config(graph_.get(), nullptr) >= 0;
}

bool TDeinterlacer::Feed(const AVFrame& AInput, AVFrame& AOutput) {
  media::FramePtr input = media::MakeFrame();
  media::FramePtr taken = media::MakeFrame();
  // A new reference is fed because the buffer source takes over and blanks what it is given;
  // AInput stays untouched.
  if (!input || !taken || avutil.av_frame_ref(input.get(), &AInput) < 0) return false;
  input->pts = next_pts_++;
  if (avfilter.av_buffersrc_add_frame_flags(source_, input.get(), 0) < 0) return false;
  // Every picture ready at the sink is taken and replaces the one before it in AOutput, so only
  // the last remains. The result is true even when nothing came out, which Deinterlace checks
  // through data[0].
  while (avfilter.av_buffersink_get_frame(sink_, taken.get()) >= 0) {
    avutil.av_frame_unref(&AOutput);
    avutil.av_frame_move_ref(&AOutput, taken.get());
  }
  return true;
}

}  // namespace engine

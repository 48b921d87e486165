#pragma once

// Owning handles for every FFmpeg object the system holds. Each deleter frees
// its object through the loaded entry-point tables, so nothing is freed by
// hand and nothing of FFmpeg is linked. A handle must be released while the
// library that made the object is still loaded.

#include <memory>

#include "media/ffmpeg/ffmpeg_api.h"

namespace media {

struct CodecContextDeleter {
  void operator()(AVCodecContext* p) const { ff::avcodec.avcodec_free_context(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* p) const { ff::avutil.av_frame_free(&p); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { ff::avcodec.av_packet_free(&p); }
};
// An input context opened with avformat_open_input.
// (host_stream_io.cpp: also frees an I/O context over a host's stream.)
void CloseInputContext(AVFormatContext* AContext);
void CloseAVIO(AVIOContext** APb);
struct InputFormatContextDeleter {
  void operator()(AVFormatContext* p) const { CloseInputContext(p); }
};
// An output (or never-opened) context: its I/O is closed when the muxer
// opened one, then the context is freed.
struct OutputFormatContextDeleter {
  void operator()(AVFormatContext* p) const {
    if (p->oformat && !(p->oformat->flags & AVFMT_NOFILE) && p->pb) CloseAVIO(&p->pb);
    ff::avformat.avformat_free_context(p);
  }
};
struct SwsContextDeleter {
  void operator()(SwsContext* p) const { ff::swscale.sws_freeContext(p); }
};
struct SwrContextDeleter {
  void operator()(SwrContext* p) const { ff::swresample.swr_free(&p); }
};
struct FilterGraphDeleter {
  void operator()(AVFilterGraph* p) const { ff::avfilter.avfilter_graph_free(&p); }
};
// A list of filter pads to connect (avfilter_inout_alloc), with its successors.
struct FilterInOutDeleter {
  void operator()(AVFilterInOut* p) const { ff::avfilter.avfilter_inout_free(&p); }
};
struct AudioFifoDeleter {
  void operator()(AVAudioFifo* p) const { ff::avutil.av_audio_fifo_free(p); }
};
struct DictionaryDeleter {
  void operator()(AVDictionary* p) const { ff::avutil.av_dict_free(&p); }
};
struct BsfContextDeleter {
  void operator()(AVBSFContext* p) const { ff::avcodec.av_bsf_free(&p); }
};
struct BufferPoolDeleter {
  void operator()(AVBufferPool* p) const { ff::avutil.av_buffer_pool_uninit(&p); }
};
// An I/O context of our own (avio_alloc_context) with its av_malloc'd
// buffer. An input that reads through it leaves it alone
// (AVFMT_FLAG_CUSTOM_IO), so it is released after that input is closed.
struct OwnIOContextDeleter {
  void operator()(AVIOContext* p) const {
    ff::avutil.av_freep(&p->buffer);
    ff::avformat.avio_context_free(&p);
  }
};
// A decoded subtitle (avcodec_decode_subtitle2): its rectangles go back,
// then the record itself (made by MakeSubtitle).
struct SubtitleDeleter {
  void operator()(AVSubtitle* p) const {
    ff::avcodec.avsubtitle_free(p);
    std::default_delete<AVSubtitle>()(p);
  }
};
// Memory from av_malloc and its relatives.
struct AvFreeDeleter {
  void operator()(void* p) const { ff::avutil.av_free(p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using InputFormatContextPtr = std::unique_ptr<AVFormatContext, InputFormatContextDeleter>;
using OutputFormatContextPtr = std::unique_ptr<AVFormatContext, OutputFormatContextDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;
using BsfContextPtr = std::unique_ptr<AVBSFContext, BsfContextDeleter>;
using BufferPoolPtr = std::unique_ptr<AVBufferPool, BufferPoolDeleter>;
using OwnIOContextPtr = std::unique_ptr<AVIOContext, OwnIOContextDeleter>;
using SubtitlePtr = std::unique_ptr<AVSubtitle, SubtitleDeleter>;
template <typename T>
using AvMemPtr = std::unique_ptr<T, AvFreeDeleter>;

// Scoped hold on the contents of a frame or packet the caller keeps: when
// the hold ends, the contents go back (av_frame_unref / av_packet_unref) and
// the object stays, ready for reuse.
struct FrameContentsRelease {
  void operator()(AVFrame* p) const { ff::avutil.av_frame_unref(p); }
};
struct PacketContentsRelease {
  void operator()(AVPacket* p) const { ff::avcodec.av_packet_unref(p); }
};
using FrameContentsHold = std::unique_ptr<AVFrame, FrameContentsRelease>;
using PacketContentsHold = std::unique_ptr<AVPacket, PacketContentsRelease>;

// The only ways to allocate frames and packets; null when out of memory.
inline FramePtr MakeFrame() { return FramePtr(ff::avutil.av_frame_alloc()); }
inline PacketPtr MakePacket() { return PacketPtr(ff::avcodec.av_packet_alloc()); }
// A blank subtitle record, for a decoder to fill.
inline SubtitlePtr MakeSubtitle() { return SubtitlePtr(std::make_unique<AVSubtitle>().release()); }

}  // namespace media

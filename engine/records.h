#pragma once

// The plain records in which an engine keeps its input files, input and
// output streams and the stream, metadata and chapter maps, plus the lists of
// the codecs it has opened.
//
// A media stream no longer carries a codec context: each input stream record
// owns its decoder context (dec_ctx) and each output stream record its encoder
// context (enc_ctx). Everything that reads "the stream's codec" reads that
// context. Records are created zero-filled (value-initialised) and owned by the
// engine that made them; everything they own is released with them, so they
// must go before the media libraries are unloaded.

#include <array>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/video/bitmap_subtitles.h"
#include "engine/video/native_stages.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/probe/display_turn.h"

namespace engine {

// The engine's own clock unit: stream positions (pts, next_pts, start and
// recording times) are kept in microseconds.
inline constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// Closes a C file handle (the two-pass statistics file).
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A chain of bitstream filters, applied in order when a packet is written.
// Shared: in join mode the output slots of one file write the same streams
// and hand their packets through the same chains.
using TBitstreamFilterChain = std::vector<std::shared_ptr<AVBSFContext>>;

// One opened input file.
struct TAVInputFile {
  media::InputFormatContextPtr ctx;  // the demuxer context
  int32_t eof_reached = 0;
  int32_t ist_index = 0;  // index of the file's first stream in Finput_streams
  int32_t buffer_size = 0;
  int32_t nb_streams = 0;
};

// One stream of an input file.
struct TAVInputStream {
  int32_t file_index = 0;
  AVStream* st = nullptr;          // owned by the input file's context
  media::CodecContextPtr dec_ctx;  // the decoder context of the stream
  int32_t discard = 0;             // 1 = no output stream uses it
  int32_t decoding_needed = 0;
  int64_t sample_index = 0;
  int32_t frame_number = 0;  // frames decoded so far
  int64_t start = 0;         // wall clock at run start, microseconds (rate emulation)
  int64_t next_pts = 0;      // microseconds; AV_NOPTS_VALUE = none
  int64_t pts = 0;           // microseconds; AV_NOPTS_VALUE = none
  int32_t is_start = 0;      // 1 until the first audio synchronisation correction
  int32_t showed_multi_packet_warning = 0;
  int32_t is_past_recording_time = 0;
  int32_t decoder_flushed = 0;
  int32_t used = 0;  // join mode: already claimed by an output stream
  media::FramePtr filter_frame;
  int32_t has_filter_frame = 0;
  // Damage met (run/damage_counts.h): packets the demuxer flagged corrupt,
  // those of them copied into an output as they are, and pictures the
  // decoder marked damaged (concealed or corrupt) or whose packet it
  // rejected.
  int64_t corrupt_packets = 0;
  int64_t copied_corrupt_packets = 0;
  int64_t damaged_pictures = 0;
};

// What an encoder said about the last packet it gave out, in place of the
// "coded frame" its context no longer has: the packet's key flag and, when the
// encoder attaches them, the quality side data (quality in lambda units, i.e.
// quantiser x FF_QP2LAMBDA; picture type; squared errors per plane when PSNR
// is asked). has_quality is false until a packet carried quality data.
struct TCodedFrameInfo {
  bool key_frame = false;
  bool has_quality = false;
  int32_t quality = 0;
  AVPictureType pict_type = AV_PICTURE_TYPE_NONE;
  std::array<uint64_t, 4> error{};
};

// One output stream.
struct TAVOutputStream {
  int32_t file_index = 0;              // output file number
  int32_t index = 0;                   // stream number inside that file
  int32_t source_index = 0;            // index into Finput_streams of the source
  AVStream* st = nullptr;              // owned by the output file's context
  media::CodecContextPtr enc_ctx;      // the encoder context of the stream
  int32_t encoding_needed = 0;         // 1 = encoded, 0 = stream copy
  int32_t frame_number = 0;            // frames (packets when copied) written so far
  TAVInputStream* sync_ist = nullptr;  // input stream whose clock drives synchronisation
  int64_t sync_opts = 0;               // output position in encoder time-base units
  TBitstreamFilterChain bitstream_filters;
  const AVCodec* enc = nullptr;  // the encoder
  // Picture scaling.
  int32_t video_resample = 0;
  media::FramePtr resample_frame;
  media::SwsContextPtr img_resample_ctx;
  int32_t resample_height = 0;
  int32_t resample_width = 0;
  int32_t resample_pix_fmt = 0;
  AVRational frame_rate{0, 0};
  float frame_aspect_ratio = 0;  // requested display aspect, 0 = none
  // Forced key frames, in encoder time base; forced_kf_count mirrors the size.
  std::vector<int64_t> forced_kf_pts;
  int32_t forced_kf_count = 0;
  int32_t forced_kf_index = 0;
  // Audio resampling and sample-format conversion.
  int32_t audio_resample = 0;
  media::SwrContextPtr resample;
  int32_t resample_sample_fmt = 0;
  int32_t resample_channels = 0;
  int32_t resample_sample_rate = 0;
  int32_t reformat_pair = 0;  // (output, input) sample formats of reformat_ctx; -6 = none
  media::SwrContextPtr reformat_ctx;
  media::AudioFifoPtr fifo;  // samples waiting for a whole encoder frame
  FilePtr logfile;           // pass-1 statistics file
  // Filter graph (filter mode); the two filter contexts belong to graph.
  AVFilterContext* output_video_filter = nullptr;
  AVFilterContext* input_video_filter = nullptr;
  media::FramePtr picref;  // picture taken from the graph
  std::string avfilter;    // filter description; emptied once parsed
  // The filters that draw a subtitle stream into the pictures, after the
  // filter description (video/burn_in.cpp); empty: none.
  std::string burn_text;
  // The bitmap subtitles drawn into the pictures right after they are
  // fitted (video/bitmap_burn_filter.h); null: none.
  std::shared_ptr<TBitmapSubtitles> burn_bitmaps;
  media::FilterGraphPtr graph;
  // The native filters of the filter text and the graphs after them; the
  // sink of the last one (or of graph, when there are none) is
  // output_video_filter. Run thread.
  TNativeChain native_chain;
  // What the graph was built for, kept to rebuild it when the pictures
  // change geometry: the filter text, the input size it was designed for
  // (as turned upright), the size its own scaler gives (0 x 0: none), and the
  // geometry its source takes now. Run thread.
  std::string filter_text;
  int32_t filter_base_width = 0;
  int32_t filter_base_height = 0;
  int32_t filter_scale_width = 0;
  int32_t filter_scale_height = 0;
  int32_t filter_in_width = 0;
  int32_t filter_in_height = 0;
  int32_t filter_in_pix_fmt = AV_PIX_FMT_NONE;
  bool filter_ended = false;  // the graph has had the end of its input
  // Whether the stream puts pictures upright (option autorotate, taken when
  // the stream is created), and the turn its input is shown with, which the
  // first filters of the graph undo (set up with the encoder; none when the
  // pictures are encoded as stored). A turned stream always has a graph.
  bool autorotate = true;
  media::TDisplayTurn display_turn;
  int32_t sws_flags = 0;
  int32_t codec_id = 0;  // join mode: codec id of the first opening
  int32_t show_fps = 0;  // may provide the frame counter of the report
  TCodedFrameInfo coded_frame;  // the encoder's last packet (video); run thread

  // --- Set when the stream is created (output/output_streams.cpp, output/join.cpp) ---
  // 1 when the stream is copied from its input instead of encoded (the mark
  // the media library's stream no longer carries). A copied stream has no
  // encoder: its enc_ctx is a context without codec that only carries the
  // stream's parameters (type, tag, flags, sample aspect ratio, and whatever
  // the set-up copies from the input).
  int32_t stream_copy = 0;
  // The time base of forced_kf_pts. The times are parsed when the stream is
  // created, usually before its encoder has a time base; they are then kept
  // in microseconds (1/1000000) and must be rescaled to the encoder's time
  // base once the set-up has chosen it.
  AVRational forced_kf_time_base{0, 0};
  // Join mode: output entries after the first repeat output 0's streams. A
  // repeated record points to the record of output 0 it repeats and has no
  // enc_ctx of its own; both share the origin's encoder context (as they share
  // the stream st), so reopening the encoder for the next input replaces the
  // origin's enc_ctx. Null for records of output 0 and outside join mode.
  TAVOutputStream* join_origin = nullptr;

  // The stream's encoder context: its own, or its join origin's.
  AVCodecContext* EncoderContext() const { return join_origin ? join_origin->enc_ctx.get() : enc_ctx.get(); }

  // --- Kept by the loop (run/stream_copy.cpp, run/subtitle_out.cpp, run/drain.cpp) ---
  // The end of what stream copy or subtitle output has written: the largest
  // pts (dts when a packet has none) + duration of the packets written, in
  // the time base of st; AV_NOPTS_VALUE before the first. In join mode the
  // next group starts from its predecessor's value. Run thread.
  int64_t last_packet_end = AV_NOPTS_VALUE;
  // Join mode, shared encoders only: the encoder's settings as they were
  // right before its first opening (an unopened context of the same
  // encoder), kept by TCustomFFmpeg::SaveJoinEncoderSettings. Opening
  // changes some settings (an automatic choice becomes a fixed one), so the
  // encoder is opened afresh for each further input from these; null when
  // none were kept. Run thread.
  media::CodecContextPtr join_settings;

  // --- A track the output lists (output/output_tracks.cpp) ---
  // Its source in Finput_streams, taken before any other rule maps it; -1
  // for a stream mapped by the rules.
  int32_t track_source = -1;
  // The default and forced dispositions it gets instead of its input's;
  // -1: its input's.
  int32_t track_disposition = -1;
  // Its "language" tag: the listed one, none when the list gives none.
  bool track_language_listed = false;
  // A subtitle track dropped during the run (it failed to decode): nothing
  // more is written to it and the loop no longer reads for it. Run thread.
  bool dropped = false;
};

// A sound or subtitle stream an output lists (TCustomFFmpeg::SetOutputTracks):
// stream Stream of input file File, encoded with Codec ("copy", an encoder
// name, or empty: for sound the output's audio codec and settings, for
// subtitles the container's own kind), tagged with Language (none when
// empty), with the default and forced dispositions Disposition holds.
struct TOutputTrack {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  int32_t File = 0;
  int32_t Stream = 0;
  std::string Codec;
  std::string Language;
  int32_t Disposition = 0;
};

struct TAVStreamMap {
  int32_t file_index = 0;
  int32_t stream_index = 0;
  int32_t sync_file_index = 0;
  int32_t sync_stream_index = 0;
};

// One side of a metadata map. type_: 'g' global, 's' stream, 'c' chapter,
// 'p' program; index selects the stream, chapter or program.
struct TAVMetaDataMap {
  int32_t file_idx = 0;
  char type_ = 'g';
  int32_t index = 0;
};

// A metadata map: the output side first, then the input side.
using TAVMetaDataMapPair = std::array<TAVMetaDataMap, 2>;

struct TAVChapterMap {
  int32_t in_file = 0;
  int32_t out_file = 0;
};

// The lock around every change of any engine's open-codec lists (adding,
// removing, closing all), shared by all engines of the process.
std::mutex& CodecListLock();

// The codecs an engine has opened: the output streams with an open encoder, or
// the input streams with an open decoder. New items go to the head. Every
// operation takes the codec-list lock; items are the engine's own records,
// not owned by the list.
template <typename Record>
class TCodecList {
 public:
  void Add(Record* ARecord) {
    std::lock_guard guard(CodecListLock());
    items_.push_front(ARecord);
  }

  void Remove(Record* ARecord) {
    std::lock_guard guard(CodecListLock());
    items_.remove(ARecord);
  }

  // Takes every item off the list, head first, and hands it to AClose while
  // the lock is held. AClose must not call back into any codec list.
  template <typename Close>
  void CloseAll(Close AClose) {
    std::lock_guard guard(CodecListLock());
    while (!items_.empty()) {
      Record* record = items_.front();
      items_.pop_front();
      AClose(*record);
    }
  }

  // A copy of the items, head first.
  std::vector<Record*> Items() const {
    std::lock_guard guard(CodecListLock());
    return {items_.begin(), items_.end()};
  }

 private:
  std::list<Record*> items_;  // guarded by CodecListLock(); the engine's run thread
};

using TEncoderList = TCodecList<TAVOutputStream>;
using TDecoderList = TCodecList<TAVInputStream>;

}  // namespace engine

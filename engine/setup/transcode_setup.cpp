// The set-up of a run, step by step, and its reports: the dump of the
// output formats, the stream mapping lines and the SDP description.

#include "engine/setup/transcode_setup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "engine/ffmpeg_exception.h"
#include "engine/output/write_failure.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "media/ffmpeg/thread_id.h"
#include "media/text/media_text.h"
#include "platform/dispatch.h"
#include "platform/format.h"

namespace engine {

namespace {

constexpr int kSdpBufferSize = 2048;

// Strips leading and trailing bytes at or below space, CR and LF included; for an all-blank string
// first passes last, so the result is empty.
std::string Trimmed(const std::string& AText) {
  const auto blank = [](unsigned char c) { return c <= ' '; };
  const auto first = std::find_if_not(AText.begin(), AText.end(), blank);
  const auto last = std::find_if_not(AText.rbegin(), AText.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

// A stream without an encoder context falls back to its stream parameters; before BuildStreamTable
// binds st, the type is unknown.
AVMediaType OutputType(const TAVOutputStream& AOst) {
  if (const AVCodecContext* enc = AOst.EncoderContext()) return enc->codec_type;
  return AOst.st ? AOst.st->codecpar->codec_type : AVMEDIA_TYPE_UNKNOWN;
}

AVMediaType InputType(const TAVInputStream& AIst) { return AIst.st->codecpar->codec_type; }

// The order matters: mapping needs the stream table, the encoders need the derived parameters,
// metadata and chapters must be in place before the headers are written, and the clock starts only
// once set-up is finished.
void TTranscodeSetup::Run() {
  StartRateEmulation();
  CountOutputStreams();
  CheckStreamMaps();
  BuildStreamTable();
  MapStreams();
  for (int k = 0; k < run_.nb_ostreams(); ++k) SetStreamParameters(k);
  AllocateOutputBuffer();
  OpenEncoders();
  OpenDecoders();
  InitInputTimestamps();
  ApplyMetadataMaps();
  CopyGlobalMetadata();
  ApplyChapterMaps();
  WriteHeaders();
  DumpFormatsAndMapping();
  StartClock();
}

void TTranscodeSetup::StartRateEmulation() {
  if (!e_.Frate_emu) return;
  for (auto& ist : e_.Finput_streams) ist->start = media::ff::avutil.av_gettime();
}

std::string TTranscodeSetup::InputsWithoutStreams() const {
  std::string names;
  for (const auto& file : e_.Finput_files) {
    // The names are joined with commas.
    if (file->ctx->nb_streams == 0) names += platform::Format("%s%s", names.empty() ? "" : ", ", file->ctx->url);
  }
  return names.empty() ? names : ": " + names + " has no audio or video stream";
}

void TTranscodeSetup::CountOutputStreams() {
  for (size_t i = 0; i < e_.Foutput_files.size(); ++i) {
    const AVFormatContext& oc = *e_.Foutput_files[i];
    // Formats flagged AVFMT_NOSTREAMS may have no streams.
    if (oc.nb_streams == 0 && !(oc.oformat->flags & AVFMT_NOSTREAMS)) {
      DumpOutputFile(static_cast<int>(i));
      throw FFmpegException(platform::Format("Output file #%d does not contain any stream%s", static_cast<int>(i),
                                             InputsWithoutStreams()));
    }
  }
  // The stream count of output 0 is the group that join mode opens encoders for; at least one
  // output file must exist.
  run_.group_size = static_cast<int32_t>(e_.Foutput_files[0]->nb_streams);
}

void TTranscodeSetup::CheckStreamMaps() const {
  const auto& maps = e_.Fstream_maps;
  if (maps.empty()) return;
  size_t outputStreams = 0;
  for (const auto& oc : e_.Foutput_files) outputStreams += oc->nb_streams;
  // One map is needed for each output stream across all outputs, taken in stream table order.
  if (maps.size() != outputStreams) throw FFmpegException("Number of stream maps must match number of output streams");
  // Rejects negative file or stream indexes as well as too-large ones.
  const auto exists = [this](int AFile, int AStream) {
    return AFile >= 0 && AFile < static_cast<int>(e_.Finput_files.size()) && AStream >= 0 &&
           AStream < e_.Finput_files[static_cast<size_t>(AFile)]->nb_streams;
  };
  for (const TAVStreamMap& map : maps) {
    if (!exists(map.file_index, map.stream_index)) {
      throw FFmpegException(platform::Format("Could not find input stream #%d.%d", map.file_index, map.stream_index));
    }
    if (!exists(map.sync_file_index, map.sync_stream_index)) {
      throw FFmpegException(
          platform::Format("Could not find sync stream #%d.%d", map.sync_file_index, map.sync_stream_index));
    }
  }
}

void TTranscodeSetup::BuildStreamTable() {
  run_.ost_table.clear();
  for (size_t i = 0; i < e_.Foutput_files.size(); ++i) {
    AVFormatContext& oc = *e_.Foutput_files[i];
    auto& records = e_.Foutput_streams_for_file[i];
    for (unsigned j = 0; j < oc.nb_streams; ++j) {
      // Each stream of the output context needs a non-null record; a missing one raises.
      if (j >= records.size() || !records[j]) {
        throw FFmpegException(platform::Format("Could not find output stream #%d.%d", static_cast<int>(i), j));
      }
      TAVOutputStream& ost = *records[j];
      // The stream is bound here, ahead of the mapping, which reads the output type through it.
      ost.st = oc.streams[j];
      run_.ost_table.push_back(&ost);
    }
  }
}

void TTranscodeSetup::AllocateOutputBuffer() {
  // Frees the old buffer before the new allocation; if the allocation fails, the buffer stays null
  // and the code throws.
  e_.Fbit_buffer.reset();
  e_.Fbit_buffer.reset(static_cast<uint8_t*>(media::ff::avutil.av_malloc(static_cast<size_t>(e_.Fbit_buffer_size))));
  if (!e_.Fbit_buffer) {
    throw FFmpegException(platform::Format("Cannot allocate %d bytes output buffer", e_.Fbit_buffer_size));
  }
}

void TTranscodeSetup::InitInputTimestamps() {
  for (auto& ist : e_.Finput_streams) {
    const AVRational rate = ist->st->avg_frame_rate;
    // Uses the decoder's B-frame delay when a decoder context exists, otherwise the parameters'
    // video delay.
    const int delay = ist->dec_ctx ? ist->dec_ctx->has_b_frames : ist->st->codecpar->video_delay;
    // Starts pts early by the delay in microseconds: at 25 fps with a delay of 2, it gives
    // -llrint(1e6 * 2 / 25) = -80000; with no frame rate (num 0), it gives 0.
    ist->pts = rate.num ? -llrint(static_cast<double>(AV_TIME_BASE) * delay / av_q2d(rate)) : 0;
    ist->next_pts = AV_NOPTS_VALUE;
    ist->is_start = 1;
  }
}

void TTranscodeSetup::WriteHeaders() {
  // Join mode writes only the header of output 0.
  const size_t files = e_.FJoinMode ? 1 : e_.Foutput_files.size();
  bool allRtp = true;
  for (size_t i = 0; i < files; ++i) {
    AVFormatContext* oc = e_.Foutput_files[i].get();
    const int result = WriteResult(*oc, media::ff::avformat.avformat_write_header(oc, nullptr));
    if (result < 0) FailDumped(WriteFailureText(*oc, result));
    // The SDP is logged only when every written output is RTP, though it is built from all
    // outputs.
    allRtp = allRtp && std::string(oc->oformat->name) == "rtp";
  }
  if (allRtp) LogSdp();
}

void TTranscodeSetup::LogSdp() {
  std::vector<AVFormatContext*> contexts;
  for (const auto& oc : e_.Foutput_files) contexts.push_back(oc.get());
  // Zero-initialised so that the text stays terminated even when nothing is written.
  std::array<char, kSdpBufferSize> sdp{};
  media::ff::avformat.av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp.data(), kSdpBufferSize);
  e_.Log(media::llInfo, "SDP:\r\n" + Trimmed(sdp.data()));
}

void TTranscodeSetup::StartClock() {
  e_.Ftimer_start = media::ff::avutil.av_gettime();
  run_.last_time = e_.Ftimer_start;
  // One no-packet flag per possible input file.
  run_.no_packet.assign(static_cast<size_t>(e_.FMaxFiles), 0);
  run_.no_packet_count = 0;
  // The interrupt callback is registered only off the main thread, and a flag records that it was.
  if (!platform::IsMainThread()) {
    run_.broken_check_thread = media::CurrentThreadID();
    media::InterruptCBInstance().Add(run_.broken_check_thread, &e_, &TCustomFFmpeg::BrokenInterrupt);
    run_.broken_check_registered = true;
  }
}

void TTranscodeSetup::DumpOutputFile(int AFileIndex) const {
  AVFormatContext* oc = e_.Foutput_files[static_cast<size_t>(AFileIndex)].get();
  // The final 1 makes this an output format dump.
  media::ff::avformat.av_dump_format(oc, AFileIndex, oc->url, 1);
}

void TTranscodeSetup::DumpFormatsAndMapping() const {
  const size_t files = e_.FJoinMode ? 1 : e_.Foutput_files.size();
  for (size_t i = 0; i < files; ++i) DumpOutputFile(static_cast<int>(i));
  LogStreamMapping();
}

void TTranscodeSetup::LogStreamMapping() const {
  // A negative verbosity suppresses the mapping lines.
  if (e_.Fverbose < 0) return;
  e_.Log(media::llVerbose, "Stream mapping:");
  for (const TAVOutputStream* ost : run_.ost_table) {
    const TAVInputStream& ist = *e_.Finput_streams[static_cast<size_t>(ost->source_index)];
    // In join mode, every output stream is shown as file 0.
    e_.Log(media::llVerbose, "  Stream #%d.%d -> #%d.%d (%s)", ist.file_index, ist.st->index,
           e_.FJoinMode ? 0 : ost->file_index, ost->index, media::MediaTypeName(OutputType(*ost)));
    // The sync stream is printed only when it differs from the source stream.
    if (ost->sync_ist && ost->sync_ist != &ist) {
      e_.Log(media::llVerbose, " [sync #%d.%d (%s)]", ost->sync_ist->file_index, ost->sync_ist->st->index,
             media::MediaTypeName(InputType(*ost->sync_ist)));
    }
  }
}

void TTranscodeSetup::FailDumped(const std::string& AMessage) const {
  // The formats and the mapping are dumped ahead of the error, so the log shows the state that led
  // to it.
  DumpFormatsAndMapping();
  e_.Log(media::llError, AMessage);
  throw FFmpegException(AMessage);
}

}  // namespace engine

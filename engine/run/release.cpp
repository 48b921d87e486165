// Giving back what a run and an engine hold: the run state at the end of
// Transcode (or when it fails), the engine's resources at the end of the run
// body, and everything when the engine is destroyed.

#include <cstdio>

#include "engine/custom_ffmpeg.h"
#include "engine/output/open_file_registry.h"
#include "media/ffmpeg/codec_lock.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "media/io/file_utils.h"
#include "media/io/host_stream_io.h"
#include "media/loader/ff_loader.h"

namespace engine {

namespace {

// avcodec_close under the codec lock (without the lock the codec is left for
// the context's own release).
void CloseCodecContext(AVCodecContext* AContext) {
  if (!AContext) return;
  media::TCodecLock lock;
  if (lock.Obtained()) media::ff::avcodec.avcodec_close(AContext);
}

// What an output stream holds besides its encoder: the pieces the run made
// for it. The encoder context itself goes with the record.
void ReleaseOutputStream(TAVOutputStream& AOst) {
  if (AVCodecContext* enc = AOst.EncoderContext()) {
    if (AOst.stream_copy) {
      media::ff::avutil.av_freep(&enc->extradata);
      enc->extradata_size = 0;
    }
    media::ff::avutil.av_freep(&enc->subtitle_header);
    enc->subtitle_header_size = 0;
    media::ff::avutil.av_freep(&enc->stats_in);
  }
  AOst.logfile.reset();
  AOst.fifo.reset();
  AOst.resample_frame.reset();
  AOst.forced_kf_pts.clear();
  AOst.forced_kf_count = 0;
  if (AOst.video_resample) AOst.img_resample_ctx.reset();
  AOst.resample.reset();
  AOst.reformat_ctx.reset();
}

// Deletes AFileName when it exists and is empty.
void DeleteIfEmpty(const char* AFileName) {
  if (AFileName && media::GetFileSize(AFileName) == 0) std::remove(AFileName);
}

}  // namespace

// The codec-list lock is held while the codec lock is taken here; whoever
// takes both must take them in this order.
void TCustomFFmpeg::CloseEncoder(TAVOutputStream& AOst) {
  if (!AOst.encoding_needed) return;
  AVCodecContext* enc = AOst.EncoderContext();
  if (!enc) return;
  media::ff::avutil.av_freep(&enc->stats_in);
  CloseCodecContext(enc);
}

void TCustomFFmpeg::CloseDecoder(TAVInputStream& AIst) {
  if (AIst.decoding_needed) CloseCodecContext(AIst.dec_ctx.get());
}

void TCustomFFmpeg::CloseOpenCodecs() {
  FDecoderList.CloseAll([](TAVInputStream& ist) { CloseDecoder(ist); });
  FEncoderList.CloseAll([](TAVOutputStream& ost) { CloseEncoder(ost); });
}

void TCustomFFmpeg::ReleaseRunState(TRunState& ARun) {
  ARun.no_packet.clear();
  ARun.no_packet_count = 0;
  Fbit_buffer.reset();
  CloseOpenCodecs();
  for (TAVOutputStream* ost : ARun.ost_table) ReleaseOutputStream(*ost);
  // The records go last and in reverse: a record of a later join group
  // reaches its encoder through the record of group 0.
  for (auto it = ARun.ost_table.rbegin(); it != ARun.ost_table.rend(); ++it) {
    const TAVOutputStream& ost = **it;
    auto& records = Foutput_streams_for_file[static_cast<size_t>(ost.file_index)];
    if (static_cast<size_t>(ost.index) < records.size() && records[static_cast<size_t>(ost.index)].get() == &ost) {
      records[static_cast<size_t>(ost.index)].reset();
    }
  }
  ARun.ost_table.clear();
  FBurnBitmaps.reset();
  FBurnBitmapStream = -1;
  if (ARun.broken_check_registered) {
    media::InterruptCBInstance().Remove(ARun.broken_check_thread, this, &TCustomFFmpeg::BrokenInterrupt);
    ARun.broken_check_registered = false;
  }
}

void TCustomFFmpeg::ReleaseResources() {
  if (!media::FFLoaderInstance().Loaded(media::EncoderLibraries)) return;
  ReleaseOutputFiles();
  ReleaseInputFiles();
  ReleaseBuffers();
  FFirstHook.clear();
  ReleaseVideoOutput();
  UnregisterFiles(this);
}

void TCustomFFmpeg::ReleaseOutputFiles() {
  // In join mode every entry is the same file: it is closed once.
  const size_t files = FJoinMode ? std::min<size_t>(1, Foutput_files.size()) : Foutput_files.size();
  for (size_t i = 0; i < files; ++i) {
    AVFormatContext* oc = Foutput_files[i].get();
    if (!oc || !oc->oformat || (oc->oformat->flags & AVFMT_NOFILE)) continue;
    const bool hostStream = media::IsHostStreamName(oc->url ? oc->url : "");
    if (oc->pb) media::CloseAVIO(&oc->pb);
    if (!hostStream) DeleteIfEmpty(oc->url);
  }
  Foutput_files.clear();
  for (auto& records : Foutput_streams_for_file) records.clear();
}

void TCustomFFmpeg::ReleaseInputFiles() {
  Finput_streams.clear();
  Finput_codecs.clear();
  Finput_files.clear();
  for (std::vector<double>& scales : Finput_files_ts_scale) scales.clear();
}

void TCustomFFmpeg::ReleaseBuffers() {
  Fintra_matrix.reset();
  Finter_matrix.reset();
  Fvstats_filename.clear();
  Fstreamid_map.clear();
  Fstream_maps.clear();
  Fmeta_data_maps.clear();
  Fchapter_maps.clear();
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fsubtitle_codec_name.clear();
  Fdata_codec_name.clear();
  Fvideo_standard.clear();
  media::uninit_opts(FOptions);
  Faudio_buf.reset();
  Fallocated_audio_buf_size = 0;
  Finput_tmp.reset();
  Fallocated_input_tmp_size = 0;
  Faudio_frame.reset();
  Faudio_frame_capacity = 0;
  Faudio_pkt.reset();
  std::vector<uint8_t>().swap(Fsamples);
  std::vector<uint8_t>().swap(FSubtitleOut);
  Fbit_buffer.reset();
  Fvideo_rc_override_string.clear();
  Fmetadata.reset();
}

void TCustomFFmpeg::Destroy() noexcept {
  try {
    Stop(true);
    // The worker sets the stop event as its very last touch of the engine,
    // and a short-lived finishing thread the termination event: both are set
    // when nothing runs.
    platform::WaitPumping(FStopEvent);
    platform::WaitPumping(FTermEvent);
    ReleaseResources();
  } catch (...) {
    // Destruction goes on; what could not be released goes with the members.
  }
}

}  // namespace engine

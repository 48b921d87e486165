#pragma once

// The option-visible state of an engine: every field that a named option
// (TCustomFFmpeg::SetExtOption) sets, with its default. The engine derives
// from this record; resetting the options is assigning a fresh one.
//
// Times are in microseconds unless noted; "none" for a 64-bit time is
// AV_NOPTS_VALUE. Text fields that the transcoder kept as nil-able C texts are
// strings here, empty standing for nil. Fields that hold media-library objects
// (matrices, metadata, bitstream filters) must be released while the libraries
// are loaded.
//
// All fields belong to the engine's owner thread: options are set, consumed
// and reset on the thread that sets up the task (the main thread), and read by
// the task's run thread only after the run has started.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/records.h"
#include "media/ffmpeg/ffmpeg_ptr.h"

namespace engine {

inline constexpr int kMaxStreams = 1024;            // limit of itsscale stream numbers
inline constexpr float kNoAudioQScale = -99999.0f;  // Faudio_qscale when no audio quality is asked

// A quantiser matrix: 64 coefficients in memory of the media libraries.
using TQuantMatrixPtr = media::AvMemPtr<uint16_t>;

struct TEngineOptions {
  // Format forced on the next input or output (option f).
  std::string Flast_asked_format;

  // Video: picture.
  int32_t Fframe_width = 0;
  int32_t Fframe_height = 0;
  float Fframe_aspect_ratio = 0;
  AVPixelFormat Fframe_pix_fmt = AV_PIX_FMT_NONE;
  int32_t Fframe_bits_per_raw_sample = 0;
  AVRational Fframe_rate{0, 0};
  int32_t Ftop_field_first = -1;
  std::string Fvfilters;
  // The next video output stream turns pictures whose input is tagged with a
  // display rotation upright (option autorotate; taken by that stream).
  bool Fautorotate = true;
  // Video: encoding.
  float Fvideo_qscale = 0;
  TQuantMatrixPtr Fintra_matrix;
  TQuantMatrixPtr Finter_matrix;
  std::string Fvideo_rc_override_string;
  int32_t Fme_threshold = 0;
  int32_t Fintra_dc_precision = 8;
  bool Fsame_quality = false;
  bool Fdo_deinterlace = false;
  bool Fintra_only = false;
  bool Fqp_hist = false;
  bool Fforce_fps = false;
  std::string Fforced_key_frames;
  // Video: stream choice.
  bool Fvideo_disable = false;
  int32_t Fvideo_discard = 0;
  std::string Fvideo_codec_name;
  uint32_t Fvideo_codec_tag = 0;
  std::string Fvideo_language;
  int32_t Fvideo_stream_copy = 0;
  TBitstreamFilterChain Fvideo_bitstream_filters;
  // Video: capture devices.
  int32_t Fvideo_channel = 0;
  std::string Fvideo_standard;

  // Audio.
  int32_t Faudio_sample_rate = 0;
  int32_t Faudio_channels = 0;
  int64_t Fchannel_layout = 0;  // channel mask taken from the input; 0 = none
  AVSampleFormat Faudio_sample_fmt = AV_SAMPLE_FMT_NONE;
  float Faudio_qscale = kNoAudioQScale;
  int32_t Faudio_volume = 256;  // 256 = unchanged
  bool Faudio_disable = false;
  std::string Faudio_codec_name;
  uint32_t Faudio_codec_tag = 0;
  std::string Faudio_language;
  int32_t Faudio_stream_copy = 0;
  TBitstreamFilterChain Faudio_bitstream_filters;

  // Subtitles and data.
  bool Fsubtitle_disable = false;
  std::string Fsubtitle_codec_name;
  uint32_t Fsubtitle_codec_tag = 0;
  std::string Fsubtitle_language;
  // The subtitle stream drawn into the video pictures (video/burn_in.cpp):
  // the input (0 the first) and the stream's index in it; -1: none.
  int32_t Fburn_subtitle_input = -1;
  int32_t Fburn_subtitle_stream = -1;
  int32_t Fsubtitle_stream_copy = 0;
  TBitstreamFilterChain Fsubtitle_bitstream_filters;
  bool Fdata_disable = false;
  std::string Fdata_codec_name;
  uint32_t Fdata_codec_tag = 0;
  int32_t Fdata_stream_copy = 0;

  // Frame limits by media type: video, audio, data, subtitle.
  std::array<int32_t, 4> Fmax_frames{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                     std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

  // Times and limits.
  int64_t Frecording_time = std::numeric_limits<int64_t>::max();  // no limit
  int64_t Fstart_time = 0;
  int64_t Frecording_timestamp = 0;  // seconds
  int64_t Finput_ts_offset = 0;
  int64_t Flimit_filesize = 0;        // bytes, 0 = no limit
  int64_t FTotalOutputDuration = -1;  // -1 = no total duration

  // Synchronisation and time stamps.
  int32_t Fvideo_sync_method = -1;  // automatic
  int32_t Faudio_sync_method = 0;
  float Faudio_drift_threshold = 0.1f;
  float Fdts_delta_threshold = 10.0f;  // seconds
  bool Fcopy_ts = false;
  bool Fcopy_tb = false;
  bool Fopt_shortest = false;
  bool Finput_sync = false;
  int32_t Fcopy_initial_nonkeyframes = 0;

  // Muxing.
  float Fmux_preload = 0.5f;    // seconds
  float Fmux_max_delay = 0.7f;  // seconds
  int32_t Floop_output = -1;
  bool Floop_input = false;
  bool Frate_emu = false;
  int32_t Fopt_programid = 0;
  int32_t Fbit_buffer_size = 262144;

  // Metadata of the next output file.
  media::DictionaryPtr Fmetadata;

  // Maps.
  std::vector<TAVStreamMap> Fstream_maps;
  std::vector<TAVMetaDataMapPair> Fmeta_data_maps;
  std::vector<TAVChapterMap> Fchapter_maps;
  std::vector<int32_t> Fstreamid_map;
  int32_t Fmetadata_global_autocopy = 1;
  int32_t Fmetadata_streams_autocopy = 1;
  int32_t Fmetadata_chapters_autocopy = 1;

  // Two-pass encoding and statistics.
  int32_t Fdo_pass = 0;
  std::string Fpass_logfilename_prefix;
  std::string Fvstats_filename;
  bool Fdo_psnr = false;

  // Diagnostics and run control.
  bool Fdo_hex_dump = false;
  bool Fdo_pkt_dump = false;
  bool Fexit_on_error = false;
  bool Fusing_vhook = false;
  int32_t Fverbose = 1;
  int32_t Fthread_count = 1;
};

}  // namespace engine

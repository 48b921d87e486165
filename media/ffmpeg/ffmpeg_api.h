/*
 * Declares one struct of typed function pointers for each media library, generated from an X-macro
 * list of names, and exposes one process-wide instance of each as a read-only reference in
 * media::ff. Each list is expanded twice. Here VASK_DECLARE_ENTRY gives every member the exact
 * type of the global function with the same name. In ffmpeg_api.cpp the same list turns each name
 * into the string that is resolved and into the name array returned by EntriesOf. Because both
 * expansions come from one list, member order, resolution order and name order always agree.
 */
#pragma once

// Entry points of the media libraries.
//
// Nothing of FFmpeg is linked into the program: the loader (media/loader/ff_loader.h)
// opens each library at run time and resolves the functions below by name into
// one process-wide table per library. Every other part of the system calls
// FFmpeg only through these tables, for example
//
//   media::ff::avcodec.avcodec_open2(context, codec, &options);
//
// and only while the library is loaded (TFFLoader::Loaded); a table of a library
// that is not loaded holds null pointers. The tables are written only while
// libraries are loaded or unloaded, on the main thread, when no task runs.
//
// Each list below is the single place that names a library's entry points: it
// declares the typed pointers (from the functions' own declarations in the
// installed headers) and drives the resolution. To call another function, add
// it to its library's list.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gnu/libc-version.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/avfft.h>
#include <libavcodec/bsf.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/eval.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// clang-format off
#define VASK_AVCODEC_FUNCS(X) \
  X(avcodec_version) \
  X(av_codec_iterate) \
  X(av_codec_is_encoder) \
  X(av_codec_is_decoder) \
  X(avcodec_find_decoder) \
  X(avcodec_find_decoder_by_name) \
  X(avcodec_find_encoder) \
  X(avcodec_find_encoder_by_name) \
  X(avcodec_get_name) \
  X(avcodec_get_type) \
  X(avcodec_descriptor_get) \
  X(avcodec_descriptor_get_by_name) \
  X(avcodec_profile_name) \
  X(av_get_profile_name) \
  X(avcodec_get_class) \
  X(avcodec_alloc_context3) \
  X(avcodec_free_context) \
  X(avcodec_open2) \
  X(avcodec_close) \
  X(avcodec_is_open) \
  X(avcodec_parameters_alloc) \
  X(avcodec_parameters_free) \
  X(avcodec_parameters_copy) \
  X(avcodec_parameters_from_context) \
  X(avcodec_parameters_to_context) \
  X(avcodec_send_packet) \
  X(avcodec_receive_frame) \
  X(avcodec_send_frame) \
  X(avcodec_receive_packet) \
  X(avcodec_flush_buffers) \
  X(avcodec_decode_subtitle2) \
  X(avcodec_encode_subtitle) \
  X(avsubtitle_free) \
  X(avcodec_string) \
  X(avcodec_align_dimensions2) \
  X(avcodec_find_best_pix_fmt_of_list) \
  X(av_get_bits_per_sample) \
  X(av_get_exact_bits_per_sample) \
  X(av_get_audio_frame_duration2) \
  X(av_packet_alloc) \
  X(av_packet_free) \
  X(av_packet_clone) \
  X(av_packet_ref) \
  X(av_packet_unref) \
  X(av_packet_move_ref) \
  X(av_packet_copy_props) \
  X(av_packet_make_refcounted) \
  X(av_packet_make_writable) \
  X(av_packet_rescale_ts) \
  X(av_packet_get_side_data) \
  X(av_packet_new_side_data) \
  X(av_new_packet) \
  X(av_shrink_packet) \
  X(av_grow_packet) \
  X(av_bsf_get_by_name) \
  X(av_bsf_alloc) \
  X(av_bsf_init) \
  X(av_bsf_send_packet) \
  X(av_bsf_receive_packet) \
  X(av_bsf_flush) \
  X(av_bsf_free) \
  X(av_bsf_list_parse_str) \
  X(av_parser_init) \
  X(av_parser_parse2) \
  X(av_parser_close) \
  X(av_parser_iterate) \
  X(av_fast_padded_malloc) \
  X(av_rdft_init) \
  X(av_rdft_calc) \
  X(av_rdft_end)

// The only library whose loader step does more than resolve. After this table is filled, the
// loader calls avdevice_register_all through it. That entry must therefore stay in this list, or
// the Fixup for this library no longer compiles.
#define VASK_AVDEVICE_FUNCS(X) \
  X(avdevice_version) \
  X(avdevice_register_all)

// Resolution runs top to bottom through a list. If the loaded avfilter exports one name but not a
// later one, loading fails at that later name. The members above it keep their pointers until the
// table is cleared, and the rest stay null.
#define VASK_AVFILTER_FUNCS(X) \
  X(avfilter_version) \
  X(avfilter_get_by_name) \
  X(av_filter_iterate) \
  X(avfilter_graph_alloc) \
  X(avfilter_graph_free) \
  X(avfilter_graph_create_filter) \
  X(avfilter_graph_alloc_filter) \
  X(avfilter_graph_get_filter) \
  X(avfilter_init_str) \
  X(avfilter_init_dict) \
  X(avfilter_free) \
  X(avfilter_link) \
  X(avfilter_graph_parse_ptr) \
  X(avfilter_graph_parse2) \
  X(avfilter_graph_config) \
  X(avfilter_graph_send_command) \
  X(avfilter_graph_request_oldest) \
  X(avfilter_graph_dump) \
  X(avfilter_inout_alloc) \
  X(avfilter_inout_free) \
  X(avfilter_pad_get_name) \
  X(avfilter_pad_get_type) \
  X(avfilter_filter_pad_count) \
  X(av_buffersrc_add_frame) \
  X(av_buffersrc_add_frame_flags) \
  X(av_buffersrc_write_frame) \
  X(av_buffersrc_close) \
  X(av_buffersrc_get_nb_failed_requests) \
  X(av_buffersrc_parameters_alloc) \
  X(av_buffersrc_parameters_set) \
  X(av_buffersink_get_frame) \
  X(av_buffersink_get_frame_flags) \
  X(av_buffersink_get_samples) \
  X(av_buffersink_set_frame_size) \
  X(av_buffersink_get_type) \
  X(av_buffersink_get_time_base) \
  X(av_buffersink_get_format) \
  X(av_buffersink_get_frame_rate) \
  X(av_buffersink_get_w) \
  X(av_buffersink_get_h) \
  X(av_buffersink_get_sample_aspect_ratio) \
  X(av_buffersink_get_sample_rate) \
  X(av_buffersink_get_ch_layout)

// Callers reach members by name, so reordering a list changes no call site. It only changes the
// order of resolution, and with it which entries are already set when a load fails partway.
#define VASK_AVFORMAT_FUNCS(X) \
  X(avformat_version) \
  X(avformat_get_class) \
  X(avformat_alloc_context) \
  X(avformat_free_context) \
  X(avformat_open_input) \
  X(av_probe_input_buffer2) \
  X(avformat_close_input) \
  X(avformat_find_stream_info) \
  X(av_find_best_stream) \
  X(av_find_input_format) \
  X(av_guess_format) \
  X(av_guess_codec) \
  X(av_guess_frame_rate) \
  X(av_guess_sample_aspect_ratio) \
  X(av_demuxer_iterate) \
  X(av_muxer_iterate) \
  X(avformat_alloc_output_context2) \
  X(avformat_new_stream) \
  X(av_stream_get_side_data) \
  X(av_stream_new_side_data) \
  X(avformat_query_codec) \
  X(avformat_init_output) \
  X(avformat_write_header) \
  X(av_write_trailer) \
  X(av_write_frame) \
  X(av_interleaved_write_frame) \
  X(av_write_uncoded_frame) \
  X(av_interleaved_write_uncoded_frame) \
  X(av_write_uncoded_frame_query) \
  X(av_read_frame) \
  X(av_read_pause) \
  X(av_read_play) \
  X(av_seek_frame) \
  X(avformat_seek_file) \
  X(avformat_flush) \
  X(av_dump_format) \
  X(av_pkt_dump_log2) \
  X(av_hex_dump_log) \
  X(av_filename_number_test) \
  X(av_get_frame_filename2) \
  X(av_codec_get_id) \
  X(av_codec_get_tag) \
  X(av_codec_get_tag2) \
  X(avformat_get_riff_video_tags) \
  X(avformat_get_riff_audio_tags) \
  X(avformat_get_mov_video_tags) \
  X(avformat_get_mov_audio_tags) \
  X(av_sdp_create) \
  X(avformat_match_stream_specifier) \
  X(avformat_network_init) \
  X(avformat_network_deinit) \
  X(avio_open2) \
  X(avio_close) \
  X(avio_closep) \
  X(avio_size) \
  X(avio_seek) \
  X(avio_skip) \
  X(avio_feof) \
  X(avio_read) \
  X(avio_write) \
  X(avio_flush) \
  X(avio_alloc_context) \
  X(avio_context_free) \
  X(avio_enum_protocols) \
  X(avio_find_protocol_name) \
  X(avio_check) \
  X(av_get_packet) \
  X(av_append_packet)

// Only exported symbols can be listed. A function that its header defines static inline compiles
// here, because decltype only needs a declaration, but the loaded library has no entry of that
// name, so the load would fail. Variadic functions such as av_log keep their exact variadic
// pointer type, so a call through the table passes arguments as a direct call would.
#define VASK_AVUTIL_FUNCS(X) \
  X(av_log_set_callback) \
  X(av_log_set_level) \
  X(av_log) \
  X(av_vlog) \
  X(av_log_default_callback) \
  X(av_log_get_level) \
  X(av_log_set_flags) \
  X(av_log_get_flags) \
  X(av_log_format_line2) \
  X(av_default_item_name) \
  X(av_default_get_category) \
  X(avutil_version) \
  X(av_version_info) \
  X(av_malloc) \
  X(av_mallocz) \
  X(av_malloc_array) \
  X(av_calloc) \
  X(av_realloc) \
  X(av_realloc_array) \
  X(av_free) \
  X(av_freep) \
  X(av_strdup) \
  X(av_strndup) \
  X(av_memdup) \
  X(av_fast_malloc) \
  X(av_fast_mallocz) \
  X(av_fast_realloc) \
  X(av_max_alloc) \
  X(av_strlcpy) \
  X(av_strlcat) \
  X(av_strstart) \
  X(av_stristart) \
  X(av_stristr) \
  X(av_strcasecmp) \
  X(av_strncasecmp) \
  X(av_get_token) \
  X(av_strtok) \
  X(av_match_name) \
  X(av_strerror) \
  X(av_dict_get) \
  X(av_dict_set) \
  X(av_dict_set_int) \
  X(av_dict_copy) \
  X(av_dict_free) \
  X(av_dict_count) \
  X(av_dict_parse_string) \
  X(av_dict_get_string) \
  X(av_gcd) \
  X(av_rescale) \
  X(av_rescale_rnd) \
  X(av_rescale_q) \
  X(av_rescale_q_rnd) \
  X(av_rescale_delta) \
  X(av_compare_ts) \
  X(av_compare_mod) \
  X(av_add_stable) \
  X(av_reduce) \
  X(av_mul_q) \
  X(av_div_q) \
  X(av_add_q) \
  X(av_sub_q) \
  X(av_d2q) \
  X(av_nearer_q) \
  X(av_find_nearest_q_idx) \
  X(av_q2intfloat) \
  X(av_gettime) \
  X(av_gettime_relative) \
  X(av_usleep) \
  X(av_opt_find) \
  X(av_opt_find2) \
  X(av_opt_next) \
  X(av_opt_set) \
  X(av_opt_set_int) \
  X(av_opt_set_double) \
  X(av_opt_set_q) \
  X(av_opt_set_bin) \
  X(av_opt_set_image_size) \
  X(av_opt_set_pixel_fmt) \
  X(av_opt_set_sample_fmt) \
  X(av_opt_set_video_rate) \
  X(av_opt_set_chlayout) \
  X(av_opt_set_dict) \
  X(av_opt_set_dict2) \
  X(av_opt_set_defaults) \
  X(av_opt_get) \
  X(av_opt_get_int) \
  X(av_opt_get_double) \
  X(av_opt_get_q) \
  X(av_opt_get_chlayout) \
  X(av_opt_child_next) \
  X(av_opt_child_class_iterate) \
  X(av_opt_show2) \
  X(av_opt_free) \
  X(av_opt_copy) \
  X(av_set_options_string) \
  X(av_parse_time) \
  X(av_parse_video_rate) \
  X(av_parse_video_size) \
  X(av_parse_ratio) \
  X(av_parse_color) \
  X(av_get_pix_fmt) \
  X(av_get_pix_fmt_name) \
  X(av_get_pix_fmt_string) \
  X(av_pix_fmt_desc_get) \
  X(av_pix_fmt_desc_next) \
  X(av_pix_fmt_desc_get_id) \
  X(av_pix_fmt_get_chroma_sub_sample) \
  X(av_get_bits_per_pixel) \
  X(av_get_padded_bits_per_pixel) \
  X(av_pix_fmt_count_planes) \
  X(av_find_best_pix_fmt_of_2) \
  X(av_get_pix_fmt_loss) \
  X(av_get_sample_fmt) \
  X(av_get_sample_fmt_name) \
  X(av_get_sample_fmt_string) \
  X(av_get_bytes_per_sample) \
  X(av_sample_fmt_is_planar) \
  X(av_get_packed_sample_fmt) \
  X(av_get_planar_sample_fmt) \
  X(av_get_alt_sample_fmt) \
  X(av_samples_get_buffer_size) \
  X(av_samples_alloc) \
  X(av_samples_alloc_array_and_samples) \
  X(av_samples_copy) \
  X(av_samples_set_silence) \
  X(av_samples_fill_arrays) \
  X(av_image_check_size) \
  X(av_image_check_size2) \
  X(av_image_check_sar) \
  X(av_image_copy) \
  X(av_image_copy_plane) \
  X(av_image_alloc) \
  X(av_image_fill_arrays) \
  X(av_image_fill_linesizes) \
  X(av_image_get_buffer_size) \
  X(av_image_copy_to_buffer) \
  X(av_image_fill_black) \
  X(av_frame_alloc) \
  X(av_frame_free) \
  X(av_frame_ref) \
  X(av_frame_unref) \
  X(av_frame_move_ref) \
  X(av_frame_clone) \
  X(av_frame_get_buffer) \
  X(av_frame_is_writable) \
  X(av_frame_make_writable) \
  X(av_frame_copy) \
  X(av_frame_copy_props) \
  X(av_frame_get_side_data) \
  X(av_frame_new_side_data) \
  X(av_frame_remove_side_data) \
  X(av_frame_get_plane_buffer) \
  X(av_channel_layout_default) \
  X(av_channel_layout_from_mask) \
  X(av_channel_layout_from_string) \
  X(av_channel_layout_copy) \
  X(av_channel_layout_uninit) \
  X(av_channel_layout_describe) \
  X(av_channel_layout_compare) \
  X(av_channel_layout_check) \
  X(av_channel_layout_channel_from_index) \
  X(av_channel_layout_index_from_channel) \
  X(av_channel_layout_subset) \
  X(av_channel_name) \
  X(av_channel_layout_standard) \
  X(av_audio_fifo_alloc) \
  X(av_audio_fifo_free) \
  X(av_audio_fifo_realloc) \
  X(av_audio_fifo_write) \
  X(av_audio_fifo_read) \
  X(av_audio_fifo_peek) \
  X(av_audio_fifo_drain) \
  X(av_audio_fifo_reset) \
  X(av_audio_fifo_size) \
  X(av_audio_fifo_space) \
  X(av_fifo_alloc2) \
  X(av_fifo_freep2) \
  X(av_fifo_elem_size) \
  X(av_fifo_can_read) \
  X(av_fifo_can_write) \
  X(av_fifo_grow2) \
  X(av_fifo_write) \
  X(av_fifo_read) \
  X(av_fifo_peek) \
  X(av_fifo_drain2) \
  X(av_fifo_reset2) \
  X(av_fifo_auto_grow_limit) \
  X(av_get_picture_type_char) \
  X(av_get_media_type_string) \
  X(av_get_time_base_q) \
  X(av_cpu_count) \
  X(av_buffer_ref) \
  X(av_buffer_unref) \
  X(av_buffer_pool_init) \
  X(av_buffer_pool_get) \
  X(av_buffer_pool_uninit) \
  X(av_display_rotation_get) \
  X(av_display_rotation_set) \
  X(av_expr_parse_and_eval) \
  X(av_strtod)

// Adding a name here adds both the member and its resolution step, and nothing else has to change.
// The library file the loader opens for swscale must export the name, though, or loading that
// library fails.
#define VASK_SWSCALE_FUNCS(X) \
  X(swscale_version) \
  X(sws_getContext) \
  X(sws_getCachedContext) \
  X(sws_freeContext) \
  X(sws_scale) \
  X(sws_scale_frame) \
  X(sws_isSupportedInput) \
  X(sws_isSupportedOutput) \
  X(sws_getDefaultFilter) \
  X(sws_freeFilter) \
  X(sws_get_class) \
  X(sws_alloc_context) \
  X(sws_init_context) \
  X(sws_setColorspaceDetails) \
  X(sws_getCoefficients)

// Each struct is filled only from the module of its own library, so a function belongs in the list
// of the library that exports it. A swr_ name placed in another library's list would be looked up
// in the wrong module and fail to resolve.
#define VASK_SWRESAMPLE_FUNCS(X) \
  X(swresample_version) \
  X(swr_get_class) \
  X(swr_alloc) \
  X(swr_alloc_set_opts2) \
  X(swr_init) \
  X(swr_is_initialized) \
  X(swr_free) \
  X(swr_close) \
  X(swr_convert) \
  X(swr_convert_frame) \
  X(swr_config_frame) \
  X(swr_set_compensation) \
  X(swr_next_pts) \
  X(swr_get_delay) \
  X(swr_get_out_samples) \
  X(swr_drop_output) \
  X(swr_inject_silence) \
  X(swr_set_channel_mapping) \
  X(swr_set_matrix)

// The members share their names with the global C functions of the same headers. So
// ff::myutil.fopen and ::fopen are different calls: the first goes through the pointer resolved
// from the module the loader opens for this library, the second is bound when the program is
// linked. gnu_get_libc_version is declared by the gnu/libc-version.h include above.
#define VASK_MYUTIL_FUNCS(X) \
  X(gnu_get_libc_version) \
  X(fclose) \
  X(fopen) \
  X(fprintf) \
  X(fread) \
  X(fseek) \
  X(ftell) \
  X(fwrite) \
  X(snprintf) \
  X(strtod) \
  X(strtok) \
  X(strtol) \
  X(vsprintf) \
  X(vsnprintf)

// clang-format on

namespace media {

// Each name must be declared at global scope by one of the headers included above, or &::name does
// not compile; that is why each library's headers are included here. The nullptr default member
// initializer is what lets the loader's Unfix assign {} and set every member of the table back to
// null at once.
#define VASK_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;

// A plain aggregate with no constructors, one member per list entry in list order.
// Value-initialising it yields all null pointers.
struct TAVCodecEntries { VASK_AVCODEC_FUNCS(VASK_DECLARE_ENTRY) };
// Holds the version query and the registration call that the loader runs right after filling the
// table.
struct TAVDeviceEntries { VASK_AVDEVICE_FUNCS(VASK_DECLARE_ENTRY) };
struct TAVFilterEntries { VASK_AVFILTER_FUNCS(VASK_DECLARE_ENTRY) };
struct TAVFormatEntries { VASK_AVFORMAT_FUNCS(VASK_DECLARE_ENTRY) };
struct TAVUtilEntries { VASK_AVUTIL_FUNCS(VASK_DECLARE_ENTRY) };
struct TSwScaleEntries { VASK_SWSCALE_FUNCS(VASK_DECLARE_ENTRY) };
struct TSwResampleEntries { VASK_SWRESAMPLE_FUNCS(VASK_DECLARE_ENTRY) };
// The C library of the media libraries (its version, file access, number
// parsing, formatting).
struct TMyUtilEntries { VASK_MYUTIL_FUNCS(VASK_DECLARE_ENTRY) };

#undef VASK_DECLARE_ENTRY

// The process-wide tables, read-only outside the loader.
namespace ff {
// Bound in ffmpeg_api.cpp to the table the loader writes, so readers see each later write through
// it. The const only stops writing through this name; the loader writes the same object under its
// own name.
extern const TAVCodecEntries& avcodec;
extern const TAVDeviceEntries& avdevice;
extern const TAVFilterEntries& avfilter;
extern const TAVFormatEntries& avformat;
extern const TAVUtilEntries& avutil;
extern const TSwScaleEntries& swscale;
extern const TSwResampleEntries& swresample;
// A function pointer copied out of a table is a separate value: clearing the table with Unfix does
// not reach it. Only reads made through these references observe the clearing.
extern const TMyUtilEntries& myutil;
}  // namespace ff

}  // namespace media

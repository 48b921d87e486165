#pragma once

// The state that one run of an engine (TCustomFFmpeg::Transcode) owns from
// the start of its set-up to its end: the table of all output streams, the
// per-type counts of the stream mapping, the no-packet flags of the inputs, the
// current input file and the time of the last progress report.
//
// It lives on the stack of Transcode and is touched only by the run's thread.
// The stream records it points to belong to the engine
// (Foutput_streams_for_file); releasing the run state frees them.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/records.h"

namespace engine {

// Media types that the set-up counts per type: video, audio, data, subtitle,
// attachment (the media library's numbering 0..4).
inline constexpr int kMediaTypeCount = 5;

struct TRunState {
  // All output streams, by output file, then by stream index inside the file;
  // entry j of output file i is Foutput_streams_for_file[i][j].
  std::vector<TAVOutputStream*> ost_table;
  // Number of streams of output file 0; join mode works in groups of this size.
  int32_t group_size = 0;
  // Per input file (FMaxFiles entries): the last read returned the try-again
  // code. no_packet_count counts such reads since the flags were last cleared.
  std::vector<uint8_t> no_packet;
  int32_t no_packet_count = 0;
  // Output streams per media type and the frame thresholds of the mapping.
  std::array<int32_t, kMediaTypeCount> nb_streams{};
  std::array<int32_t, kMediaTypeCount> nb_frame_threshold{};
  // Join mode: the input file being read; otherwise the file the loop chose.
  int32_t file_index = 0;
  // Wall clock of the last progress report, microseconds.
  int64_t last_time = 0;
  // Whether the set-up registered the broken test with the interrupt registry
  // (runs off the main thread), and for which thread.
  bool broken_check_registered = false;
  uint32_t broken_check_thread = 0;

  int32_t nb_ostreams() const { return static_cast<int32_t>(ost_table.size()); }
};

}  // namespace engine

// Join mode: one output file receives every input of the task in turn.
// SetupJoin gives each further input an output entry that repeats the first
// output (its context and its streams).

#include <memory>
#include <new>

#include "engine/custom_ffmpeg.h"
#include "engine/shared_routines.h"

namespace engine {

void TCustomFFmpeg::SetupJoin() {
  if (!FJoinMode) return;
  int64_t total = 0;
  for (const std::unique_ptr<TAVInputFile>& file : Finput_files) {
    const int64_t duration = file->ctx->duration;
    if (duration != AV_NOPTS_VALUE && duration > 0) total += duration;
  }
  // Only inputs that report a positive duration are summed; when none does, -1 marks the total as
  // unknown rather than zero.
  FTotalOutputDuration = total == 0 ? -1 : total;

  // Each input after the first gets a new output entry that shares the last output's context (the
  // same shared_ptr), so every entry writes one file. Each stream of that context gets a clone
  // record in the new slot before the entry is appended.
  for (size_t input = 1; input < Finput_files.size(); ++input) {
    const int slot = OutputFileCount();
    if (slot >= FMaxFiles) throw platform::Exception("Too many output files.");
    const std::shared_ptr<AVFormatContext> context = Foutput_files.back();
    for (unsigned stream = 0; stream < context->nb_streams; ++stream) {
      CloneOutputStream(slot, static_cast<int>(stream));
    }
    Foutput_files.push_back(context);
  }
}

TAVOutputStream* TCustomFFmpeg::CloneOutputStream(int AFileIndex, int AStreamIndex) {
  // Clones always copy from the first output's stream records, whatever slot they go to; a missing
  // record at that index raises the same error as a failed allocation.
  const std::vector<std::unique_ptr<TAVOutputStream>>& originals = Foutput_streams_for_file[0];
  const size_t index = static_cast<size_t>(AStreamIndex);
  if (index >= originals.size() || !originals[index]) throw platform::Exception("Could not alloc output stream");
  TAVOutputStream& origin = *originals[index];

  std::vector<std::unique_ptr<TAVOutputStream>>& streams = Foutput_streams_for_file.at(static_cast<size_t>(AFileIndex));
  GrowArray(streams, static_cast<int64_t>(AStreamIndex) + 1);
  std::unique_ptr<TAVOutputStream> clone;
  try {
    clone = std::make_unique<TAVOutputStream>();
  } catch (const std::bad_alloc&) {
    throw platform::Exception("Could not alloc output stream");
  }
  clone->file_index = AFileIndex;
  clone->index = AStreamIndex;
  clone->st = origin.st;
  clone->sws_flags = origin.sws_flags;
  clone->enc = origin.enc;
  clone->frame_aspect_ratio = origin.frame_aspect_ratio;
  clone->avfilter = origin.avfilter;
  clone->autorotate = origin.autorotate;
  clone->bitstream_filters = origin.bitstream_filters;
  clone->frame_rate = origin.frame_rate;
  clone->stream_copy = origin.stream_copy;
  // join_origin is a raw pointer into the first output's records, so those records must stay in
  // place while the clone is used.
  clone->join_origin = &origin;
  streams[index] = std::move(clone);
  return streams[index].get();
}

}  // namespace engine

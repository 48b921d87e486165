// Metadata maps, the automatic copy of global metadata, and the chapters of
// the outputs (by the chapter maps, or from the first input that has any).

#include <algorithm>
#include <climits>

#include "engine/ffmpeg_exception.h"
#include "engine/setup/transcode_setup.h"
#include "platform/format.h"

namespace engine {

namespace {

// One wording serves both the file index checks and the stream, chapter and program index checks.
std::string InvalidMetadataIndex(const char* AWhat, int AIndex) {
  return platform::Format("Invalid %s index %d while processing metadata maps", AWhat, AIndex);
}

// Appends AChapter to the chapters of AContext; false when the array cannot grow.
bool AppendChapter(AVFormatContext& AContext, AVChapter* AChapter) {
  const size_t count = AContext.nb_chapters;
  // The array pointer and the count change only after the realloc succeeds, so a failure leaves
  // the old chapters and count valid.
  void* grown = media::ff::avutil.av_realloc(AContext.chapters, (count + 1) * sizeof(AVChapter*));
  if (!grown) return false;
  AContext.chapters = static_cast<AVChapter**>(grown);
  AContext.chapters[count] = AChapter;
  AContext.nb_chapters = static_cast<unsigned>(count + 1);
  return true;
}

}  // namespace

void TTranscodeSetup::ApplyMetadataMaps() {
  const int outputs = static_cast<int>(e_.Foutput_files.size());
  const int inputs = static_cast<int>(e_.Finput_files.size());
  for (const TAVMetaDataMapPair& pair : e_.Fmeta_data_maps) {
    const TAVMetaDataMap& out = pair[0];
    const TAVMetaDataMap& in = pair[1];
    // A negative file index on either side makes the map skipped rather than an error.
    if (out.file_idx < 0 || in.file_idx < 0) continue;
    if (out.file_idx >= outputs) FailDumped(InvalidMetadataIndex("output file", out.file_idx));
    if (in.file_idx >= inputs) FailDumped(InvalidMetadataIndex("input file", in.file_idx));
    // MetadataOf checks the inner index and raises through FailDumped when it is out of range.
    AVDictionary** target = MetadataOf(*e_.Foutput_files[static_cast<size_t>(out.file_idx)], out);
    AVDictionary** source = MetadataOf(*e_.Finput_files[static_cast<size_t>(in.file_idx)]->ctx, in);
    // AV_DICT_DONT_OVERWRITE keeps keys already in the target, so when two maps feed one
    // dictionary the earlier map's values win.
    media::ff::avutil.av_dict_copy(target, *source, AV_DICT_DONT_OVERWRITE);
  }
}

// The dictionary that one side of a metadata map names.
AVDictionary** TTranscodeSetup::MetadataOf(AVFormatContext& AContext, const TAVMetaDataMap& AMap) const {
  const auto check = [this, &AMap](const char* AWhat, unsigned ACount) {
    // A negative index is rejected too; index 3 with 3 streams fails, since the valid indexes are
    // 0 to 2.
    if (AMap.index < 0 || static_cast<unsigned>(AMap.index) >= ACount) {
      FailDumped(InvalidMetadataIndex(AWhat, AMap.index));
    }
    return static_cast<size_t>(AMap.index);
  };
  switch (AMap.type_) {
    case 's':
      return &AContext.streams[check("stream", AContext.nb_streams)]->metadata;
    case 'c':
      return &AContext.chapters[check("chapter", AContext.nb_chapters)]->metadata;
    case 'p':
      return &AContext.programs[check("program", AContext.nb_programs)]->metadata;
    // Any other type letter selects the file-level dictionary.
    default:
      return &AContext.metadata;
  }
}

void TTranscodeSetup::CopyGlobalMetadata() {
  if (!e_.Fmetadata_global_autocopy) return;
  // Only the first input is copied from, so at least one input file must exist.
  const AVDictionary* source = e_.Finput_files[0]->ctx->metadata;
  for (const auto& oc : e_.Foutput_files) media::ff::avutil.av_dict_copy(&oc->metadata, source, AV_DICT_DONT_OVERWRITE);
}

void TTranscodeSetup::ApplyChapterMaps() {
  const int outputs = static_cast<int>(e_.Foutput_files.size());
  const int inputs = static_cast<int>(e_.Finput_files.size());
  for (const TAVChapterMap& map : e_.Fchapter_maps) {
    if (map.in_file < 0 || map.out_file < 0) continue;
    if (map.in_file >= inputs) {
      FailDumped(platform::Format("Invalid input file index %d in chapter mapping.", map.in_file));
    }
    if (map.out_file >= outputs) {
      FailDumped(platform::Format("Invalid output file index %d in chapter mapping.", map.out_file));
    }
    CopyChapters(map.in_file, map.out_file);
  }
  // The automatic copy runs only when no chapter maps were given at all, even if every given map
  // was skipped for a negative index.
  if (!e_.Fchapter_maps.empty()) return;
  for (int f = 0; f < inputs; ++f) {
    if (!e_.Finput_files[static_cast<size_t>(f)]->ctx->nb_chapters) continue;
    // In join mode every output entry is the one joined file: it gets the
    // chapters once.
    const int targets = e_.FJoinMode ? 1 : outputs;
    for (int o = 0; o < targets; ++o) CopyChapters(f, o);
    // Only the first input that has chapters is used.
    break;
  }
}

void TTranscodeSetup::CopyChapters(int AInputFile, int AOutputFile) {
  const AVFormatContext& ic = *e_.Finput_files[static_cast<size_t>(AInputFile)]->ctx;
  AVFormatContext& oc = *e_.Foutput_files[static_cast<size_t>(AOutputFile)];
  const AVRational microseconds{1, AV_TIME_BASE};
  for (unsigned i = 0; i < ic.nb_chapters; ++i) {
    const AVChapter& in = *ic.chapters[i];
    // The cut start in the chapter's time base; a start time of 10,000,000 µs, no input offset and
    // a time base of 1/1000 give 10000.
    const int64_t ts_off = media::ff::avutil.av_rescale_q(
        e_.Fstart_time - e_.Finput_files_ts_offset[static_cast<size_t>(AInputFile)], microseconds, in.time_base);
    // An unlimited recording time stays INT64_MAX rather than being rescaled, so both the bound
    // test and the end clamp treat it as no limit.
    const int64_t rt = e_.Frecording_time == INT64_MAX
                           ? INT64_MAX
                           : media::ff::avutil.av_rescale_q(e_.Frecording_time, microseconds, in.time_base);
    // A chapter that ends before the cut start is dropped.
    if (in.end < ts_off) continue;
    // Once a chapter starts after the recorded window, the later chapters are not examined.
    if (rt != INT64_MAX && in.start > rt + ts_off) break;
    // The pointer owns the new chapter until it is appended; release hands it to the output
    // context.
    media::AvMemPtr<AVChapter> out(static_cast<AVChapter*>(media::ff::avutil.av_mallocz(sizeof(AVChapter))));
    if (!out) throw FFmpegException("av_mallocz fail");
    out->id = in.id;
    out->time_base = in.time_base;
    // Chapter 5000..20000 with ts_off 10000 and rt 8000 gives start max(0, -5000) = 0 and end
    // min(8000, 10000) = 8000.
    out->start = std::max<int64_t>(0, in.start - ts_off);
    out->end = std::min(rt, in.end - ts_off);
    if (e_.Fmetadata_chapters_autocopy) media::ff::avutil.av_dict_copy(&out->metadata, in.metadata, 0);
    if (!AppendChapter(oc, out.get())) {
      // The copied metadata is freed by hand, because the pointer frees only the chapter block.
      media::ff::avutil.av_dict_free(&out->metadata);
      throw FFmpegException("av_realloc fail");
    }
    out.release();
  }
}

}  // namespace engine

// Mapping every output stream to its source input stream: a listed track to
// the stream it names, the others by the stream maps when there are any, otherwise by media type, preferring the input streams
// about which the container knows the most (the threshold search).

#include <climits>

#include "engine/ffmpeg_exception.h"
#include "engine/setup/transcode_setup.h"
#include "media/text/media_text.h"
#include "platform/format.h"

namespace engine {

namespace {

// A media type the mapping counts, or -1.
int TypeSlot(AVMediaType AType) { return AType >= 0 && AType < kMediaTypeCount ? static_cast<int>(AType) : -1; }

// The library's stream parameters are complete enough to decode: a decoder
// exists, and a video stream has a size, an audio stream a rate and channels.
bool ParametersComplete(const AVCodecParameters& APar) {
  if (!media::ff::avcodec.avcodec_find_decoder(APar.codec_id)) return false;
  switch (APar.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      return APar.width > 0 && APar.height > 0;
    case AVMEDIA_TYPE_AUDIO:
      return APar.sample_rate > 0 && APar.ch_layout.nb_channels > 0;
    default:
      return true;
  }
}

// How much the probe learnt of a stream, standing in for the number of frames
// it analysed: the container's frame total when it gives one, else 1 for
// complete parameters, else 0.
int64_t FramesAnalysed(const AVStream& ASt) {
  if (ASt.nb_frames > 0) return ASt.nb_frames;
  return ParametersComplete(*ASt.codecpar) ? 1 : 0;
}

}  // namespace

void TTranscodeSetup::MapStreams() {
  run_.nb_streams.fill(0);
  for (const TAVOutputStream* ost : run_.ost_table) {
    const int slot = TypeSlot(OutputType(*ost));
    if (slot >= 0) ++run_.nb_streams[static_cast<size_t>(slot)];
  }
  SearchFrameThresholds();
  for (int i = 0; i < run_.nb_ostreams(); ++i) MapOneStream(i);
}

void TTranscodeSetup::SearchFrameThresholds() {
  auto& threshold = run_.nb_frame_threshold;
  threshold.fill(0);
  for (int32_t step = 1 << 30; step; step >>= 1) {
    std::array<int32_t, kMediaTypeCount> found{};
    for (int t = 0; t < kMediaTypeCount; ++t) threshold[static_cast<size_t>(t)] += step;
    for (const auto& ist : e_.Finput_streams) {
      const int slot = TypeSlot(InputType(*ist));
      if (slot < 0 || !ist->discard || ist->st->discard == AVDISCARD_ALL || ExcludedByProgram(*ist)) continue;
      if (FramesAnalysed(*ist->st) >= threshold[static_cast<size_t>(slot)]) ++found[static_cast<size_t>(slot)];
    }
    for (size_t t = 0; t < kMediaTypeCount; ++t) {
      if (found[t] < run_.nb_streams[t]) threshold[t] -= step;
    }
  }
}

bool TTranscodeSetup::ExcludedByProgram(const TAVInputStream& AIst) const {
  if (!e_.Fopt_programid) return false;
  const AVFormatContext& ic = *e_.Finput_files[static_cast<size_t>(AIst.file_index)]->ctx;
  for (unsigned p = 0; p < ic.nb_programs; ++p) {
    const AVProgram& program = *ic.programs[p];
    if (program.id != e_.Fopt_programid) continue;
    for (unsigned k = 0; k < program.nb_stream_indexes; ++k) {
      if (static_cast<int>(program.stream_index[k]) == AIst.st->index) return false;
    }
  }
  return true;
}

// Of the media type, not dropped by the demuxer and not excluded by the
// program filter: what both searches ask of a source.
bool TTranscodeSetup::Selectable(const TAVInputStream& AIst, AVMediaType AType) const {
  return InputType(AIst) == AType && AIst.st->discard != AVDISCARD_ALL && !ExcludedByProgram(AIst);
}

int TTranscodeSetup::FindSource(const TAVOutputStream& AOst, AVMediaType AType) {
  const int slot = TypeSlot(AType);
  for (size_t j = 0; j < e_.Finput_streams.size(); ++j) {
    TAVInputStream& ist = *e_.Finput_streams[j];
    if (!ist.discard || !Selectable(ist, AType) || slot < 0) continue;
    if (FramesAnalysed(*ist.st) < run_.nb_frame_threshold[static_cast<size_t>(slot)]) continue;
    if (e_.FJoinMode) {
      if (ist.file_index != AOst.file_index || ist.used) continue;
      ist.used = 1;
    }
    return static_cast<int>(j);
  }
  return -1;
}

// The second search, which may reuse a stream that already feeds another
// output stream: outside join mode the last stream of the type, in join mode
// the first unused one of the output's own input file.
int TTranscodeSetup::FindReusableSource(const TAVOutputStream& AOst, AVMediaType AType) {
  int found = -1;
  for (size_t j = 0; j < e_.Finput_streams.size(); ++j) {
    TAVInputStream& ist = *e_.Finput_streams[j];
    if (!Selectable(ist, AType)) continue;
    if (!e_.FJoinMode) {
      found = static_cast<int>(j);
    } else if (ist.file_index == AOst.file_index && !ist.used) {
      ist.used = 1;
      return static_cast<int>(j);
    }
  }
  return found;
}

void TTranscodeSetup::MapOneStream(int AIndex) {
  TAVOutputStream& ost = *run_.ost_table[static_cast<size_t>(AIndex)];
  const AVMediaType type = OutputType(ost);
  int source = -1;
  TAVInputStream* sync = nullptr;
  if (ost.track_source >= 0) {
    source = ost.track_source;  // a listed track names its source
  } else if (!e_.Fstream_maps.empty()) {
    const TAVStreamMap& map = e_.Fstream_maps[static_cast<size_t>(AIndex)];
    source = e_.Finput_files[static_cast<size_t>(map.file_index)]->ist_index + map.stream_index;
    const TAVInputStream& ist = *e_.Finput_streams[static_cast<size_t>(source)];
    if (InputType(ist) != type) {
      DumpOutputFile(ost.file_index);
      throw FFmpegException(platform::Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)",
                                             map.file_index, map.stream_index, media::MediaTypeName(InputType(ist)),
                                             ost.file_index, ost.index, media::MediaTypeName(type)));
    }
    const int syncIndex = e_.Finput_files[static_cast<size_t>(map.sync_file_index)]->ist_index + map.sync_stream_index;
    sync = e_.Finput_streams[static_cast<size_t>(syncIndex)].get();
  } else {
    source = FindSource(ost, type);
    if (source < 0 && !e_.Fopt_programid) source = FindReusableSource(ost, type);
    if (source < 0) {
      DumpOutputFile(ost.file_index);
      throw FFmpegException(platform::Format("Could not find input stream matching output stream #%d.%d (%s)",
                                             ost.file_index, ost.index, media::MediaTypeName(type)));
    }
  }
  TAVInputStream& ist = *e_.Finput_streams[static_cast<size_t>(source)];
  ost.source_index = source;
  ist.discard = 0;
  ost.sync_ist = sync ? sync : &ist;
  ost.show_fps = 1;
}

}  // namespace engine

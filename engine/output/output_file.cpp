// Creating one output file of a task (OpenOutputFile): the muxer context,
// the kinds of stream it gets, the file opened for writing and the muxer
// settings; and check_inputs, which says what the inputs offer.

#include <sys/types.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <utility>

#include "engine/custom_ffmpeg.h"
#include "engine/output/open_file_registry.h"
#include "media/ffmpeg/error_text.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "media/io/host_stream_io.h"
#include "platform/format.h"

namespace engine {

namespace {

// The scaler options of a fresh generic option set start from bicubic
// scaling, as when the engine is created.
constexpr int kDefaultSwsFlags = SWS_BICUBIC;

// The kinds of stream that the streams of one input file are.
struct TFileKinds {
  bool Video = false;
  bool Audio = false;
  bool Subtitle = false;
  bool Data = false;
  bool Attachment = false;
  bool Unknown = false;
};

TFileKinds KindsOf(const AVFormatContext& AContext) {
  TFileKinds kinds;
  for (unsigned i = 0; i < AContext.nb_streams; ++i) {
    switch (AContext.streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        kinds.Video = true;
        break;
      case AVMEDIA_TYPE_AUDIO:
        kinds.Audio = true;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        kinds.Subtitle = true;
        break;
      case AVMEDIA_TYPE_DATA:
        kinds.Data = true;
        break;
      case AVMEDIA_TYPE_ATTACHMENT:
        kinds.Attachment = true;
        break;
      case AVMEDIA_TYPE_UNKNOWN:
        kinds.Unknown = true;
        break;
      default:
        break;
    }
  }
  return kinds;
}

// A time in seconds since 1970 as the muxers read their "creation_time"
// metadata: ISO 8601 in UTC.
std::string CreationTimeText(int64_t ASeconds) {
  const std::time_t time = static_cast<std::time_t>(ASeconds);
  std::tm utc{};
  if (!gmtime_r(&time, &utc)) return {};
  char text[64];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  return std::string(text, length);
}

// Sets an integer option of the muxer when the muxer has one of that name
// (a value it refuses is left out).
void SetMuxerOption(AVFormatContext& AContext, const char* AName, int64_t AValue) {
  if (!AContext.priv_data || !media::ff::avutil.av_opt_find(AContext.priv_data, AName, nullptr, 0, 0)) return;
  media::ff::avutil.av_opt_set_int(AContext.priv_data, AName, AValue, 0);
}

}  // namespace

int TCustomFFmpeg::OpenOutputFile(const std::string& AFileName, bool AJoin) {
  if (FJoinMode) {
    FLastErrMsg = "Cannot join more than one output file.";
    return -1;
  }
  if (OutputFileCount() >= FMaxFiles) {
    FLastErrMsg = "Too many output files.";
    return -1;
  }
  // Opening a file for writing truncates it: never one that a task reads or
  // that another task writes.
  const std::string refusal = CheckOutputFile(this, AFileName);
  if (!refusal.empty()) {
    FLastErrMsg = refusal;
    return -1;
  }
  FEnableFilter = FEnableFilter || !Fvfilters.empty();

  const std::string format = std::exchange(Flast_asked_format, {});
  AVFormatContext* allocated = nullptr;
  const int allocResult = media::ff::avformat.avformat_alloc_output_context2(
      &allocated, nullptr, format.empty() ? nullptr : format.c_str(), AFileName.c_str());
  if (allocResult < 0 || !allocated) {
    FLastErrMsg = media::ErrorText(AFileName, allocResult < 0 ? allocResult : AVERROR(ENOMEM));
    return -1;
  }
  const std::shared_ptr<AVFormatContext> context(allocated, media::OutputFormatContextDeleter{});
  context->interrupt_callback = media::MakeInterruptCB();

  const int fileIndex = OutputFileCount();
  // The records of a failed output's streams go with its context, into which
  // they point.
  const auto fail = [this, fileIndex](bool ACounted) {
    if (ACounted) Foutput_files.pop_back();
    Foutput_streams_for_file[static_cast<size_t>(fileIndex)].clear();
    return -1;
  };
  const std::string streamFailure = CreateOutputStreams(*context, fileIndex, AJoin);
  if (!streamFailure.empty()) {
    FLastErrMsg = streamFailure;
    return fail(false);
  }
  FinishOutputFile(*context);
  Foutput_files.push_back(context);

  const int formatFlags = context->oformat->flags;
  if ((formatFlags & AVFMT_NEEDNUMBER) && !media::ff::avformat.av_filename_number_test(context->url)) {
    FLastErrMsg = media::ErrorText(context->url, AVERROR(EINVAL));
    return fail(true);
  }
  if (!(formatFlags & AVFMT_NOFILE) && !OpenOutputIO(*context, AFileName)) return fail(true);
  RegisterOutputFile(this, AFileName);

  ApplyMuxerSettings(*context);
  ResetOutputOptions();
  if (AJoin && Finput_files.size() > 1) FJoinMode = true;
  return OutputFileCount();
}

std::string TCustomFFmpeg::CreateOutputStreams(AVFormatContext& AContext, int AFileIndex, bool AJoin) {
  const AVOutputFormat& format = *AContext.oformat;
  int useVideo = Fvideo_stream_copy || format.video_codec != AV_CODEC_ID_NONE || !Fvideo_codec_name.empty();
  int useAudio = Faudio_stream_copy || format.audio_codec != AV_CODEC_ID_NONE || !Faudio_codec_name.empty();
  int useSubtitle = Fsubtitle_stream_copy || format.subtitle_codec != AV_CODEC_ID_NONE || !Fsubtitle_codec_name.empty();
  int useData = !Fdata_codec_name.empty() || Fdata_stream_copy;

  if (!Finput_files.empty()) {
    int hasVideo = 0, hasAudio = 0, hasData = 0, hasSubtitle = 0;
    try {
      check_inputs(hasVideo, hasAudio, AJoin, hasData, hasSubtitle);
    } catch (const std::exception& e) {
      return platform::Format("check_inputs fail: %s", e.what());
    }
    useVideo = useVideo && hasVideo;
    useAudio = useAudio && hasAudio;
    useSubtitle = useSubtitle && hasSubtitle;
    useData = useData && hasData;
  }

  struct TStreamStep {
    bool Use;
    void (TCustomFFmpeg::*Create)(AVFormatContext*, int);
    const char* Name;
  };
  // Listed tracks take the place of the one sound and one subtitle stream.
  const bool listed = !Foutput_tracks.empty();
  const TStreamStep steps[] = {
      {useVideo && !Fvideo_disable, &TCustomFFmpeg::new_video_stream, "new_video_stream"},
      {useAudio && !Faudio_disable && !listed, &TCustomFFmpeg::new_audio_stream, "new_audio_stream"},
      {useSubtitle && !Fsubtitle_disable && !listed, &TCustomFFmpeg::new_subtitle_stream, "new_subtitle_stream"},
      {listed, &TCustomFFmpeg::CreateListedTracks, "the listed tracks"},
      {useData && !Fdata_disable, &TCustomFFmpeg::new_data_stream, "new_data_stream"},
  };
  for (const TStreamStep& step : steps) {
    if (!step.Use) continue;
    try {
      (this->*step.Create)(&AContext, AFileIndex);
    } catch (const std::exception& e) {
      return platform::Format("%s fail: %s", step.Name, e.what());
    }
  }
  return {};
}

void TCustomFFmpeg::FinishOutputFile(AVFormatContext& AContext) {
  // The muxers take the file's time stamp from its creation time.
  if (Frecording_timestamp != 0) {
    media::ff::avutil.av_dict_set(&AContext.metadata, "creation_time", CreationTimeText(Frecording_timestamp).c_str(),
                                  0);
  }
  if (Fmetadata) media::ff::avutil.av_dict_copy(&AContext.metadata, Fmetadata.get(), 0);
  Fmetadata.reset();
}

bool TCustomFFmpeg::OpenOutputIO(AVFormatContext& AContext, const std::string& AFileName) {
  if (media::IsHostStreamName(AFileName)) {
    AContext.pb = media::OpenHostStreamIO(AFileName, true, FLastErrMsg);
    return AContext.pb != nullptr;
  }
  TReadTimeoutWatch watch(*this);
  watch.StartCall();
  const int result = media::ff::avformat.avio_open2(&AContext.pb, AFileName.c_str(), AVIO_FLAG_WRITE,
                                                    &AContext.interrupt_callback, nullptr);
  if (result >= 0) return true;
  FLastErrMsg = media::ErrorText(AFileName, result);
  return false;
}

void TCustomFFmpeg::ApplyMuxerSettings(AVFormatContext& AContext) {
  AContext.max_delay = static_cast<int>(Fmux_max_delay * 1000000.0f);
  // Of the muxer settings, only the MPEG program-stream muxers still have a
  // preload and only the animated-picture muxers a loop count.
  SetMuxerOption(AContext, "preload", static_cast<int64_t>(Fmux_preload * 1000000.0f));
  SetMuxerOption(AContext, "loop", Floop_output);
  media::set_context_opts(FOptions, &AContext, FOptions.avformat_opts.get(), AV_OPT_FLAG_ENCODING_PARAM, nullptr);
}

void TCustomFFmpeg::ResetOutputOptions() {
  Fframe_rate = AVRational{0, 0};
  Fframe_width = 0;
  Fframe_height = 0;
  Faudio_sample_rate = 0;
  Faudio_channels = 0;
  Fforced_key_frames.clear();
  media::init_opts(FOptions, kDefaultSwsFlags);
}

void TCustomFFmpeg::check_inputs(int& AHasVideo, int& AHasAudio, bool AJoin, int& AHasData, int& AHasSubtitle) const {
  std::vector<TFileKinds> files;
  files.reserve(Finput_files.size());
  for (const std::unique_ptr<TAVInputFile>& file : Finput_files) files.push_back(KindsOf(*file->ctx));
  // Without join any input may offer a kind; with join every input must.
  const auto offered = [&files, AJoin](bool TFileKinds::*AKind) {
    const auto has = [AKind](const TFileKinds& kinds) { return kinds.*AKind; };
    return AJoin ? std::all_of(files.begin(), files.end(), has) : std::any_of(files.begin(), files.end(), has);
  };
  AHasVideo = offered(&TFileKinds::Video);
  AHasAudio = offered(&TFileKinds::Audio);
  AHasSubtitle = offered(&TFileKinds::Subtitle);
  AHasData = offered(&TFileKinds::Data) || offered(&TFileKinds::Attachment) || offered(&TFileKinds::Unknown);
}

}  // namespace engine

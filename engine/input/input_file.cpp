// TCustomFFmpeg::OpenInputFile: opens one input, analyses its streams, seeks
// to the start time and adds the file and its streams to the input tables.

#include "engine/custom_ffmpeg.h"
#include "engine/input/input_context.h"
#include "engine/input/input_streams.h"
#include "engine/output/open_file_registry.h"
#include "media/ffmpeg/error_text.h"
#include "media/io/host_stream_io.h"
#include "media/io/input_file_check.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avformat;

constexpr int64_t kNoBlockingCall = INT64_MAX;  // FLastRead while no watched call runs

}  // namespace

bool TCustomFFmpeg::OpenInputFile(const std::string& AFileName) {
  const int32_t fileIndex = static_cast<int32_t>(Finput_files.size());
  if (fileIndex >= FMaxFiles) {
    FLastErrMsg = platform::Format("max input files %d reached", FMaxFiles);
    return false;
  }
  const AVInputFormat* format = TakeForcedInputFormat(Flast_asked_format);
  media::OutputFormatContextPtr context = NewInputContext(FOptions);
  media::DictionaryPtr openOptions = InputOpenOptions(*this, FOptions);

  int64_t timestamp = 0;
  media::InputFormatContextPtr ic;
  if (ForceInputDecoders(*context, *this, FOptions, FLastErrMsg)) {
    ic = OpenAndAnalyseInput(AFileName, format, std::move(context), std::move(openOptions), timestamp);
  }
  if (!ic) {
    // A failed open uses up only the codec names and the video channel; the
    // other input options stay for the next attempt.
    Fvideo_codec_name.clear();
    Faudio_codec_name.clear();
    Fsubtitle_codec_name.clear();
    Fvideo_channel = 0;
    return false;
  }

  TNewInputStreams streams = SetUpInputStreams(*ic, fileIndex, *this, FOptions, this);
  if (ic->duration != AV_NOPTS_VALUE && ic->duration > FTotalOutputDuration) FTotalOutputDuration = ic->duration;
  Finput_files_ts_offset[static_cast<size_t>(fileIndex)] = Finput_ts_offset - (Fcopy_ts ? 0 : timestamp);
  if (Fverbose >= 0) avformat.av_dump_format(ic.get(), fileIndex, AFileName.c_str(), 0);

  const std::string localPath = LocalInputPath(*ic, AFileName);
  AddOpenedInput(std::move(ic), std::move(streams));
  ResetInputOptions();
  if (!localPath.empty()) RegisterInputFile(this, localPath);
  return true;
}

media::InputFormatContextPtr TCustomFFmpeg::OpenAndAnalyseInput(const std::string& AFileName,
                                                                const AVInputFormat* AFormat,
                                                                media::OutputFormatContextPtr AContext,
                                                                media::DictionaryPtr AOptions, int64_t& ATimestamp) {
  TReadTimeoutWatch watch(*this);
  // A blocking library call under the watch.
  const auto watched = [&](auto ACall) {
    watch.StartCall();
    const int result = ACall();
    FLastRead.store(kNoBlockingCall);
    return result;
  };

  // Only a regular file is opened (or a URL, or what a device format opens
  // itself): a named pipe would block the open beyond the watch's reach.
  if (!AFormat || !(AFormat->flags & AVFMT_NOFILE)) {
    FLastErrMsg = media::InputFileCheck(AFileName);
    if (!FLastErrMsg.empty()) return nullptr;
  }
  // A host's stream object is read through an I/O context of our own.
  if (media::IsHostStreamName(AFileName)) {
    AContext->pb = media::OpenHostStreamIO(AFileName, false, FLastErrMsg);
    if (!AContext->pb) return nullptr;
  }
  // The library frees the context when the open fails.
  AVFormatContext* context = AContext.release();
  AVDictionary* options = AOptions.release();
  const int opened = watched([&] { return avformat.avformat_open_input(&context, AFileName.c_str(), AFormat, &options); });
  AOptions.reset(options);
  media::InputFormatContextPtr ic(context);
  if (opened < 0) {
    FLastErrMsg = media::ErrorText(AFileName, opened);
    return nullptr;
  }

  const int32_t programId = Fopt_programid;
  if (programId != 0) {
    if (!SelectProgram(*ic, programId)) {
      FLastErrMsg = "Specified program id not found";
      return nullptr;
    }
    Fopt_programid = 0;
  }
  SetInputLoop(*ic, Floop_input);
  if (FOnBeforeFindStreamInfo) FOnBeforeFindStreamInfo(*this, ic.get());

  if (watched([&] { return avformat.avformat_find_stream_info(ic.get(), nullptr); }) < 0 && Fverbose >= 0) {
    FLastErrMsg = platform::Format("%s: could not find codec parameters", AFileName);
    Log(media::llVerbose, FLastErrMsg);
    return nullptr;
  }
  // Demuxers that find streams while analysing (transport streams) add
  // them after the selection: they are kept only when in the program.
  if (programId != 0) SelectProgram(*ic, programId);

  ATimestamp = Fstart_time;
  if (ic->start_time != AV_NOPTS_VALUE) ATimestamp += ic->start_time;
  if (Fstart_time != 0) {
    const int64_t target = ATimestamp;
    const int sought = watched([&] { return avformat.av_seek_frame(ic.get(), -1, target, AVSEEK_FLAG_BACKWARD); });
    if (sought < 0 && Fverbose > 0) {
      Log(media::llVerbose, "%s: could not seek to position %0.3f", AFileName, static_cast<double>(target) / 1e6);
    }
  }
  Fstart_time = 0;
  return ic;
}

void TCustomFFmpeg::AddOpenedInput(media::InputFormatContextPtr AContext, TNewInputStreams&& AStreams) {
  auto file = std::make_unique<TAVInputFile>();
  file->ist_index = static_cast<int32_t>(Finput_streams.size());
  file->nb_streams = static_cast<int32_t>(AContext->nb_streams);
  file->ctx = std::move(AContext);
  for (auto& stream : AStreams.Streams) Finput_streams.push_back(std::move(stream));
  Finput_codecs.insert(Finput_codecs.end(), AStreams.Codecs.begin(), AStreams.Codecs.end());
  Finput_files.push_back(std::move(file));
}

void TCustomFFmpeg::ResetInputOptions() {
  Ftop_field_first = -1;
  Fvideo_channel = 0;
  Fframe_rate = AVRational{0, 0};
  Fframe_pix_fmt = AV_PIX_FMT_NONE;
  Fframe_width = 0;
  Fframe_height = 0;
  Faudio_sample_rate = 0;
  Faudio_channels = 0;
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fsubtitle_codec_name.clear();
  // A fresh generic option store; scaling starts from bicubic again.
  media::init_opts(FOptions, SWS_BICUBIC);
}

}  // namespace engine

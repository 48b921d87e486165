// Opening, attaching and closing the probe's input, and the counters read
// from it.

#include <algorithm>

#include "media/probe/custom_decoder.h"
#include "media/ffmpeg/error_text.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "media/io/file_utils.h"
#include "media/io/input_file_check.h"
#include "media/loader/ff_loader.h"
#include "media/text/text_utils.h"
#include "platform/format.h"

bool TCustomDecoder::LoadFile(const std::string& AFileName, const std::string& AFormatName) {
  CheckLibraries();
  CloseFile();
  FLastFailure = {};
  const AVInputFormat* format = nullptr;
  if (!AFormatName.empty()) {
    format = media::ff::avformat.av_find_input_format(AFormatName.c_str());
    if (!format) {
      FLastErrMsg = platform::Format("Unknown input format: %s", AFormatName);
      return false;
    }
  }
  // A format that opens its input itself (a device) is given the name as it is.
  if (!format || !(format->flags & AVFMT_NOFILE)) {
    if (const media::TInputFileCheck check = media::CheckInputFile(AFileName); !check.Refusal.empty()) {
      FLastFailure = {TLoadStep::Checked, check.ErrorNumber ? AVERROR(check.ErrorNumber) : 0, 0};
      LogMessage(AV_LOG_ERROR, check.Refusal);
      return false;
    }
  }
  if (!OpenInput(AFileName, format)) return false;
  DoBeforeFindStreamInfo(FFileHandle);
  if (const int result = media::ff::avformat.avformat_find_stream_info(FFileHandle, nullptr); result < 0) {
    FLastFailure = {TLoadStep::Analysed, result, static_cast<int>(FFileHandle->nb_streams)};
    CloseFile();
    FLastErrMsg = platform::Format("%s: could not find codec parameters", AFileName);
    return false;
  }
  RefreshFileInfo();
  FForceFormat = AFormatName;
  return true;
}

// Opens the file into a context of the probe's own, which does not block and
// asks the interrupt registry whether to give up a waiting read.
bool TCustomDecoder::OpenInput(const std::string& AFileName, const AVInputFormat* AFormat) {
  AVFormatContext* context = media::ff::avformat.avformat_alloc_context();
  int result = AVERROR(ENOMEM);
  if (context) {
    context->flags |= AVFMT_FLAG_NONBLOCK;
    context->interrupt_callback = media::MakeInterruptCB();
    // Frees the context when it fails.
    result = media::ff::avformat.avformat_open_input(&context, media::UTF8Name(AFileName).c_str(), AFormat, nullptr);
  }
  if (result < 0) {
    FLastFailure = {TLoadStep::Opened, result, 0};
    LogMessage(AV_LOG_ERROR, media::ErrorText(AFileName, result));
    CloseFile();
    return false;
  }
  FOwnedContext.reset(context);
  FFileHandle = context;
  FOwnHandle = true;
  return true;
}

void TCustomDecoder::CloseFile() {
  FForceFormat.clear();
  if (FFileHandle) {
    // Without the format library the context cannot be closed: it is left
    // rather than called into a library that is gone.
    if (!FOwnHandle || !media::FFLoaderInstance().Loaded(media::avFormat)) (void)FOwnedContext.release();
    FOwnedContext.reset();
    FFileHandle = nullptr;
    FOwnHandle = false;
  }
  RefreshFileInfo();
}

void TCustomDecoder::SetFileHandle(AVFormatContext* AContext) {
  if (AContext == FFileHandle) return;
  CheckLibraries();
  CloseFile();
  FOwnHandle = false;
  FFileHandle = AContext;
  RefreshFileInfo();
}

namespace {

// The size of the input: the one its reader knows, else that of the file of
// its name on disk, else what the reader said (0 when it has no reader).
int64_t InputSize(const AVFormatContext& AContext) {
  const int64_t readerSize = AContext.pb ? media::ff::avformat.avio_size(AContext.pb) : 0;
  if (readerSize > 0) return readerSize;
  const int64_t diskSize = AContext.url ? media::GetFileSize(AContext.url) : -1;
  return diskSize >= 0 ? diskSize : std::max<int64_t>(readerSize, 0);
}

}  // namespace

void TCustomDecoder::RefreshFileInfo() {
  FFileSize = FStreamCount = FProgramCount = -1;
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
  FFirstAudioStreamIndex = FFirstVideoStreamIndex = FFirstSubtitleStreamIndex = -1;
  if (!FFileHandle) return;
  FFileSize = InputSize(*FFileHandle);
  FStreamCount = static_cast<int32_t>(FFileHandle->nb_streams);
  FProgramCount = static_cast<int32_t>(FFileHandle->nb_programs);
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
  for (int i = 0; i < FStreamCount; ++i) {
    const auto count = [i](int32_t& ACount, int32_t& AFirst) {
      if (ACount++ == 0) AFirst = i;
    };
    switch (FFileHandle->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO: count(FVideoStreamCount, FFirstVideoStreamIndex); break;
      case AVMEDIA_TYPE_AUDIO: count(FAudioStreamCount, FFirstAudioStreamIndex); break;
      case AVMEDIA_TYPE_SUBTITLE: count(FSubtitleStreamCount, FFirstSubtitleStreamIndex); break;
      default: break;
    }
  }
}

/*
 * Provides the probe's library handling, logging and shared guards. LoadAVLib, AVLibLoaded and
 * UnloadAVLib pass the decoder library set to the process-wide loader, and CheckLibraries raises
 * an exception before any call into a library that is missing. LogMessage sends every message to
 * the shared logger and also keeps it as LastErrMsg. CheckFileLoaded and StreamAt are the guards
 * that queries go through, so an empty probe or a bad index gives a logged message instead of a
 * null dereference.
 */
#include "media/probe/custom_decoder.h"

#include "media/loader/ff_loader.h"
#include "media/log/ff_logger.h"
#include "media/log/log_level.h"
#include "platform/dispatch.h"
#include "platform/exceptions.h"
#include "platform/format.h"

TCustomDecoder::TCustomDecoder() = default;

// The qualified call runs this class's CloseFile, so an owned context is closed and every counter
// goes back to -1.
TCustomDecoder::~TCustomDecoder() { TCustomDecoder::CloseFile(); }

bool TCustomDecoder::AVLibLoaded() const { return media::FFLoaderInstance().Loaded(media::DecoderLibraries); }

bool TCustomDecoder::LoadAVLib(const std::string& APath) {
  return media::LoadAVLib(APath, media::DecoderLibraries, FLastErrMsg);
}

void TCustomDecoder::UnloadAVLib() { media::FFLoaderInstance().Unload(media::DecoderLibraries); }

void TCustomDecoder::CheckLibraries() const {
  static constexpr std::pair<media::TLibrary, const char*> kNeeded[] = {
      {media::avCodec, "LibAVCodec not loaded."},
      {media::avFormat, "LibAVFormat not loaded."},
      {media::avUtil, "LibAVUtil not loaded."},
      {media::swScale, "LibSwScale not loaded."},
  };
  for (const auto& [library, text] : kNeeded) {
    // The libraries are checked in table order, so with both the codec and scaling libraries
    // missing the message is "LibAVCodec not loaded.".
    if (!media::FFLoaderInstance().Loaded(library)) throw platform::Exception(text);
  }
}

void TCustomDecoder::LogMessage(int ALevel, const std::string& AText) {
  media::FFLoggerInstance().Log(this, media::LogLevelOfLibraryLevel(ALevel), AText);
  // Every level, warnings included, replaces LastErrMsg, so it holds the latest message rather
  // than the latest error.
  FLastErrMsg = AText;
}

void TCustomDecoder::DoBeforeFindStreamInfo(AVFormatContext* AContext) {
  if (!FOnBeforeFindStreamInfo) return;
  // With TriggerEventInMainThread (true by default) the handler is handed to the main thread;
  // otherwise it runs on the caller's thread, before stream analysis begins.
  if (FTriggerEventInMainThread) {
    platform::RunOnMainThread([this, AContext] { FOnBeforeFindStreamInfo(this, AContext); });
  } else {
    FOnBeforeFindStreamInfo(this, AContext);
  }
}

bool TCustomDecoder::CheckFileLoaded() {
  if (FFileHandle) return true;
  LogMessage(AV_LOG_WARNING, "file not loaded.");
  return false;
}

AVStream* TCustomDecoder::StreamAt(int AStreamIndex) {
  // FStreamCount is -1 without a file, so every index fails here; with 3 streams, 0 to 2 pass and
  // 3 logs "stream index #3 is invalid.".
  if (AStreamIndex < 0 || AStreamIndex >= FStreamCount) {
    LogMessage(AV_LOG_ERROR, platform::Format("stream index #%d is invalid.", AStreamIndex));
    return nullptr;
  }
  return FFileHandle->streams[AStreamIndex];
}

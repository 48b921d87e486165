#pragma once

// TCustomFFmpeg: one transcoding engine, holding one conversion task. It is
// configured like the command-line transcoder it follows, by named options
// (SetExtOption), then opens its inputs and outputs and runs.
//
// The option-visible fields and their defaults are the TEngineOptions base;
// the engine's own state (files, streams, codec lists, frame hooks, the
// generic option store) is declared here. An engine lives on the thread that
// creates and configures it; only the fields marked otherwise are touched by
// other threads. It must be destroyed while the media libraries are loaded.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_options.h"
#include "engine/frame_hooks.h"
#include "engine/records.h"
#include "media/ff_options.h"
#include "media/logger.h"

namespace engine {

class TOptionTable;

class TCustomFFmpeg : protected TEngineOptions {
 public:
  static constexpr int kMaxFilesLimit = 512;

  // AMaxFiles (1..512) is the task's capacity of input and output files;
  // another value raises std::invalid_argument. The options get their
  // defaults (ResetOptions).
  explicit TCustomFFmpeg(int AMaxFiles);
  virtual ~TCustomFFmpeg();

  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // Every option field back to its default and a fresh generic option store.
  // Does nothing while the media libraries are not loaded.
  void ResetOptions();

  // Applies one named option (engine/option_table.cpp). A refused option
  // raises FFmpegException, or platform::EConvertError for a number that does
  // not convert; the fields keep what was stored before.
  void SetExtOption(const std::string& AName, const std::string& AValue);

  // Configures a disc target ("vcd", "svcd", "dvd", "dv", "dv50") for the
  // norm ANorm ("pal", "ntsc", "film", anything else: detect it, falling back
  // to ADefaultNorm). Raises FFmpegException "Unknown target type".
  void ApplyTarget(const std::string& AType, const std::string& ANorm, const std::string& ADefaultNorm);

  // Applies the name=value lines of the preset file APath; AOptionName is the
  // option that names it ("apre", "vpre", "spre", "fpre"). Nothing happens for
  // an empty name or path.
  void ApplyPreset(const std::string& AOptionName, const std::string& APath);

  // The read-timeout test of blocking library calls: true (give up) when
  // ASender is this engine, the timeout is positive and the current blocking
  // call started more than the timeout ago, or was cancelled (FLastRead 0).
  bool ReadTimeoutCheck(const void* ASender);

  // The option fields, for reading.
  const TEngineOptions& Options() const { return *this; }

  int MaxFiles() const { return FMaxFiles; }
  const std::string& LastErrMsg() const { return FLastErrMsg; }

  bool HaltOnInvalidOption() const { return FHaltOnInvalidOption; }
  void SetHaltOnInvalidOption(bool AValue) { FHaltOnInvalidOption = AValue; }
  int64_t ReportInterval() const { return FReportInterval; }
  void SetReportInterval(int64_t AValue) { FReportInterval = AValue; }
  int64_t PreviewInterval() const { return FPreviewInterval; }
  void SetPreviewInterval(int64_t AValue) { FPreviewInterval = AValue; }
  int32_t ReadTimeout() const { return FReadTimeout.load(); }
  void SetReadTimeout(int32_t AValue) { FReadTimeout.store(AValue); }

 protected:
  friend class TOptionTable;

  // Watches the blocking library calls of an opening operation: while it
  // lives, ReadTimeoutCheck is registered with the interrupt registry for the
  // calling thread and this engine. Call StartCall right before each blocking
  // call.
  class TReadTimeoutWatch {
   public:
    explicit TReadTimeoutWatch(TCustomFFmpeg& AEngine);
    ~TReadTimeoutWatch();
    TReadTimeoutWatch(const TReadTimeoutWatch&) = delete;
    TReadTimeoutWatch& operator=(const TReadTimeoutWatch&) = delete;
    void StartCall();

   private:
    TCustomFFmpeg& engine_;
    uint32_t threadId_;
  };

  // The interrupt registry's entry for ReadTimeoutCheck.
  static bool ReadTimeoutInterrupt(void* ASender);

  // A message of this engine to the logger.
  void Log(media::TLogLevel ALevel, const std::string& AMessage) const {
    media::FFLoggerInstance().Log(this, ALevel, AMessage);
  }
  template <typename First, typename... Rest>
  void Log(media::TLogLevel ALevel, std::string_view AFormat, const First& AFirst, const Rest&... ARest) const {
    media::FFLoggerInstance().Log(this, ALevel, AFormat, AFirst, ARest...);
  }

  // Capacity of per-file arrays (1..512).
  const int FMaxFiles;

  // Settings given by the encoder component. Owner thread.
  bool FHaltOnInvalidOption = true;
  int64_t FReportInterval = 500000;   // microseconds
  int64_t FPreviewInterval = 100000;  // microseconds

  // Read-timeout watch. FReadTimeout: milliseconds, 0 or less disables the
  // watch; written by the owner thread. FLastRead: wall clock in microseconds
  // at the start of the blocking call under watch, INT64_MAX when none, 0 to
  // cancel; written by the owner thread and by a stop request from any thread,
  // read by the thread that blocks.
  std::atomic<int32_t> FReadTimeout{10000};
  std::atomic<int64_t> FLastRead{INT64_MAX};

  std::string FLastErrMsg;  // owner thread

  // The generic options (names the option table does not know). Owner thread.
  media::TFFOptions FOptions;

  // Inputs (Finput_codecs: the forced decoder of each input stream, or null).
  // Owner thread until the run starts, then the run thread.
  std::vector<std::unique_ptr<TAVInputFile>> Finput_files;
  std::vector<std::unique_ptr<TAVInputStream>> Finput_streams;
  std::vector<const AVCodec*> Finput_codecs;
  // Time-stamp scales by input file number (FMaxFiles entries), each by stream
  // number; set by itsscale before the file is opened. Owner thread.
  std::vector<std::vector<double>> Finput_files_ts_scale;

  // Outputs: the output contexts (in join mode later entries share the first
  // one) and, by output file number (FMaxFiles entries), its stream records.
  // Owner thread until the run starts, then the run thread.
  std::vector<std::shared_ptr<AVFormatContext>> Foutput_files;
  std::vector<std::vector<std::unique_ptr<TAVOutputStream>>> Foutput_streams_for_file;

  // Codecs opened by the run; changed under CodecListLock().
  TEncoderList FEncoderList;
  TDecoderList FDecoderList;

  // Frame-hook modules added by vhook, in order (the FFirstHook chain). Owner
  // thread, then the run thread.
  TFrameHookChain FFirstHook;
};

}  // namespace engine

#pragma once

// TCustomFFmpeg: one transcoding engine, holding one conversion task. It is
// configured by named options (SetExtOption), each applying to the next input
// or output it opens, then opens its inputs and outputs and runs.
//
// The option-visible fields and their defaults are the TEngineOptions base;
// the engine's own state (files, streams, codec lists, frame hooks, the
// generic option store) is declared here. An engine lives on the thread that
// creates and configures it; only the fields marked otherwise are touched by
// other threads. It must be destroyed while the media libraries are loaded.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/sample_planes.h"
#include "engine/engine_options.h"
#include "engine/hooks/frame_hooks.h"
#include "engine/hooks/video_hook_types.h"
#include "engine/records.h"
#include "engine/run/damage_counts.h"
#include "engine/run_state.h"
#include "engine/video/deinterlacer.h"
#include "media/log/ff_logger.h"
#include "media/options/ff_options.h"
#include "platform/event.h"
#include "platform/pause_gate.h"
#include "platform/thread.h"

namespace engine {

class TOptionTable;
struct TNewInputStreams;  // input/input_streams.h

class TCustomFFmpeg : protected TEngineOptions {
  // --- custom_ffmpeg.cpp: making and destroying an engine, its settings and tables ---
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

  // --- options/option_table.cpp: options by name ---
 public:
  // Applies one named option. A refused option raises FFmpegException, or
  // platform::EConvertError for a number that does not convert; the fields
  // keep what was stored before.
  void SetExtOption(const std::string& AName, const std::string& AValue);

  // --- options/targets.cpp: the disc targets ---
 public:
  // Configures a disc target ("vcd", "svcd", "dvd", "dv", "dv50") for the
  // norm ANorm ("pal", "ntsc", "film", anything else: detect it, falling back
  // to ADefaultNorm). Raises FFmpegException "Unknown target type".
  void ApplyTarget(const std::string& AType, const std::string& ANorm, const std::string& ADefaultNorm);

  // --- options/presets.cpp: preset files ---
 public:
  // Applies the name=value lines of the preset file APath; AOptionName is the
  // option that names it ("apre", "vpre", "spre", "fpre"). Nothing happens for
  // an empty name or path.
  void ApplyPreset(const std::string& AOptionName, const std::string& APath);

  // --- input/read_timeout.cpp: giving up a blocked open or read ---
 public:
  // The read-timeout test of blocking library calls: true (give up) when
  // ASender is this engine, the timeout is positive and the current blocking
  // call started more than the timeout ago, or was cancelled (FLastRead 0).
  bool ReadTimeoutCheck(const void* ASender);

  // Cancels the blocking library call of an opening operation under the
  // read-timeout watch (the watch gives up at once and logs "connecting/
  // reading/writing canceled"); needs a positive read timeout. Any thread;
  // a stop request calls it.
  void CancelBlockingCall() { FLastRead.store(0); }

 protected:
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

  // Read-timeout watch. FReadTimeout: milliseconds, 0 or less disables the
  // watch; written by the owner thread. FLastRead: wall clock in microseconds
  // at the start of the blocking call under watch, INT64_MAX when none, 0 to
  // cancel; written by the owner thread and by a stop request from any thread,
  // read by the thread that blocks.
  std::atomic<int32_t> FReadTimeout{10000};
  std::atomic<int64_t> FLastRead{INT64_MAX};

  // --- run/start_convert.cpp: a task's start, its run and its end ---
 public:
  // The progress event: the engine, the input file reported (-1 in the final
  // report), frames of the first shown video stream and their rate (-1 when
  // there is none), the video quality, the bit rate in kbit/s, the bytes
  // written, the output time reached and the expected output duration
  // (microseconds, -1 when unknown).
  using TProgressEvent =
      std::function<void(TCustomFFmpeg* ASender, int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS,
                         float AQuality, float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration,
                         int64_t ATotalDuration)>;
  using TNotifyEvent = std::function<void(TCustomFFmpeg* ASender)>;
  // Opens a task's files at the start of its run, on the run's thread; false
  // when the task was stopped before they opened (it then ends stopped). A
  // failure raises, and the task ends failed with its text.
  using TOpenFilesEvent = std::function<bool(TCustomFFmpeg& ASender)>;

  // Starts the task, which runs at most once. Without AUseThread the whole
  // run happens inside this call and the result is empty; with it the run
  // goes to a worker thread of priority APriority that frees itself when it
  // ends, observed through the result. Empty as well when the task is (or
  // was) running, or when it has no output or no input file: then it ends at
  // once with "At least one output file must be specified" (or "... input
  // file ...") as its fatal message. A task with an OnOpenFiles hook opens
  // its files when its run begins, and is checked for them then.
  std::weak_ptr<platform::Thread> StartConvert(bool AUseThread,
                                               platform::TThreadPriority APriority = platform::TThreadPriority::tpNormal);
  // The run body: transcodes, closes what the run left open, releases the
  // engine's resources and finishes the task. Every failure ends up in
  // FatalException()/FatalMessage(), never in an exception.
  void RunConversion();
  // The end of a task: not converting, terminated, no thread; OnTerminate.
  void FinishTask();

  bool Converting() const { return FConverting.load(); }
  bool Terminated() const { return FTerminated.load(); }
  bool Finished() const { return FFinished.load(); }
  bool FatalException() const { return FFatalException.load(); }
  std::string FatalMessage() const;
  // The worker thread of a running task (empty otherwise).
  std::weak_ptr<platform::Thread> Thread() const;

  // The hooks are bound before the task starts (owner thread) and called on
  // the run's thread.
  void SetOnProgress(TProgressEvent AOnProgress) { FOnProgress = std::move(AOnProgress); }
  void SetOnTerminate(TNotifyEvent AOnTerminate) { FOnTerminate = std::move(AOnTerminate); }
  void SetOnOpenFiles(TOpenFilesEvent AOnOpenFiles) { FOnOpenFiles = std::move(AOnOpenFiles); }

  int64_t VideoSize() const { return Fvideo_size; }
  int64_t AudioSize() const { return Faudio_size; }
  int64_t ExtraSize() const { return Fextra_size; }
  int32_t FramesDuplicated() const { return Fnb_frames_dup; }
  int32_t FramesDropped() const { return Fnb_frames_drop; }
  // The damage the task's inputs carried, counted when the run ended (all
  // zero before, and for a run that failed).
  const TDamageCounts& Damage() const { return FDamage; }

 protected:
  friend class TTranscodeSetup;
  friend class TConvertThread;

  // One run: the set-up (TTranscodeSetup, whose last step registers the
  // broken test), then the loop with the end of the run (TranscodeLoop). When
  // either raises, the run state is released before the exception leaves.
  void Transcode();
  // The fatal text of a task without an output or an input file, else null.
  const char* MissingFiles() const;
  // Runs OnOpenFiles; false when the task was stopped before or while its
  // files opened. Raises when they failed to open or are missing.
  bool OpenFilesAtStart();
  // A failure of the run: logged at llQuiet, flagged and kept as the fatal
  // message (replacing an earlier one).
  void RecordFailure(const std::string& AMessage);

  // Task state. FConverting, FTerminated, FFinished and FFatalException are
  // written by the thread that starts, runs or finishes the task and read by
  // any thread. FFatalMessage is guarded by FFatalLock (same threads).
  std::atomic<bool> FConverting{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFatalException{false};
  mutable std::mutex FFatalLock;
  std::string FFatalMessage;  // guarded by FFatalLock
  // The worker thread of the running task; guarded by FThreadLock, set by
  // StartConvert (owner thread), cleared by FinishTask (run thread).
  mutable std::mutex FThreadLock;
  std::weak_ptr<platform::Thread> FThread;  // guarded by FThreadLock
  // Manual-reset events, created signalled: FStopEvent is reset while the
  // worker runs the run body, FTermEvent while a short-lived thread finishes a
  // task that never ran. Any thread.
  platform::Event FStopEvent{true};
  platform::Event FTermEvent{true};
  // Hooks: bound on the owner thread before the start, called on the run thread.
  TProgressEvent FOnProgress;
  TNotifyEvent FOnTerminate;
  TOpenFilesEvent FOnOpenFiles;

  // Run counters, written by the run thread, kept after the run. The byte
  // counts: encoded video and audio, and the encoders' global headers.
  int64_t Fvideo_size = 0;
  int64_t Faudio_size = 0;
  int64_t Fextra_size = 0;
  // Frame-rate synchronisation: duplicated and dropped frames, and whether a
  // report line is due for a change of them.
  int32_t Fnb_frames_dup = 0;
  int32_t Fnb_frames_drop = 0;
  bool FShowDupOrDrop = false;
  // Wall clock at the start of the loop, microseconds. Run thread.
  int64_t Ftimer_start = 0;
  // The output buffer of Fbit_buffer_size bytes (set-up). Run thread.
  media::AvMemPtr<uint8_t> Fbit_buffer;

  // --- run/release.cpp: what a task gives back ---
 public:
  // Closes the outputs (deleting those left empty) and the inputs and frees
  // every buffer of the task; a second call finds nothing to free. Does
  // nothing while the media libraries are not loaded.
  void ReleaseResources();

 protected:
  // Gives back what the run holds: the no-packet flags and the output buffer,
  // the codecs still listed as open, every output stream record of the table
  // (with its files, FIFO, scaler and resamplers), and the broken test's
  // registration. Leaves ARun empty.
  void ReleaseRunState(TRunState& ARun);
  // Closes and drops every codec still on the open-codec lists, decoders
  // first, under the codec-list lock.
  void CloseOpenCodecs();
  // Frees the encoder's pass-2 statistics text and closes its codec context
  // (under the codec lock).
  static void CloseEncoder(TAVOutputStream& AOst);
  static void CloseDecoder(TAVInputStream& AIst);
  // Pieces of ReleaseResources.
  void ReleaseOutputFiles();
  void ReleaseInputFiles();
  void ReleaseBuffers();
  // The destruction: stops a running task and waits until its thread has let
  // go of the engine, then releases the resources.
  void Destroy() noexcept;

  // --- run/report.cpp: the progress report ---
 protected:
  // One progress report for input file AFileIndex (the final one when
  // AIsLastReport): the report line, the progress event and, at the end, the
  // closing statistics line.
  void ReportProgress(const TRunState& ARun, bool AIsLastReport, int32_t AFileIndex);
  // The closing statistics line of the final report.
  void LogClosingStatistics(int64_t ATotalSize);

  // --- input/input_file.cpp: opening an input ---
 public:
  // Called after an input is opened and before its streams are analysed,
  // with the engine and the input's format context. Owner thread.
  using TBeforeFindStreamInfoHook = std::function<void(TCustomFFmpeg& ASender, AVFormatContext* AContext)>;

  // Opens the input AFileName (UTF-8 path or URL), analyses its streams,
  // applies the input options set before it, seeks to the start time and
  // adds the file and its streams to the input tables; then resets the
  // input options it consumed. False with the reason in LastErrMsg() when the
  // file cannot be used (nothing is added). Raises FFmpegException "Unknown
  // input format: "<name>"", "avformat_alloc_context failed" or "invalid
  // codec_type".
  bool OpenInputFile(const std::string& AFileName);

  void SetOnBeforeFindStreamInfo(TBeforeFindStreamInfoHook AHook) { FOnBeforeFindStreamInfo = std::move(AHook); }

 protected:
  // The before-find-stream-info hook; empty when unbound. Owner thread.
  TBeforeFindStreamInfoHook FOnBeforeFindStreamInfo;
  // Per input file number (FMaxFiles entries): the offset in microseconds
  // added to the time stamps of its packets. Written by the owner thread when
  // the file opens, read by the run thread.
  std::vector<int64_t> Finput_files_ts_offset = std::vector<int64_t>(static_cast<size_t>(FMaxFiles));

  // Opens the input into AContext with the demuxer options AOptions, selects
  // the program, analyses the streams and seeks to the start time, every
  // blocking call under the read-timeout watch; ATimestamp becomes the start
  // time sought from (the file's start included). Null when the input cannot
  // be used, with the reason in FLastErrMsg.
  media::InputFormatContextPtr OpenAndAnalyseInput(const std::string& AFileName, const AVInputFormat* AFormat,
                                                   media::OutputFormatContextPtr AContext,
                                                   media::DictionaryPtr AOptions, int64_t& ATimestamp);
  // Appends an opened input and the records of its streams to the input tables.
  void AddOpenedInput(media::InputFormatContextPtr AContext, TNewInputStreams&& AStreams);
  // Resets the input options that opening an input consumes.
  void ResetInputOptions();

  // --- run/engine_control.cpp: stopping, pausing and resuming a task ---
 public:
  // Asks the run to end. With a worker thread a paused run is let go first,
  // and AWaitForStop waits until the run body has returned (on the main
  // thread it keeps serving the calls that the worker hands over). Without a
  // worker thread it cancels a blocking open on the caller's thread.
  void Stop(bool AWaitForStop);
  // Hold and release the worker at its next safe point (before it reads a
  // packet or reports progress); it holds no lock while held.
  void Pause();
  void Resume();
  // Stops a converting task; finishes one that never ran on a short-lived
  // thread (AWaitForStop: wait until that has happened).
  void StopOrFinish(bool AWaitForStop);
  // True when ASender is this engine and a stop was requested.
  bool BrokenCheck(const void* ASender) const;
  bool Broken() const { return FBroken.load(); }
  bool Paused() const { return FPauseGate.Paused(); }

 protected:
  // The interrupt registry's entry for BrokenCheck (register it with this
  // engine as sender).
  static bool BrokenInterrupt(void* ASender);

  // Stop requested. Cleared by StartConvert on the owner thread, set by Stop
  // from any thread, read without lock by the run thread and the interrupt
  // registry.
  std::atomic<bool> FBroken{false};
  // The gate the run thread passes before each read and each report. Paused
  // and resumed from any thread; opened for good by Stop.
  platform::PauseGate FPauseGate;
  // Set while the loop waits in a packet read: only then does a stop request
  // interrupt the media libraries. Run thread only (the interrupt test runs
  // on the thread that blocks).
  bool FReadingPacket = false;

  // --- run/transcode_loop.cpp: the packet loop and the end of a run ---
 public:
  // The position AOst has reached in its output, in seconds: the encoder
  // clock of an encoded audio or video stream, else the end of the last
  // packet written; 0 before the first.
  static double OutputPosition(const TAVOutputStream& AOst);

 protected:
  // The packet loop after the set-up, then the end of the run: drain,
  // trailers, final report, closing the codecs, FFinished. Raises
  // FFmpegException when the run fails; the caller releases ARun.
  void TranscodeLoop(TRunState& ARun);

 private:
  // Pieces of the loop.
  int ChooseInputFile(const TRunState& ARun) const;
  bool OutputSizeLimitReached() const;
  // What happens to a packet read from input file AFileIndex once the loop
  // has it: pause point, time-stamp offset, scale and corrections, the
  // recording-time check, decoding and output, and the progress report;
  // false when a decoding failure skips the progress report.
  bool HandleInputPacket(TRunState& ARun, int AFileIndex, AVPacket& APacket);
  void ApplyTimestampOffsetAndScale(AVPacket& APacket, const TAVInputStream& AIst);
  void CorrectDiscontinuity(AVPacket& APacket, const TAVInputStream& AIst);
  // Drops the time stamps a damaged file may carry, so that the decoder goes
  // by its own count instead: a pts more than dts_delta_threshold from the
  // packet's own dts (no reordering delay is that long), and, for sound and
  // pictures in containers of a known length that do not announce
  // discontinuities, a time further from where the stream is expected than
  // the whole input lasts (at least dts_delta_threshold).
  void DropDamagedTimestamps(AVPacket& APacket, const TAVInputStream& AIst);
  bool PastRecordingTime(const AVPacket& APacket, TAVInputStream& AIst);
  void ReportIfDue(TRunState& ARun);
  void EndOfRun(TRunState& ARun);
  void CloseRunCodecs(const TRunState& ARun);

  // The damage of the inputs, from their streams' counts at the end of the
  // run. Written by the run thread, read once the task has ended.
  TDamageCounts FDamage;

  // --- run/packet_processing.cpp: decoding a packet and handing on what it gives ---
 public:
  // The audio hook: every chunk of decoded audio of a decoded input stream,
  // at APTS microseconds, as ASize bytes of interleaved samples of
  // ASampleFormat (the packed form of the decoder's format), which the hook
  // may change in place. Bound before the start (owner thread), called on
  // the run thread.
  using TAudioHookEvent = std::function<void(TCustomFFmpeg* ASender, int64_t APTS, uint8_t* ASample, int32_t ASize,
                                             int32_t ASampleRate, int32_t AChannels, AVSampleFormat ASampleFormat)>;
  void SetOnAudioHook(TAudioHookEvent AHook) { FOnAudioHook = std::move(AHook); }
  bool HasAudioHook() const { return static_cast<bool>(FOnAudioHook); }

 protected:
  // Decodes (or copies) one packet of AIst (index AIstIndex in Finput_streams)
  // and feeds every output stream of AOstTable whose source it is; without a
  // packet it drains AIst's decoder and then those streams' encoders. 0, or
  // -1 when decoding failed. Raises FFmpegException when an output fails.
  int ProcessInputPacket(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                         const AVPacket* APacket);

  // Scales ACount samples of AFormat at AData by AVolume / 256 (the volume
  // option): integers rounded and limited to their range, reals unlimited.
  static void ScaleSamples(uint8_t* AData, size_t ACount, AVSampleFormat AFormat, int AVolume);

  // See SetOnAudioHook. Owner thread until the run starts, then the run thread.
  TAudioHookEvent FOnAudioHook;
  // Work objects of packet processing, reused for every packet so that a
  // steady run allocates nothing per packet. Run thread.
  media::FramePtr FDecodedFrame;
  media::PacketPtr FCopyPacket;
  media::PacketPtr FDecodePacket;
  // The decoded audio as interleaved samples for the audio hook (only grows).
  std::vector<uint8_t> Fsamples;

 private:
  // Decoding by media type.
  int DecodeAudio(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                  const AVPacket* APacket);
  int DecodeVideo(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                  const AVPacket* APacket);
  // Hands APacket (null: the end of the stream) to a decoder; negative on failure.
  static int SendToDecoder(AVCodecContext& ADec, const AVPacket* APacket);
  AVFrame& DecodedFrame();
  int DecodeSubtitle(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                     const AVPacket* APacket);
  // A subtitle stream that failed to decode with AError: the outputs it is
  // converted for are dropped (DropSubtitleTrack), and the stream is no
  // longer read when it feeds nothing else.
  void DropSubtitleOutputs(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                           int AError);
  // AIst is no longer read when it feeds no output that is not dropped and
  // is not the bitmap stream burned in.
  void DiscardUnlessFeeding(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable);
  void NoteMultipleFrames(TAVInputStream& AIst, const AVPacket& APacket);
  void OutputDecodedAudio(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                          AVFrame& AFrame);
  void OutputDecodedPicture(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                            AVFrame& APicture);
  void OutputFilteredPictures(TAVOutputStream& AOst, TAVInputStream& AIst);
  void EncodePicture(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame& APicture);
  void ApplyAudioHook(const TAVInputStream& AIst, AVFrame& AFrame);
  void ApplyAudioVolume(AVFrame& AFrame) const;
  void EmulateRate(const TAVInputStream& AIst) const;
  bool ReachedStartTime(const TAVInputStream& AIst) const;

  // --- run/stream_copy.cpp: packets copied as they are ---
 private:
  // Whether APacket of AIst is a subtitle still shown at the output's start.
  bool SubtitleShownAtStart(const TAVInputStream& AIst, const AVPacket& APacket) const;
  // Stream copy of one packet to AOst.
  void StreamCopy(TAVOutputStream& AOst, TAVInputStream& AIst, const AVPacket& APacket);
  void CopyToOutputs(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                     const AVPacket& APacket);

  // --- run/subtitle_out.cpp: subtitles encoded ---
 protected:
  // Encodes ASub (decoded from AIst, APts in AIst's time base) for the
  // subtitle stream AOst of output AContext: two packets (show and clear)
  // for DVB subtitles, one otherwise; nothing for a dropped stream or a
  // subtitle over before the output's start. Raises FFmpegException "Subtitle
  // packets must have a pts" (with exit_on_error; logged otherwise) or
  // "Subtitle encoding failed".
  void OutputSubtitle(AVFormatContext* AContext, TAVOutputStream& AOst, TAVInputStream& AIst, AVSubtitle& ASub,
                      int64_t APts);
  // Puts ASub, whose packet is at APts microseconds, on the output's clock:
  // its pts the output time it shows at (microseconds), its display start 0
  // and end its length. A subtitle shown across the output's start keeps
  // what is left of it from 0; false for one over before the start.
  bool TimeInOutput(AVSubtitle& ASub, int64_t APts) const;

  // The output buffer of subtitle encoding, made at first use; one per
  // engine, so tasks never share it. Run thread.
  std::vector<uint8_t> FSubtitleOut;

  // --- run/drain.cpp: the end of an input ---
 protected:
  // Join mode: keeps the settings of AOst's shared encoder, which is about
  // to be opened for the first time, for opening it afresh for the further
  // inputs (the encoders' opening calls it right before avcodec_open2).
  static void SaveJoinEncoderSettings(TAVOutputStream& AOst);

 private:
  // Join mode: the end of the current input file; true when it
  // was the last one.
  bool JoinEndOfFile(TRunState& ARun);
  void ReopenJoinEncoders(const TRunState& ARun);
  // Drains the encoders of the streams fed by input stream AIstIndex.
  void DrainEncoders(int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable);

  // --- hooks/video_hooks.cpp: the video hooks on input and output pictures ---
 public:
  // The hooks are bound before the task starts (owner thread) and called on
  // the run's thread; a video hook that asks to stop, or whose bitmap cannot
  // be converted, is unbound by the run thread for the rest of the task.
  void SetOnInputVideoHook(TVideoHookEvent AHook) { FOnInputVideoHook = std::move(AHook); }
  void SetOnOutputVideoHook(TVideoHookEvent AHook) { FOnOutputVideoHook = std::move(AHook); }
  void SetOnInputFrameHook(TFrameHookEvent AHook) { FOnInputFrameHook = std::move(AHook); }
  void SetOnOutputFrameHook(TFrameHookEvent AHook) { FOnOutputFrameHook = std::move(AHook); }
  void SetOnPreviewBitmap(TPreviewBitmapEvent AHook) { FOnPreviewBitmap = std::move(AHook); }
  bool HasInputVideoHook() const { return static_cast<bool>(FOnInputVideoHook); }
  bool HasOutputVideoHook() const { return static_cast<bool>(FOnOutputVideoHook); }
  // The bitmap formats of the hooks' converters (media::TFormatConverter).
  media::TFormatConverter& InputVideoHookConverter() { return FInputVideoHook; }
  media::TFormatConverter& OutputVideoHookConverter() { return FOutputVideoHook.Converter; }

 protected:
  // Input side, for every decoded picture of AIst (ProcessInputPacket):
  // counts it, deinterlaces it (Fdo_deinterlace) and runs the input hooks on
  // it in place. The hooks get a picture of their own: when the decoder still
  // references APicture's buffers, APicture first gets a private copy.
  void PrepareInputPicture(TAVInputStream& AIst, AVFrame& APicture);
  // Shows APicture (of AContext's format and size) to a video hook as the
  // bitmap of AConverter and takes the painted bitmap back when the hook
  // asks to. True when the bitmap holds the picture as it now is.
  bool RunVideoHook(TVideoHookEvent& AEvent, media::TFormatConverter& AConverter, const media::TPicture& APicture,
                    const AVCodecContext& AContext, int32_t AFrameNumber, int64_t APTS);
  // Output side: runs the output video and frame hooks on APicture (a picture
  // about to be encoded by AEnc), making it private first. True when the
  // output converter's bitmap holds the picture.
  bool ApplyOutputHooks(AVFrame& APicture, const AVCodecContext& AEnc, int32_t AFrameNumber, int64_t APTS);

  // Hooks; see the setters. Owner thread until the run starts, then the run thread.
  TVideoHookEvent FOnInputVideoHook;
  TVideoHookEvent FOnOutputVideoHook;
  TFrameHookEvent FOnInputFrameHook;
  TFrameHookEvent FOnOutputFrameHook;
  TPreviewBitmapEvent FOnPreviewBitmap;
  // The bitmap converter of the input video hook. Run thread.
  media::TFormatConverter FInputVideoHook;
  // The output video hook's converter and the preview (see TPostHookContext).
  TPostHookContext FOutputVideoHook;

  // One deinterlacer per input stream that has pictures to deinterlace. Run thread.
  std::map<const TAVInputStream*, TDeinterlacer> FDeinterlacers;

  // --- hooks/post_hooks.cpp: the post hooks and the preview ---
 public:
  // Replaces the post-hook set under the process-wide post-hook lock (any
  // thread; the main thread keeps serving the calls that workers hand over
  // while it waits for the lock). Removing phPreview closes the preview.
  void SetPostHooks(TPostHooks AHooks);
  TPostHooks PostHooks() const;

 protected:
  // The preview of APicture (post hooks), at most once per PreviewInterval,
  // under the post-hook lock. ABitmapReady: the output converter's bitmap
  // already holds the picture.
  void RunPostHooks(const AVFrame& APicture, const AVCodecContext& AEnc, bool ABitmapReady, int64_t APTS,
                    int32_t AFrameNumber);

  // Frees what the video path keeps for the engine's life: the
  // deinterlacers, the video statistics file and the preview window.
  void ReleaseVideoOutput();

  // The post hooks and whether they changed since the last preview. Guarded
  // by the post-hook lock; set by any thread, read by the run thread.
  TPostHooks FPostHooks;
  bool FPostHooksChanged = false;

 private:
  // Pieces of RunPostHooks (post-hook lock held).
  bool PreviewDue();
  bool PreviewBitmapOf(const AVFrame& APicture, const AVCodecContext& AEnc, bool ABitmapReady);

  // --- video/video_out.cpp: a picture to the encoder: rate, size, hooks ---
 protected:
  // Encodes APicture, decoded from AIst (or taken from the filter graph), for
  // the video stream AOst of output AContext: frame-rate synchronisation
  // (drops and duplicates), the frame limit, scaling, the output and post
  // hooks, forced key frames, encoding and writing. Returns the size of the
  // last packet written (0 when none). Raises FFmpegException ("Cannot
  // allocate temp picture, check pix fmt", "Cannot get resampling context",
  // "Video encoding failed", WriteFrame's failures). Run thread.
  int OutputVideoFrame(AVFormatContext* AContext, TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame& APicture);

 private:
  // Pieces of OutputVideoFrame.
  // How often the picture goes out (0: dropped); moves AOst.sync_opts.
  int64_t SyncVideoFrames(const AVFormatContext* AContext, TAVOutputStream& AOst, const AVCodecContext& AEnc);
  // How long the picture being encoded lasts, in output frame periods: the
  // filter graph's frame period, else the input's step to its next picture;
  // one period when neither is known.
  double PictureDuration(const TAVOutputStream& AOst, const TAVInputStream& AIst, const AVCodecContext& AEnc) const;
  AVFrame& ScaleVideoPicture(TAVOutputStream& AOst, const TAVInputStream& AIst, AVCodecContext& AEnc,
                             AVFrame& APicture);
  bool NoteGeometryChange(TAVOutputStream& AOst, const TAVInputStream& AIst);
  // One output frame of APicture: its own copy with flags, time, forced key
  // frame and hooks, encoded. ADecoded is the picture as it came in.
  int EncodeOneVideoFrame(AVFormatContext* AContext, TAVOutputStream& AOst, AVCodecContext& AEnc,
                          const AVFrame& APicture, const AVFrame& ADecoded);

  // --- video/video_encode.cpp: pictures encoded and written ---
 protected:
  // The end of an encoded video stream AOst (drain at the end of its input):
  // flushes the encoder and writes its delayed packets (with their two-pass
  // statistics). Returns the size of the last packet written (0 when none);
  // a second call writes nothing. Raises as OutputVideoFrame.
  int DrainVideoEncoder(AVFormatContext* AContext, TAVOutputStream& AOst);

 private:
  // Sends APicture (null: the end of the stream) to the encoder and writes
  // every packet it gives; the size of the last one, 0 when none.
  int EncodeVideoPicture(AVFormatContext* AContext, TAVOutputStream& AOst, AVCodecContext& AEnc,
                         const AVFrame* APicture);
  void WriteVideoPacket(AVFormatContext* AContext, TAVOutputStream& AOst, AVCodecContext& AEnc, AVPacket& APacket);

  // --- video/video_stats.cpp: the video statistics file ---
 protected:
  // One line of the video statistics file Fvstats_filename (opened on first
  // use) for the packet of AFrameSize bytes just written for AOst. Raises
  // FFmpegException "fopen fail: <name>".
  void WriteVideoStats(AVFormatContext* AContext, const TAVOutputStream& AOst, int AFrameSize);

  // The video statistics file, opened at the first line. Run thread.
  FilePtr Fvstats_file;

  // --- video/filter_graph.cpp: the video filter graph ---
 protected:
  // Whether AOst's pictures pass through a filter graph: in filter mode
  // (FEnableFilter), when its pictures are turned upright, or when a
  // subtitle stream is drawn into them.
  bool FiltersVideo(const TAVOutputStream& AOst) const {
    return FEnableFilter || AOst.display_turn.Shown() || !AOst.burn_text.empty() || AOst.burn_bitmaps;
  }
  // The filter graph of an encoded video stream (FiltersVideo): a buffer
  // source taking AIst's decoded pictures, the filters turning them upright
  // (AOst.display_turn), a scaler to the encoder's size when it differs
  // from the turned size, the stream's filter text and a sink giving the
  // encoder's pixel format; the encoder then takes the graph's size and
  // aspect ratio. 0, or the library's (negative) error code.
  int ConfigureVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst);
  // The same, raising FFmpegException "Error opening filters!" on failure.
  void OpenVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst);
  // The graph for pictures of ASource's geometry: a buffer source, the
  // upright filters, a scaler to AOst's filter_scale size (when set) or else
  // to its base size (when the turned source differs from it), the filter
  // text and the sink. 0, or the library's (negative) error code.
  int BuildVideoFilterGraph(TAVInputStream& AIst, TAVOutputStream& AOst, const AVFrame& ASource);
  // Feeds APicture, decoded from AIst at AIst.pts, into AOst's graph. A
  // picture of another size or pixel format than the graph's source takes
  // rebuilds the graph first ("Error opening filters!" when that fails), so
  // that the encoder keeps getting pictures of its own size. Returns the
  // library's result (negative: the picture did not go in; logged).
  int PushFilterPicture(TAVInputStream& AIst, TAVOutputStream& AOst, AVFrame& APicture);
  // The end of AIst's pictures for AOst's graph: the pictures its filters
  // still hold back are encoded; a later picture (the next file of a join)
  // gets a fresh graph.
  void FlushVideoFilters(TAVInputStream& AIst, TAVOutputStream& AOst);
  // Takes the next filtered picture of AOst's graph into AOst.picref: 1 when
  // one was ready (AIst.pts then is its time), 0 when the graph needs more
  // input, negative on an error of the graph.
  int PullFilterPicture(TAVInputStream& AIst, TAVOutputStream& AOst);

  // --- video/burn_in.cpp: a subtitle stream drawn into the pictures ---
 protected:
  // Sets AOst.burn_text for the stream chosen by Fburn_subtitle_input and
  // Fburn_subtitle_stream (clears it when none is), drawn into the pictures
  // of AVideo, which come from the input file AVideo.file_index. Raises
  // FFmpegException, naming the file and the reason, for a stream that does
  // not exist, is no subtitle stream, holds pictures rather than text, or
  // when the library has no "subtitles" filter.
  void PrepareBurnIn(TAVOutputStream& AOst, const TAVInputStream& AVideo);
  // The times of ASubtitle, decoded from APacket of the burned bitmap
  // stream AIst, on the pictures' clock; taken before the subtitle's times
  // are changed for an output.
  TShownTimes BurnTimesOf(const TAVInputStream& AIst, const AVPacket& APacket, const AVSubtitle& ASubtitle) const;
  // What the decoder of the burned bitmap stream AIst made of APacket:
  // ASubtitle shown at ATimes, or null when it gave none. A subtitle that
  // cannot be drawn, or a whole DVD subtitle packet that gave none, stops
  // the burning (StopBitmapBurnIn).
  void BurnDecodedSubtitle(TAVInputStream& AIst, const AVPacket& APacket, media::SubtitlePtr ASubtitle,
                           const TShownTimes& ATimes);
  // No more subtitles of AIst are drawn from ATime on (the pictures'
  // clock), for AReason, noted (TrackNotes) as "subtitles LANG burned in
  // stopped at H:MM:SS: reason".
  void StopBitmapBurnIn(TAVInputStream& AIst, int64_t ATime, const std::string& AReason);
  // Whether Finput_streams[AIstIndex] is the bitmap stream still burned in.
  bool BurnsBitmapsFrom(int AIstIndex) const;
  // Whether input file AFileIndex is read only for the bitmap subtitles
  // burned in (none of its other streams feeds an output).
  bool ReadOnlyForBurnIn(int AFileIndex) const;

  // The bitmap subtitles burned in, shared by the drawing stages of the
  // video outputs; their stream's index in Finput_streams (-1: none); the
  // input file of the pictures they are drawn into; whether the decoder
  // holds the first part of a DVD subtitle. Set up by PrepareBurnIn, then
  // the run thread.
  std::shared_ptr<TBitmapSubtitles> FBurnBitmaps;
  int32_t FBurnBitmapStream = -1;
  int32_t FBurnVideoFile = 0;
  bool FBurnPartial = false;

 private:
  void PrepareBitmapBurnIn(TAVOutputStream& AOst, const TAVInputStream& AVideo, int32_t AIstIndex);
  // Microseconds added to a time of AIst (offset as its file's) to put it
  // on the pictures' clock.
  int64_t BurnClockShift(const TAVInputStream& AIst) const;

  // --- audio/audio_out.cpp: a chunk of decoded audio to the encoder ---
 protected:
  // Turns one chunk of decoded audio of AIst (ADecoded: a decoder's frame,
  // any sample format, planar or packed) into packets of the encoded audio
  // stream AOst of output AContext. Builds or rebuilds AOst's resampler or
  // sample-format converter when the input's sample format, channel layout or
  // rate changes; keeps AOst.sync_opts (the output position in samples) in
  // step with the clock of AOst.sync_ist as Faudio_sync_method asks; then
  // encodes whole encoder frames through AOst.fifo (made on first use, in the
  // encoder's sample format and channel count) or, for an encoder without a
  // frame size, the whole chunk at once. Every packet goes through WriteFrame
  // and adds its size to Faudio_size. Raises FFmpegException. Run thread.
  void do_audio_out(AVFormatContext* AContext, TAVOutputStream& AOst, TAVInputStream& AIst, const AVFrame& ADecoded);

  // Pieces of do_audio_out.
  enum class TAudioSyncStep { kConvert, kRegrow, kNothingLeft };
  // Grows Faudio_buf for ARequested input samples per channel of ADecoded;
  // returns the room the coded chunk may take (bytes).
  int64_t PrepareAudioBuffers(const TAVOutputStream& AOst, const AVFrame& ADecoded, int64_t ARequested);
  // Applies the synchronisation to the input AInput of ACount samples per
  // channel: may drop samples from its start or put it behind silence in
  // Finput_tmp (kRegrow first when the buffers must grow for that).
  TAudioSyncStep SyncAudioInput(TAVOutputStream& AOst, TAVInputStream& AIst, int64_t& ARequested,
                                TSamplePlanes& AInput, int& ACount);

  // Work memory of the audio output path. It only grows, so a steady stream
  // allocates nothing per chunk; it is freed with the engine's resources.
  // Run thread.
  media::AvMemPtr<uint8_t> Faudio_buf;  // resampler or converter output
  unsigned Fallocated_audio_buf_size = 0;
  media::AvMemPtr<uint8_t> Finput_tmp;  // input behind inserted silence
  unsigned Fallocated_input_tmp_size = 0;
  media::FramePtr Faudio_frame;        // the encoder's input
  int32_t Faudio_frame_capacity = 0;  // samples per channel Faudio_frame has room for
  media::PacketPtr Faudio_pkt;         // receives the encoder's packets

  // --- audio/audio_resample.cpp: the stream's resampler ---
 protected:
  void UpdateAudioConverters(TAVOutputStream& AOst, const TAVInputStream& AIst, const AVFrame& ADecoded);
  // Resamples or converts ACount samples of AInput into Faudio_buf, filling
  // AOutput, or passes AInput on; returns the samples to encode (ACount
  // becomes their number), null when a failed conversion drops the chunk.
  TSamplePlanes* ConvertAudio(TAVOutputStream& AOst, TSamplePlanes& AInput, TSamplePlanes& AOutput, int& ACount);

  // --- audio/audio_encode.cpp: audio frames encoded and written ---
 protected:
  // The end of an encoded audio stream AOst, for the drain at the end of its
  // input (after the decoder has given its last frames): encodes what the
  // resampler still holds and, for encoders with a frame size, what is left
  // in the FIFO (a short last frame when the encoder takes one, else a whole
  // frame padded with silence), then drains such an encoder and writes its
  // delayed packets. A second call writes nothing more. Raises FFmpegException "Audio encoding failed" (or
  // WriteFrame's failures). Run thread.
  void FlushAudioOutput(AVFormatContext* AContext, TAVOutputStream& AOst);

  void EncodeAudioSamples(AVFormatContext* AContext, TAVOutputStream& AOst, TSamplePlanes& ASamples, int ACount,
                          int64_t AAudioOutSize);
  // Sends AFrame (null: the end of the stream) to AOst's encoder and writes
  // every packet it gives.
  void EncodeAudioFrame(AVFormatContext* AContext, TAVOutputStream& AOst, AVFrame* AFrame);
  // Faudio_frame, writable, in AEnc's format, holding ACount samples per channel.
  AVFrame& AudioEncoderFrame(const AVCodecContext& AEnc, int ACount);
  AVAudioFifo& AudioFifo(TAVOutputStream& AOst);

  // --- output/output_file.cpp: opening an output ---
 public:
  // Creates output file AFileName (UTF-8 path or URL): the muxer forced by
  // option f or chosen from the name, one stream of each kind that the
  // options and the inputs call for (with the stream options set before it),
  // the file opened for writing and the muxer settings; then resets the
  // output options it consumed. Returns the new number of output files, or -1
  // with the reason in LastErrMsg(). A file that is an input of any engine of
  // the process, or an output of another engine, is refused before anything
  // touches it. AJoin with more than one input turns join mode on.
  int OpenOutputFile(const std::string& AFileName, bool AJoin);

  // Number of output entries (Fnb_output_files).
  int OutputFileCount() const { return static_cast<int>(Foutput_files.size()); }
  bool JoinMode() const { return FJoinMode; }

 protected:
  // Which kinds of stream the inputs offer (1) or not (0). Without AJoin a
  // kind is offered when any input has such a stream; with AJoin only when
  // every input has one. Data counts data, attachment and unknown streams
  // (with AJoin: every input has data, or every one an attachment, or every
  // one an unknown stream).
  void check_inputs(int& AHasVideo, int& AHasAudio, bool AJoin, int& AHasData, int& AHasSubtitle) const;

  // Set once a join-flagged output was opened with more than one input;
  // FEnableFilter once a video filter text was set when an output was opened.
  // Owner thread, then read by the run thread.
  bool FJoinMode = false;
  bool FEnableFilter = false;

 private:
  // Pieces of output and stream creation. CreateOutputStreams gives the
  // failure text, empty when the streams were made.
  std::string CreateOutputStreams(AVFormatContext& AContext, int AFileIndex, bool AJoin);
  void FinishOutputFile(AVFormatContext& AContext);
  bool OpenOutputIO(AVFormatContext& AContext, const std::string& AFileName);
  void ApplyMuxerSettings(AVFormatContext& AContext);
  void ResetOutputOptions();

  // --- output/join.cpp: several inputs into one output ---
 public:
  // After a join-flagged OpenOutputFile: one output entry per input, all
  // writing the first output's file, and the total output duration. Nothing
  // happens outside join mode. Raises platform::Exception "Could not alloc
  // output stream" (or "Too many output files." beyond the capacity).
  void SetupJoin();

 protected:
  // Join mode: the record of stream AStreamIndex for output entry
  // AFileIndex, repeating the record of that stream of output 0 (see
  // TAVOutputStream::join_origin).
  TAVOutputStream* CloneOutputStream(int AFileIndex, int AStreamIndex);

  // --- output/output_streams.cpp: an output's streams ---
 protected:
  // The record of the stream just added to AContext (its last stream), as
  // stream AContext->nb_streams - 1 of output file AFileIndex. It starts with
  // an encoder context without codec, which the stream routines replace.
  // Raises platform::Exception "Could not alloc output stream".
  TAVOutputStream* NewOutputStream(AVFormatContext* AContext, int AFileIndex);

  // One stream of that kind in output AContext (file number AFileIndex), set
  // up from the stream options, which are then reset. Raise FFmpegException
  // (FindCodec's texts, "Could not alloc stream", "error parsing
  // rc_override", "Data stream encoding not supported yet (only streamcopy)").
  void new_audio_stream(AVFormatContext* AContext, int AFileIndex);
  void new_subtitle_stream(AVFormatContext* AContext, int AFileIndex);
  void new_data_stream(AVFormatContext* AContext, int AFileIndex);

 private:
  TAVOutputStream& StartOutputStream(AVFormatContext* AContext, int AFileIndex, std::string& ACodecName,
                                     std::string* ALanguage);
  const AVCodec* ChooseEncoder(const AVFormatContext& AContext, AVMediaType AType, std::string& ACodecName,
                               std::string* ALanguage, AVCodecID& ACodecId);
  void CommonStreamSettings(AVFormatContext& AContext, TAVOutputStream& AOst, AVMediaType AType, uint32_t ATag);
  void SetupAudioEncoding(TAVOutputStream& AOst, const AVCodec* ACodec, AVCodecID ACodecId);

  // --- output/output_tracks.cpp: the sound and subtitle tracks an output lists ---
 public:
  // The tracks of the next output opened: when the list is not empty, its
  // sound and subtitle streams are exactly these, in this order (the video
  // stream keeps its own rules). A track whose input stream does not exist
  // or is not of its kind, or a subtitle track the container cannot hold,
  // is left out with a note (TrackNotes).
  void SetOutputTracks(std::vector<TOutputTrack> ATracks) { Foutput_tracks = std::move(ATracks); }
  // The tracks left out or dropped on the way, each in words ("subtitles
  // ger dropped at 0:00:01: Invalid data found when processing input").
  // Written by the thread that opens the files and runs the task; read
  // once the task has ended.
  const std::vector<std::string>& TrackNotes() const { return FTrackNotes; }
  void AddTrackNote(std::string ANote) { FTrackNotes.push_back(std::move(ANote)); }

 protected:
  // A subtitle track whose input failed to decode with AError at APts
  // (microseconds): dropped from here on, with a note.
  void DropSubtitleTrack(TAVOutputStream& AOst, int64_t APts, int AError);
  // The note "subtitles AName AWhat at H:MM:SS: AReason" (ATime in
  // microseconds), logged as a warning too.
  void AddSubtitleNote(const std::string& AName, const char* AWhat, int64_t ATime, const std::string& AReason);

  std::vector<TOutputTrack> Foutput_tracks;
  std::vector<std::string> FTrackNotes;

 private:
  // The listed tracks of output AContext (file number AFileIndex).
  void CreateListedTracks(AVFormatContext* AContext, int AFileIndex);
  // Why track ATrack cannot be made (empty: it can).
  std::string TrackRefusal(const AVFormatContext& AContext, const TOutputTrack& ATrack) const;
  void CreateListedTrack(AVFormatContext& AContext, int AFileIndex, const TOutputTrack& ATrack,
                         const std::string& AAudioCodec, int32_t AAudioCopy);

  // --- output/output_video_stream.cpp: an output's video stream ---
 protected:
  // The video stream, set up as new_audio_stream sets up the sound.
  void new_video_stream(AVFormatContext* AContext, int AFileIndex);

 private:
  void SetupVideoEncoding(TAVOutputStream& AOst, const AVCodec* ACodec, AVCodecID ACodecId);

  // --- output/write_frame.cpp: packets through the bitstream filters into the muxer ---
 protected:
  // Writes APacket (in the time base of its stream of AContext) through the
  // bitstream filters AFilters, in order, then interleaved into AContext. The
  // packet's data is taken over: it comes back blank. A failing filter is
  // logged (llError), or raised as FFmpegException when exit_on_error is set,
  // and the packet goes on unfiltered; a failing write raises FFmpegException.
  // ACodecContext names the codec in messages ("copy" when it has none). Run
  // thread.
  void WriteFrame(AVFormatContext* AContext, AVPacket* APacket, AVCodecContext* ACodecContext,
                  const TBitstreamFilterChain& AFilters);

  // Bitstream filters are set up when their first packet passes: the result
  // of av_bsf_init by filter. Run thread.
  std::map<const AVBSFContext*, int> Fbsf_init_results;

 private:
  int BitstreamFilterInitResult(AVBSFContext& AFilter, const AVStream& AStream, const AVBSFContext* APrevious);
  void FilterAndWrite(AVFormatContext* AContext, AVPacket* APacket, AVCodecContext* ACodecContext,
                      const TBitstreamFilterChain& AFilters, size_t AFirst);
  void ReportFilterFailure(const AVBSFContext& AFilter, int AStreamIndex, const AVCodecContext* ACodecContext,
                           int AError);
};

}  // namespace engine

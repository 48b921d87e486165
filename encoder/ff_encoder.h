#pragma once

// The encoder component: the one object through which a host converts files.
// It holds a list of tasks (TFFmpeg, one engine each) with their inputs and
// outputs, runs them on worker threads (or one after another on the calling
// thread) and reports progress, the end of each task and the end of the run
// as events, on the main thread unless told otherwise.
//
// Every operation is meant for the main thread; worker threads reach the
// component only through the Do... handlers bound to each task, which keep
// to the locks described at each field.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "encoder/encoder_events.h"
#include "encoder/ffmpeg_list.h"
#include "encoder/option_records.h"
#include "media/decode/ff_decoder.h"
#include "platform/stream.h"
#include "platform/thread.h"

namespace encoder {

class TCustomEncoder {
 public:
  TCustomEncoder();
  virtual ~TCustomEncoder();
  TCustomEncoder(const TCustomEncoder&) = delete;
  TCustomEncoder& operator=(const TCustomEncoder&) = delete;

  // --- Media libraries (the process-wide loader) ---
  bool AVLibLoaded() const;
  // Loads them from APath's lib/ when they are there, else the system's; on
  // failure LastErrMsg holds the loader's text.
  bool LoadAVLib(const std::string& APath);
  void UnloadAVLib();

  // --- Tasks. Failures reported by result leave their text in LastErrMsg;
  //     while working, these raise platform::Exception "Cannot %s while working." ---
  // A task whose first input is AFileName; its index, or -1.
  int AddTask(const std::string& AFileName, PInputOptions AOptions = nullptr);
  int AddTask(const std::string& AFileName, const std::string& AExtOptions);
  // A task reading the host's stream object (named "stream:<address>:<APrivateData>").
  int AddTask(platform::TStream& AStream, const std::string& APrivateData, PInputOptions AOptions = nullptr);
  // A task whose files open only when it starts, on the thread that runs
  // it: the input AInputName with the record AInput, then the output
  // AOutputName with the record AOutput (its FileName may name the file the
  // output becomes, AOutputName being where it is written). The records are
  // kept at once; an option they hold that the engine refuses, or a file
  // that cannot be opened, fails the task when it starts, with the reason
  // as its termination message. AExtraInputs (side subtitle files) open
  // after the input, each with its record, as the task's inputs 1, 2, ...
  // (TTrackMap::Input); one that cannot be opened leaves the task running
  // without its tracks, with the note "<file name> left out: <reason>"
  // (TTerminateInfo::TrackNotes). Its index, or -1.
  int AddTaskOpenedAtStart(const std::string& AInputName, const TInputOptions& AInput,
                           const std::string& AOutputName, const TOutputOptions& AOutput,
                           const std::vector<TInputOptions>& AExtraInputs = {});
  bool AddInputFile(int ATaskIndex, const std::string& AFileName, PInputOptions AOptions = nullptr);
  bool AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions);
  bool SetOutputFile(int ATaskIndex, const std::string& AFileName, POutputOptions AOptions = nullptr);
  bool SetOutputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions);
  // An output written to the host's stream object.
  bool SetOutputStream(int ATaskIndex, platform::TStream& AStream, const std::string& APrivateData,
                       POutputOptions AOptions = nullptr);
  // Frees every task and resets the run state; raises "Cannot ClearTasks
  // while working." during a run (an ended run may be cleared).
  void ClearTasks();
  void Exchange(int ATaskIndex1, int ATaskIndex2);
  void RemoveTask(int ATaskIndex);
  int GetTaskIndex(const TFFmpeg* AFFmpeg) const { return FFFmpegList.IndexOf(AFFmpeg); }
  int TasksCount() const { return FFFmpegList.Count(); }
  TFFmpeg& Task(int ATaskIndex) { return FFFmpegList.Item(ATaskIndex); }

  // --- Running ---
  // Starts the run: at most AThreadCount tasks at once on worker threads,
  // in list order, each termination starting the next; with AThreadCount
  // <= 0 every task runs to its end on the calling thread inside Start.
  void Start(int AThreadCount);
  void Pause();
  void Resume();
  // No further task starts; every task is stopped (a pending one finishes
  // without running). AWaitForStop: on the main thread, waits while serving
  // the calls that workers hand over.
  void Stop(bool AWaitForStop);

  // --- Properties ---
  TFFDecoder& Decoder() { return *FDecoder; }
  const std::string& LastErrMsg() const { return FLastErrMsg; }
  // Whether the last failure was an option of a record or of option text
  // that the engine refused (rather than a file that could not be opened).
  bool LastErrWasOption() const { return FLastErrWasOption; }
  bool Terminated() const { return FTerminated.load(); }
  bool Working() const { return FWorking.load(); }
  bool Paused() const { return FPaused; }
  int CustomMaxFiles() const { return FCustomMaxFiles; }
  void SetCustomMaxFiles(int AValue) { FCustomMaxFiles = AValue; }
  bool HaltOnInvalidOption() const { return FHaltOnInvalidOption; }
  void SetHaltOnInvalidOption(bool AValue) { FHaltOnInvalidOption = AValue; }
  bool Preview() const { return FPreview.load(); }
  void SetPreview(bool AValue);
  bool PreviewBitmap() const { return FPreviewBitmap.load(); }
  void SetPreviewBitmap(bool AValue);
  int ProgressInterval() const { return FProgressInterval; }
  // Values below 100 are stored as 100 (milliseconds).
  void SetProgressInterval(int AValue) { FProgressInterval = AValue < 100 ? 100 : AValue; }
  int ReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int AValue) { FReadTimeout = AValue; }
  platform::TThreadPriority ThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(platform::TThreadPriority AValue) { FThreadPriority = AValue; }
  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread.load(); }
  void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread.store(AValue); }
  void* UserData() const { return FData; }
  void SetUserData(void* AValue) { FData = AValue; }
  int Verbose() const { return FVerbose; }
  void SetVerbose(int AValue) { FVerbose = AValue; }

  // --- Events: set on the main thread while no run is in progress ---
  TAudioHookEvent OnAudioHook;
  TBeforeFindStreamInfoEvent OnBeforeFindStreamInfo;
  TPreviewBitmapEvent OnPreviewBitmap;
  TProgressEvent OnProgress;
  TTerminateEvent OnTerminate;
  TVideoHookEvent OnVideoInputHook;
  TVideoHookEvent OnVideoOutputHook;
  TFrameHookEvent OnFrameInputHook;
  TFrameHookEvent OnFrameOutputHook;

  // Binds the hooks that an output record asks for to this component.
  void BindOutputHooks(TFFmpeg& ATask, const TOutputOptions& AOptions);

 protected:
  // The handlers bound to every task, called on the thread that runs it.
  virtual void DoVideoInputHook(TFFmpeg& ATask, platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS,
                                bool& AUpdate, bool& AStopHook);
  virtual void DoVideoOutputHook(TFFmpeg& ATask, platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS,
                                 bool& AUpdate, bool& AStopHook);
  virtual void DoFrameInputHook(TFFmpeg& ATask, const media::TPicture& APicture, int32_t APixFmt,
                                int32_t AFrameNumber, int32_t AWidth, int32_t AHeight, int64_t APTS);
  virtual void DoFrameOutputHook(TFFmpeg& ATask, const media::TPicture& APicture, int32_t APixFmt,
                                 int32_t AFrameNumber, int32_t AWidth, int32_t AHeight, int64_t APTS);
  virtual void DoPreviewBitmap(TFFmpeg& ATask, const platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS);
  virtual void DoProgress(TFFmpeg& ATask, int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS, float AQuality,
                          float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration);
  virtual void DoTerminate(TFFmpeg& ATask);
  void DoAudioHook(TFFmpeg& ATask, int64_t APTS, uint8_t* ASample, int32_t ASize, int32_t ASampleRate,
                   int32_t AChannels, AVSampleFormat ASampleFormat);
  void DoBeforeFindStreamInfo(TFFmpeg& ATask, AVFormatContext* AContext);

 private:
  class TDoTerminateThread;

  void CheckWorking(const char* AOperation) const;
  // Runs AApply (applying a record); a refused option fails it, with the
  // reason in LastErrMsg.
  bool ApplyRecord(const std::function<void()>& AApply);
  // A task of this component's capacity; null with the reason in LastErrMsg.
  std::unique_ptr<TFFmpeg> NewTask();
  // One call of a video (frame) hook handler under its lock, with the
  // record refilled.
  void CallVideoHook(const TVideoHookEvent& AEvent, TFFmpeg& ATask, platform::Bitmap& ABitmap, int32_t AFrameNumber,
                     int64_t APTS, bool& AUpdate, bool& AStopHook);
  void CallFrameHook(const TFrameHookEvent& AEvent, TFFmpeg& ATask, const media::TPicture& APicture, int32_t APixFmt,
                     int32_t AFrameNumber, int32_t AWidth, int32_t AHeight, int64_t APTS);
  // Binds a new task's events and preview hooks to this component.
  void BindTask(TFFmpeg& ATask);
  // AddTask's steps after the task exists; the task is listed on success.
  int OpenFirstInput(std::unique_ptr<TFFmpeg> ATask, const std::string& AFileName, PInputOptions AOptions);
  bool OpenOutput(TFFmpeg& ATask, const std::string& AFileName, POutputOptions AOptions);
  // Starts the next pending task; false when none is pending.
  bool StartNextTask();
  void DoAllTerminated();
  // Delivers ATerminateInfo on a termination thread (after the earlier
  // deliveries when AWait).
  void DeliverTermination(const TTerminateInfo& AInfo, bool AWait);
  // Runs ACall on the main thread when events go there, else directly.
  void Deliver(const std::function<void()>& ACall);
  // Applies Preview and PreviewBitmap to every task's post hooks now, or
  // after the preview delivery in progress.
  void RequestPostHooks();
  void ApplyPostHooks();
  int IndexOf(const TFFmpeg& ATask) const { return FFFmpegList.IndexOf(&ATask); }

  std::string FLastErrMsg;                 // main thread
  bool FLastErrWasOption = false;          // main thread
  void* FData = nullptr;                   // main thread
  int FCustomMaxFiles = 20;                // main thread
  bool FHaltOnInvalidOption = true;        // main thread
  std::atomic<bool> FPreview{false};       // set on the main thread, read by previews
  std::atomic<bool> FPreviewBitmap{false};
  int FProgressInterval = 500;             // milliseconds; main thread
  int FReadTimeout = 10000;                // milliseconds; main thread
  platform::TThreadPriority FThreadPriority = platform::TThreadPriority::tpNormal;
  std::atomic<bool> FTriggerEventInMainThread{true};
  int FVerbose = 1;                        // main thread

  // Records passed to the events, each guarded by its lock.
  TProgressInfo FProgressInfo;       // FProgressLock
  TTerminateInfo FTerminateInfo;     // FTerminateLock
  TPreviewInfo FPreviewInfo;         // FPreviewLock
  THookInfo FVideoHookInfo;          // FVideoHookLock
  TFrameHookInfo FFrameHookInfo;     // FFrameHookLock
  // Arguments of the OnBeforeFindStreamInfo call being delivered (FFindStreamLock).
  TFFmpeg* FSender = nullptr;
  AVFormatContext* FAVFormatContext = nullptr;

  std::mutex FAudioHookLock;
  std::recursive_mutex FPreviewLock;
  std::mutex FProgressLock;
  // Re-entrant: a task that ends at once when started ends inside DoTerminate
  // of the task before it, on the same thread.
  std::recursive_mutex FTerminateLock;
  std::mutex FVideoHookLock;
  std::mutex FFrameHookLock;
  std::mutex FFindStreamLock;

  // Termination events handed to termination threads and not yet delivered;
  // the final event of a run waits until none is left. Any thread.
  std::atomic<int> FTerminationsInFlight{0};
  // Termination threads still running; the destructor waits for them.
  std::atomic<int> FTerminationThreads{0};
  // Preview settings changed by an OnPreviewBitmap handler on the main thread
  // while a worker holds the post-hook lock: the worker applies them when
  // the handler has returned. Any thread.
  std::atomic<int> FDeliveringPreview{0};
  std::atomic<bool> FPostHooksPending{false};

  std::unique_ptr<TFFDecoder> FDecoder;
  TFFmpegList FFFmpegList;  // main thread; fixed while a run is in progress

  // Run state, guarded by FTerminateLock (flags readable without it).
  int FCompleteTasks = 0;
  int FCurrentTask = -1;
  int FPendingTasks = 0;
  // Set by the destructor before it takes each event's lock; an event checks
  // it under its lock and then neither calls its handler nor reads the list.
  std::atomic<bool> FTearingDown{false};
  std::atomic<bool> FTerminated{false};
  bool FThreadMode = false;
  std::atomic<bool> FWorking{false};
  bool FPaused = false;  // main thread
};

// The component as the main window holds it.
class TFFEncoder : public TCustomEncoder {};

}  // namespace encoder

using encoder::TFFEncoder;

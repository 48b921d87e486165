// The encoder component's task list: making tasks with their inputs and
// outputs, and the media libraries.

#include "encoder/ff_encoder.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "media/io/host_stream_io.h"
#include "media/loader/ff_loader.h"
#include "platform/dispatch.h"
#include "platform/exceptions.h"
#include "platform/format.h"

namespace encoder {

namespace {

// ALock, taken while serving the calls that workers hand to the main thread:
// a worker inside an event or writing a log line may hold it while it waits
// for the main thread, so blocking on it here would never end.
template <class TLock>
std::unique_lock<TLock> LockServing(TLock& ALock) {
  // Tries once without blocking; while another thread holds the lock, each round serves the calls
  // waiting for the main thread, sleeps 1 ms and tries again. There is no time limit, so it
  // returns only when it owns the lock.
  std::unique_lock guard(ALock, std::try_to_lock);
  while (!guard.owns_lock()) {
    platform::CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    guard.try_lock();
  }
  return guard;
}

// Clears AHandlers under ALock, the lock their event takes.
template <class TLock, class... THandler>
void ClearServing(TLock& ALock, THandler&... AHandlers) {
  // The lock is held until every listed handler is cleared. A worker inside a handler keeps the
  // lock, so the handler is not destroyed during its call.
  auto guard = LockServing(ALock);
  ((AHandlers = nullptr), ...);
}

}  // namespace

// Decoder() dereferences FDecoder without a check, so it must exist from construction on.
TCustomEncoder::TCustomEncoder() : FDecoder(std::make_unique<TFFDecoder>()) {}

TCustomEncoder::~TCustomEncoder() {
  // No event reaches the host during the teardown, and no further task starts.
  // Each handler is cleared under the lock its event takes: a worker inside
  // an event finishes it first, a later one sees the flag and returns.
  FTearingDown.store(true);
  {
    // The terminate lock is taken in the same serving way, since DoTerminate may hold it while its
    // event waits for the main thread.
    auto guard = LockServing(FTerminateLock);
    OnTerminate = nullptr;
    // With no task pending, a StartNextTask that gets the lock later starts nothing.
    FPendingTasks = 0;
  }
  ClearServing(FProgressLock, OnProgress);
  ClearServing(FPreviewLock, OnPreviewBitmap);
  ClearServing(FAudioHookLock, OnAudioHook);
  ClearServing(FFindStreamLock, OnBeforeFindStreamInfo);
  ClearServing(FVideoHookLock, OnVideoInputHook, OnVideoOutputHook);
  ClearServing(FFrameHookLock, OnFrameInputHook, OnFrameOutputHook);
  // The tasks are freed only after the flag is set and every handler is cleared, so a task still
  // ending raises no event into the host.
  FFFmpegList.Clear();
  // Termination threads refer to this component until they end.
  while (FTerminationThreads.load() > 0) {
    // Termination threads may be blocked in RunOnMainThread; without serving those calls here,
    // this loop would never end.
    platform::CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TCustomEncoder::AVLibLoaded() const { return media::FFLoaderInstance().Loaded(media::EncoderLibraries); }

bool TCustomEncoder::LoadAVLib(const std::string& APath) {
  // The loader writes its failure text straight into FLastErrMsg.
  return media::LoadAVLib(APath, media::EncoderLibraries, FLastErrMsg);
}

void TCustomEncoder::UnloadAVLib() { media::FFLoaderInstance().Unload(media::EncoderLibraries); }

void TCustomEncoder::CheckWorking(const char* AOperation) const {
  // For example, CheckWorking("AddTask") raises "Cannot AddTask while working.".
  if (FWorking.load()) throw platform::Exception(platform::Format("Cannot %s while working.", AOperation));
}

bool TCustomEncoder::ApplyRecord(const std::function<void()>& AApply) {
  // Cleared first, so a record that applies leaves the flag false. Only std::exception counts as a
  // refused option; other exceptions propagate.
  FLastErrWasOption = false;
  try {
    AApply();
    return true;
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    FLastErrWasOption = true;
    return false;
  }
}

std::unique_ptr<TFFmpeg> TCustomEncoder::NewTask() {
  try {
    // Each task gets the current FCustomMaxFiles as its capacity. The halt setting is copied now;
    // AddInputFile and SetOutputFile copy it again later.
    auto task = std::make_unique<TFFmpeg>(FCustomMaxFiles, this);
    task->SetHaltOnInvalidOption(FHaltOnInvalidOption);
    return task;
  } catch (const std::exception& e) {
    // A capacity outside 1..512.
    FLastErrMsg = e.what();
    return nullptr;
  }
}

int TCustomEncoder::AddTask(const std::string& AFileName, PInputOptions AOptions) {
  CheckWorking("AddTask");
  std::unique_ptr<TFFmpeg> task = NewTask();
  // On -1 from NewTask, LastErrMsg already holds the reason.
  return task ? OpenFirstInput(std::move(task), AFileName, AOptions) : -1;
}

void TCustomEncoder::BindTask(TFFmpeg& ATask) {
  ATask.SetVerbose(FVerbose);
  engine::TPostHooks hooks;
  // The post hooks start from the current preview settings; later changes reach listed tasks
  // through RequestPostHooks.
  if (FPreview.load()) hooks.Include(engine::phPreview);
  if (FPreviewBitmap.load()) hooks.Include(engine::phBitmap);
  ATask.SetPostHooks(hooks);
  // The handlers capture this and cast the sender back to TFFmpeg, since this component only binds
  // them to its own tasks.
  ATask.SetOnBeforeFindStreamInfo([this](engine::TCustomFFmpeg& ASender, AVFormatContext* AContext) {
    DoBeforeFindStreamInfo(static_cast<TFFmpeg&>(ASender), AContext);
  });
  ATask.SetOnPreviewBitmap(
      [this](engine::TCustomFFmpeg* ASender, const platform::Bitmap& ABitmap, int32_t AFrame, int64_t APTS) {
        DoPreviewBitmap(*static_cast<TFFmpeg*>(ASender), ABitmap, AFrame, APTS);
      });
  ATask.SetOnProgress([this](engine::TCustomFFmpeg* ASender, int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS,
                             float AQuality, float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration,
                             int64_t ATotalDuration) {
    DoProgress(*static_cast<TFFmpeg*>(ASender), AFileIndex, AFrameNumber, AFPS, AQuality, ABitRate, ACurrentSize,
               ACurrentDuration, ATotalDuration);
  });
  ATask.SetOnTerminate([this](engine::TCustomFFmpeg* ASender) { DoTerminate(*static_cast<TFFmpeg*>(ASender)); });
  ATask.SetReadTimeout(FReadTimeout);
}

int TCustomEncoder::OpenFirstInput(std::unique_ptr<TFFmpeg> ATask, const std::string& AFileName,
                                   PInputOptions AOptions) {
  FLastErrWasOption = false;
  try {
    TFFmpeg& task = *ATask;
    BindTask(task);
    if (AOptions) {
      // The caller's record is changed: its FileName defaults to AFileName.
      if (AOptions->FileName.empty()) AOptions->FileName = AFileName;
      task.SetInputOptions(0, *AOptions);
      // The options are stored in slot 0 before they are applied, so the engine sees them when the
      // input opens.
      if (!ApplyRecord([&] { task.ApplyInputRecord(*AOptions); })) return -1;
    }
    if (!task.OpenInputFile(AFileName)) {
      FLastErrMsg = task.LastErrMsg();
      return -1;
    }
    task.AttachDecoder(0);
    // The task is listed only after its first input opened and its decoder was attached. On any
    // earlier return, ATask frees it.
    return FFFmpegList.Add(std::move(ATask));
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return -1;
  }
}

int TCustomEncoder::AddTaskOpenedAtStart(const std::string& AInputName, const TInputOptions& AInput,
                                         const std::string& AOutputName, const TOutputOptions& AOutput,
                                         const std::vector<TInputOptions>& AExtraInputs) {
  CheckWorking("AddTask");
  std::unique_ptr<TFFmpeg> task = NewTask();
  if (!task) return -1;
  BindTask(*task);
  // The records are copied so that defaulting FileName leaves the caller's records unchanged.
  TInputOptions input = AInput;
  if (input.FileName.empty()) input.FileName = AInputName;
  TOutputOptions output = AOutput;
  if (output.FileName.empty()) output.FileName = AOutputName;
  task->SetInputOptions(0, input);
  task->SetOutputOptions(0, output);
  task->SetExtraInputs(AExtraInputs);
  // The names are captured by value because the files open later, on the task's thread.
  task->SetOnOpenFiles([AInputName, AOutputName](engine::TCustomFFmpeg& AEngine) {
    static_cast<TFFmpeg&>(AEngine).OpenRecordedFiles(AInputName, AOutputName);
    return true;
  });
  return FFFmpegList.Add(std::move(task));
}

int TCustomEncoder::AddTask(const std::string& AFileName, const std::string& AExtOptions) {
  // The record is local, so the FileName default set by the pointer overload is not seen by the
  // caller.
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddTask(AFileName, &options);
}

int TCustomEncoder::AddTask(platform::TStream& AStream, const std::string& APrivateData, PInputOptions AOptions) {
  CheckWorking("AddTask");
  std::unique_ptr<TFFmpeg> task = NewTask();
  if (!task) return -1;
  // The stream is set before the input opens, so the name built from it can be read from it.
  task->UseHostStream(AStream);
  return OpenFirstInput(std::move(task), media::HostStreamName(AStream, APrivateData), AOptions);
}

bool TCustomEncoder::AddInputFile(int ATaskIndex, const std::string& AFileName, PInputOptions AOptions) {
  CheckWorking("AddInputFile");
  FLastErrWasOption = false;
  TFFmpeg& task = FFFmpegList.Item(ATaskIndex);
  // The next free input slot: a task with 2 inputs and a capacity of 20 opens slot 2.
  const int slot = task.InputFileCount();
  if (slot >= task.MaxFiles()) {
    FLastErrMsg = platform::Format("max input files %d reached", task.MaxFiles());
    return false;
  }
  try {
    task.SetHaltOnInvalidOption(FHaltOnInvalidOption);
    if (AOptions) {
      if (AOptions->FileName.empty()) AOptions->FileName = AFileName;
      task.SetInputOptions(slot, *AOptions);
      if (!ApplyRecord([&] { task.ApplyInputRecord(*AOptions); })) return false;
    } else {
      // Without a record, the slot's options are reset to their defaults.
      task.ResetInputOptions(slot);
    }
    // This is set again on every call, so a timeout changed after the task was made applies to
    // this input.
    task.SetReadTimeout(FReadTimeout);
    if (!task.OpenInputFile(AFileName)) {
      // A failed open resets the slot, so the next call on the same slot starts clean.
      task.ResetInputOptions(slot);
      FLastErrMsg = task.LastErrMsg();
      return false;
    }
    task.AttachDecoder(slot);
    return true;
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return false;
  }
}

bool TCustomEncoder::AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions) {
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddInputFile(ATaskIndex, AFileName, &options);
}

bool TCustomEncoder::SetOutputFile(int ATaskIndex, const std::string& AFileName, POutputOptions AOptions) {
  CheckWorking("SetOutputFile");
  FLastErrWasOption = false;
  TFFmpeg& task = FFFmpegList.Item(ATaskIndex);
  if (task.OutputFileCount() >= task.MaxFiles()) {
    FLastErrMsg = platform::Format("max output files %d reached", task.MaxFiles());
    return false;
  }
  task.SetHaltOnInvalidOption(FHaltOnInvalidOption);
  try {
    return OpenOutput(task, AFileName, AOptions);
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return false;
  }
}

bool TCustomEncoder::OpenOutput(TFFmpeg& ATask, const std::string& AFileName, POutputOptions AOptions) {
  // The next free output slot, counted before this output opens.
  const int slot = ATask.OutputFileCount();
  TCodecList codecs;
  bool join = false;
  if (AOptions) {
    if (AOptions->FileName.empty()) AOptions->FileName = AFileName;
    ATask.SetOutputOptions(slot, *AOptions);
    // The codec list is kept for ApplyStreamLines, which can only run once the file is open.
    if (!ApplyRecord([&] { codecs = ATask.ApplyOutputRecord(*AOptions); })) return false;
    join = AOptions->Join;
  } else {
    ATask.ResetOutputOptions(slot);
  }
  ATask.SetReadTimeout(FReadTimeout);
  // A negative result means failure. The slot's options are reset so a retry starts clean.
  if (ATask.OpenOutputFile(AFileName, join) < 0) {
    FLastErrMsg = ATask.LastErrMsg();
    ATask.ResetOutputOptions(slot);
    return false;
  }
  if (AOptions) {
    // Stream lines and the join set-up run only with a record, and only after the open succeeded.
    ATask.ApplyStreamLines(*AOptions, codecs);
    if (join) ATask.SetupJoin();
  }
  return true;
}

bool TCustomEncoder::SetOutputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions) {
  TOutputOptions options = OutputOptionsFromText(AExtOptions);
  return SetOutputFile(ATaskIndex, AFileName, &options);
}

bool TCustomEncoder::SetOutputStream(int ATaskIndex, platform::TStream& AStream, const std::string& APrivateData,
                                     POutputOptions AOptions) {
  // The check is repeated before the stream is attached, so a task in a running list is not
  // touched. The operation name keeps the same message.
  CheckWorking("SetOutputFile");
  FFFmpegList.Item(ATaskIndex).UseHostStream(AStream);
  return SetOutputFile(ATaskIndex, media::HostStreamName(AStream, APrivateData), AOptions);
}

void TCustomEncoder::ClearTasks() {
  // An ended run (Terminated) may be cleared. The list is freed before the run state is reset
  // under the lock.
  if (FWorking.load() && !FTerminated.load()) throw platform::Exception("Cannot ClearTasks while working.");
  FFFmpegList.Clear();
  FLastErrMsg.clear();
  std::lock_guard guard(FTerminateLock);
  FCompleteTasks = 0;
  // -1 matches the initial value; Start sets it to 0.
  FCurrentTask = -1;
  FPendingTasks = 0;
  FTerminated.store(false);
  FThreadMode = false;
  FWorking.store(false);
  FPaused = false;
}

void TCustomEncoder::Exchange(int ATaskIndex1, int ATaskIndex2) {
  CheckWorking("Exchange");
  // The list must stay fixed during a run, because workers find their index by searching it.
  FFFmpegList.Exchange(ATaskIndex1, ATaskIndex2);
}

void TCustomEncoder::RemoveTask(int ATaskIndex) {
  CheckWorking("RemoveTask");
  // Later tasks move down one index.
  FFFmpegList.Delete(ATaskIndex);
}

}  // namespace encoder

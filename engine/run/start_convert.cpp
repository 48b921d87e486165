// Starting a task and the run body around Transcode: every failure of the
// run and of its closing steps is caught step by step, kept as the task's
// fatal message, and the task is always finished.

#include <exception>
#include <functional>
#include <stdexcept>

#include "engine/run/convert_thread.h"
#include "engine/custom_ffmpeg.h"
#include "engine/setup/transcode_setup.h"

namespace engine {

namespace {

constexpr const char* kNoOutputFile = "At least one output file must be specified";
constexpr const char* kNoInputFile = "At least one input file must be specified";

}  // namespace

std::weak_ptr<platform::Thread> TCustomFFmpeg::StartConvert(bool AUseThread, platform::TThreadPriority APriority) {
  if (FConverting.load() || FTerminated.load()) return {};
  const char* missing = FOnOpenFiles ? nullptr : MissingFiles();
  if (missing) {
    try {
      ReleaseResources();
    } catch (const std::exception& e) {
      RecordFailure(e.what());
    }
    RecordFailure(missing);
    FinishTask();
    return {};
  }
  FConverting.store(true);
  FBroken.store(false);
  FFinished.store(false);
  FTerminated.store(false);
  if (!AUseThread) {
    RunConversion();
    return {};
  }
  auto thread = std::make_shared<TConvertThread>(*this);
  thread->SetPriority(APriority);
  // Reset here, not only on the worker: a Stop that waits right after this
  // call must not find the event of the idle engine still set.
  FStopEvent.Reset();
  {
    std::lock_guard guard(FThreadLock);
    FThread = thread;
  }
  return platform::Thread::StartDetached(std::move(thread));
}

void TCustomFFmpeg::RunConversion() {
  FFinished.store(false);
  // Each step runs even when an earlier one failed, so the task is always
  // finished and its terminate hook always called.
  const std::function<void()> steps[] = {
      [this] {
        if (FOnOpenFiles && !OpenFilesAtStart()) return;
        Transcode();
      },
      [this] { FEncoderList.CloseAll([](TAVOutputStream& ost) { CloseEncoder(ost); }); },
      [this] { FDecoderList.CloseAll([](TAVInputStream& ist) { CloseDecoder(ist); }); },
      [this] { ReleaseResources(); },
      [this] { FinishTask(); },
  };
  for (const auto& step : steps) {
    try {
      step();
    } catch (const std::exception& e) {
      RecordFailure(e.what());
    }
  }
  // Hands the library's log an empty message at its quiet level, which ends
  // a pending run of repeated library messages.
  media::ff::avutil.av_log(nullptr, AV_LOG_QUIET, "%s", "");
}

const char* TCustomFFmpeg::MissingFiles() const {
  return Foutput_files.empty() ? kNoOutputFile : Finput_files.empty() ? kNoInputFile : nullptr;
}

bool TCustomFFmpeg::OpenFilesAtStart() {
  // A stop that came before the files opened leaves them unopened.
  if (FBroken.load() || !FOnOpenFiles(*this) || FBroken.load()) return false;
  if (const char* missing = MissingFiles()) throw std::runtime_error(missing);
  return true;
}

void TCustomFFmpeg::Transcode() {
  TRunState run;
  try {
    TTranscodeSetup(*this, run).Run();
    TranscodeLoop(run);
  } catch (...) {
    ReleaseRunState(run);
    throw;
  }
  ReleaseRunState(run);
}

void TCustomFFmpeg::FinishTask() {
  FConverting.store(false);
  FTerminated.store(true);
  {
    std::lock_guard guard(FThreadLock);
    FThread.reset();
  }
  if (FOnTerminate) FOnTerminate(this);
}

void TCustomFFmpeg::RecordFailure(const std::string& AMessage) {
  Log(media::llQuiet, AMessage);
  std::lock_guard guard(FFatalLock);
  FFatalException.store(true);
  FFatalMessage = AMessage;
}

std::string TCustomFFmpeg::FatalMessage() const {
  std::lock_guard guard(FFatalLock);
  return FFatalMessage;
}

std::weak_ptr<platform::Thread> TCustomFFmpeg::Thread() const {
  std::lock_guard guard(FThreadLock);
  return FThread;
}

}  // namespace engine

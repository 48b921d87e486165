#include "media/log/ff_logger.h"

#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/thread_id.h"
#include "media/log/log_list.h"
#include "media/log/log_object_prefix.h"
#include "platform/dispatch.h"
#include "platform/exceptions.h"

namespace media {

namespace {

// The library level the callback filters by; any thread reads it, the main
// thread writes it when the level is applied.
std::atomic<int> currentLibraryLevel{LibraryLevelOf(llInfo)};

// The log lock: guards the pending lines and the repeat state. Held only while
// a library message is turned into lines, never while waiting for the main
// thread (the main thread logs through the callback too, while probing).
std::mutex logLock;
TLogList logList;  // guarded by logLock; any thread

// Lines waiting for the main thread, in the order the log lock produced them.
// Pushed by any thread while it holds logLock, popped on the main thread.
std::mutex queueLock;
std::deque<TLogInfo> lineQueue;  // guarded by queueLock

// The current logger and the one made on demand. Recursive: creating the
// on-demand logger registers it while FFLoggerInstance holds the lock.
std::recursive_mutex instanceLock;
TFFLogger* currentInstance = nullptr;       // guarded by instanceLock; changed on the main thread
std::unique_ptr<TFFLogger> autoInstance;  // guarded by instanceLock

TFFLogger* CurrentLogger() {
  std::lock_guard guard(instanceLock);
  return currentInstance;
}

bool PopLine(TLogInfo& info) {
  std::lock_guard guard(queueLock);
  if (lineQueue.empty()) return false;
  info = std::move(lineQueue.front());
  lineQueue.pop_front();
  return true;
}

// Runs on the main thread: hands every queued line to the current logger.
void DeliverQueuedLines() {
  TLogInfo info;
  while (PopLine(info)) {
    if (TFFLogger* logger = CurrentLogger()) {
      info.Sender = logger;
      logger->RaiseOnLog(info);
    }
  }
}

// Turns one library message into the lines to deliver (log lock held).
std::vector<std::string> TakeLines(void* object, const char* format, va_list args, uint32_t& threadID) {
  TLogItem& item = logList.ItemOf(CurrentThreadID());
  threadID = item.ThreadID;
  std::string text = object && item.LogMsg.empty() ? LibraryMessagePrefix(object) : std::string();
  AppendLibraryMessage(text, format, args);
  return logList.Accept(item, text);
}

}  // namespace

TFFLogger::TFFLogger() : logLevel_(LogLevelOfLibraryLevel(currentLibraryLevel.load())) {
  std::unique_ptr<TFFLogger> replaced;  // freed after the lock below is left
  std::lock_guard guard(instanceLock);
  if (currentInstance && currentInstance->autoCreated_) {
    replaced = std::move(autoInstance);
    currentInstance = nullptr;
  }
  if (currentInstance) throw platform::Exception("Allow creating only one instance of TFFLogger.");
  currentInstance = this;
}

TFFLogger::~TFFLogger() {
  std::lock_guard guard(instanceLock);
  if (currentInstance == this) currentInstance = nullptr;
}

void TFFLogger::InstallAVLogCallback() {
  if (!ff::avutil.av_log_set_callback || !ff::avutil.av_log_set_level) {
    throw std::logic_error("InstallAVLogCallback: the utility library is not loaded");
  }
  ff::avutil.av_log_set_callback(&LibraryLogCallback);
  ApplyLogLevel();
}

void TFFLogger::SetLogLevel(TLogLevel ALogLevel) {
  if (logLevel_.exchange(ALogLevel) != ALogLevel) ApplyLogLevel();
}

void TFFLogger::ApplyLogLevel() {
  if (!ff::avutil.av_log_set_level) return;
  const int level = LibraryLevelOf(LogLevel());
  currentLibraryLevel.store(level);
  ff::avutil.av_log_set_level(level);
}

void TFFLogger::OptLogLevel(std::string_view AText) {
  SetLogLevel(LogLevelOfLibraryLevel(LibraryLevelOfText(AText)));
}

void TFFLogger::SetOnLog(TLogEvent AOnLog) {
  std::lock_guard guard(onLogLock_);
  onLog_ = std::move(AOnLog);
}

bool TFFLogger::HasOnLog() const {
  std::lock_guard guard(onLogLock_);
  return static_cast<bool>(onLog_);
}

void TFFLogger::RaiseOnLog(const TLogInfo& AInfo) const {
  TLogEvent handler;
  {
    std::lock_guard guard(onLogLock_);
    handler = onLog_;
  }
  if (handler) handler(AInfo.Sender, AInfo.ThreadID, AInfo.LogLevel, AInfo.LogMsg);
}

bool TFFLogger::AutoCreated() const {
  std::lock_guard guard(instanceLock);
  return autoCreated_;
}

void TFFLogger::Log(const void* ASender, TLogLevel ALogLevel, const std::string& ALogMsg) {
  if (!HasOnLog()) return;
  const TLogLevel level = LogLevel();
  if (ALogLevel > level && !(ALogLevel == llVerbose && level != llQuiet)) return;
  // Each delivery carries its own record, so that deliveries from several
  // threads cannot overwrite each other's values.
  const TLogInfo info{ASender, CurrentThreadID(), ALogLevel, ALogMsg};
  if (TriggerEventInMainThread()) {
    platform::RunOnMainThread([this, &info] { RaiseOnLog(info); });
  } else {
    RaiseOnLog(info);
  }
}

TFFLogger& FFLoggerInstance() {
  std::lock_guard guard(instanceLock);
  if (!currentInstance) {
    autoInstance = std::make_unique<TFFLogger>();  // becomes the current instance
    autoInstance->autoCreated_ = true;
  }
  return *currentInstance;
}

int CurrentLibraryLevel() { return currentLibraryLevel.load(); }

void LibraryLogCallback(void* AObject, int ALevel, const char* AFormat, va_list AArgs) {
  if (ALevel > currentLibraryLevel.load()) return;
  // Nothing may unwind into the library's C code: a failure loses the message.
  try {
    TFFLogger* logger = CurrentLogger();
    const bool viaMainThread = logger && logger->TriggerEventInMainThread();
    const TLogLevel level = LogLevelOfLibraryLevel(ALevel);
    std::vector<TLogInfo> ownLines;  // delivered on this thread
    bool queued = false;
    {
      std::lock_guard guard(logLock);
      uint32_t threadID = 0;
      for (std::string& line : TakeLines(AObject, AFormat, AArgs, threadID)) {
        if (!logger) continue;  // lines still complete, but nobody hears them
        TLogInfo info{logger, threadID, level, std::move(line)};
        if (viaMainThread) {
          std::lock_guard queueGuard(queueLock);
          lineQueue.push_back(std::move(info));
          queued = true;
        } else {
          ownLines.push_back(std::move(info));
        }
      }
    }
    // The main thread delivers everything queued so far, this thread's lines
    // included, before this call returns.
    if (queued) platform::RunOnMainThread(DeliverQueuedLines);
    for (const TLogInfo& info : ownLines) logger->RaiseOnLog(info);
  } catch (...) {
  }
}

void ClearLibraryLogState() {
  std::lock_guard guard(logLock);
  logList.Clear();
}

}  // namespace media

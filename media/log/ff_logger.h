#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "media/log/log_level.h"
#include "platform/format.h"

namespace media {

// One delivered line: who logged it, from which thread, at which level.
// Sender is only an identity (the engine task, the probe, the logger itself
// for library lines, null for the codec lock manager).
struct TLogInfo {
  const void* Sender = nullptr;
  uint32_t ThreadID = 0;
  TLogLevel LogLevel = llInfo;
  std::string LogMsg;  // one line, without line end
};

using TLogEvent = std::function<void(const void* Sender, uint32_t AThreadID, TLogLevel ALogLevel,
                                     const std::string& ALogMsg)>;

// The one logger of the process. Every diagnostic of the system goes through
// it: the components' own messages (Log) and the media libraries' messages
// (LibraryLogCallback, installed by InstallAVLogCallback when the utility
// library is loaded). It filters by level, turns the libraries' fragments into
// whole lines, collapses runs of identical library messages and raises OnLog
// once per line, by default on the main thread.
//
// Only one logger may exist besides one made on demand by FFLoggerInstance(),
// which the next logger created replaces. A logger must outlive every thread
// that logs through it.
class TFFLogger {
 public:
  // Becomes the current instance, freeing one made on demand. Raises
  // platform::Exception "Allow creating only one instance of TFFLogger." when
  // another logger exists. LogLevel starts from the current library level.
  TFFLogger();
  ~TFFLogger();

  TFFLogger(const TFFLogger&) = delete;
  TFFLogger& operator=(const TFFLogger&) = delete;

  // Hands LibraryLogCallback to the utility library and applies LogLevel.
  // The utility library must be loaded (std::logic_error otherwise).
  void InstallAVLogCallback();

  TLogLevel LogLevel() const { return logLevel_.load(); }
  // Stores and applies a changed level: the library level follows it when the
  // utility library is loaded.
  void SetLogLevel(TLogLevel ALogLevel);

  // A level name ("quiet" .. "debug", any letter case) or a decimal library
  // level, converted to a TLogLevel and written to LogLevel. Any other text
  // raises platform::EConvertError and leaves the level unchanged.
  void OptLogLevel(std::string_view AText);

  bool TriggerEventInMainThread() const { return triggerEventInMainThread_.load(); }
  void SetTriggerEventInMainThread(bool AValue) { triggerEventInMainThread_.store(AValue); }

  void SetOnLog(TLogEvent AOnLog);
  bool HasOnLog() const;

  // Delivers one message when ALogLevel <= LogLevel, or when it is llVerbose and
  // LogLevel is not llQuiet. A worker waits until the main thread has run the
  // handler; it must hold no lock that the main thread may wait for.
  void Log(const void* ASender, TLogLevel ALogLevel, const std::string& ALogMsg);

  // The same with the message built by platform::Format ("%d", "%s", ...).
  template <typename First, typename... Rest>
  void Log(const void* ASender, TLogLevel ALogLevel, std::string_view AFormat, const First& AFirst,
           const Rest&... ARest) {
    Log(ASender, ALogLevel, platform::Format(AFormat, AFirst, ARest...));
  }

  // Calls the OnLog handler, if any, with AInfo on the calling thread.
  void RaiseOnLog(const TLogInfo& AInfo) const;

  // True for the instance that FFLoggerInstance() made on demand.
  bool AutoCreated() const;

 private:
  friend TFFLogger& FFLoggerInstance();

  void ApplyLogLevel();

  std::atomic<TLogLevel> logLevel_;                // written on the main thread, read by any
  std::atomic<bool> triggerEventInMainThread_{true};  // written on the main thread, read by any
  bool autoCreated_ = false;                       // guarded by the instance lock of ff_logger.cpp

  mutable std::mutex onLogLock_;  // guards onLog_
  TLogEvent onLog_;               // guarded by onLogLock_; set on the main thread, called on any
};

// The current logger; when there is none, one is made on demand (without
// handler, so it delivers nothing) and returned.
TFFLogger& FFLoggerInstance();

// The library level below which the callback takes library messages; follows
// the current logger's LogLevel once the utility library is loaded (initially
// 32, the level of llInfo).
int CurrentLibraryLevel();

// The media libraries' log callback (av_log_set_callback). Messages above the
// current library level are ignored. A message from an object starts with the
// object's name and address when it starts a line. Fragments without a line end
// stay pending for their thread; each completed line, and the notice of a run
// of repeated messages, goes to the current logger's OnLog. When the logger
// triggers on the main thread, lines from all threads reach it in the order in
// which they were logged; the calling thread waits for its own lines, holding
// no lock while it waits.
void LibraryLogCallback(void* AObject, int ALevel, const char* AFormat, va_list AArgs);

// Discards the pending lines and the repeat state of the callback (program end:
// an unfinished line is never delivered).
void ClearLibraryLogState();

}  // namespace media

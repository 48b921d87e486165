/*
 * Tests TFFLogger: conversion between TLogLevel and the library's numeric levels, parsing of level
 * text, filtering by level, which thread the handler runs on, and how library log calls become
 * whole lines with repeats collapsed and object prefixes added. Each test gets a fresh logger from
 * the fixture, whose handler records every delivery together with the thread it ran on. LibraryLog
 * feeds printf-style arguments through LibraryLogCallback as a va_list, the way the library calls
 * it. Library log state is cleared before and after each test, so a pending fragment or repeat
 * count never leaks into another test.
 */
#include "media/log/ff_logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "media/ffmpeg/thread_id.h"
#include "platform/dispatch.h"
#include "platform/event.h"
#include "platform/exceptions.h"

namespace media {
namespace {

using namespace std::chrono_literals;

// One delivery as the handler saw it, plus the thread the handler actually ran on.
struct Received {
  const void* Sender;
  uint32_t ThreadID;
  TLogLevel Level;
  std::string Text;
  // The std::thread id of the handler call, as distinct from ThreadID, which is the logging
  // thread's ID as the logger reports it (compared with CurrentThreadID).
  std::thread::id HandlerThread;
};

// A logger whose handler records every delivery. The handler may run on any
// thread when TriggerEventInMainThread is false, hence the lock.
class LoggerTest : public ::testing::Test {
 protected:
  // The state is cleared before the logger is made, so an unfinished line or repeat count left by
  // an earlier test cannot join this test's first line.
  void SetUp() override {
    ClearLibraryLogState();
    logger_ = std::make_unique<TFFLogger>();
    logger_->SetOnLog([this](const void* sender, uint32_t thread, TLogLevel level, const std::string& text) {
      std::lock_guard guard(lock_);
      received_.push_back({sender, thread, level, text, std::this_thread::get_id()});
    });
  }

  // Members are destroyed in reverse declaration order, so without this reset logger_ would
  // outlive lock_ and received_, which its handler still uses.
  void TearDown() override {
    logger_.reset();
    ClearLibraryLogState();
  }

  // Hands over everything recorded so far under the lock, so each call returns only what arrived
  // since the previous one.
  std::vector<Received> TakeReceived() {
    std::lock_guard guard(lock_);
    return std::move(received_);
  }

  std::vector<std::string> TakeTexts() {
    std::vector<std::string> texts;
    for (const Received& r : TakeReceived()) texts.push_back(r.Text);
    return texts;
  }

  std::unique_ptr<TFFLogger> logger_;
  std::mutex lock_;
  std::vector<Received> received_;  // guarded by lock_
};

// Packs the variadic arguments into a va_list for LibraryLogCallback; the format attribute makes
// the compiler check argument 3 as a printf format against arguments from 4 on.
[[gnu::format(printf, 3, 4)]] void LibraryLog(void* object, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LibraryLogCallback(object, level, format, args);
  va_end(args);
}

// Formats an address with %p, so expected prefixes match whatever the platform prints for a
// pointer.
std::string Pointer(const void* p) {
  char text[64];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// Each pair holds a TLogLevel and its libavutil number (AV_LOG_QUIET -8 up to AV_LOG_DEBUG 48),
// and each must convert both ways.
TEST(LogLevelTest, LibraryLevelsConvertBothWays) {
  const struct {
    TLogLevel level;
    int libraryLevel;
  } kLevels[] = {{llQuiet, -8}, {llPanic, 0},    {llFatal, 8},    {llError, 16},
                 {llWarning, 24}, {llInfo, 32}, {llVerbose, 40}, {llDebug, 48}};
  for (const auto& c : kLevels) {
    EXPECT_EQ(LibraryLevelOf(c.level), c.libraryLevel);
    EXPECT_EQ(LogLevelOfLibraryLevel(c.libraryLevel), c.level);
  }
  // Levels between and beyond the table.
  const struct {
    int libraryLevel;
    TLogLevel level;
  } kOdd[] = {{12, llFatal}, {56, llDebug}, {-100, llQuiet}, {1000, llDebug}, {-1, llPanic}, {47, llVerbose}};
  // 12 and 47 take the level just below them (llFatal, llVerbose), -1 is expected as llPanic, and
  // values beyond either end take llQuiet or llDebug.
  for (const auto& c : kOdd) EXPECT_EQ(LogLevelOfLibraryLevel(c.libraryLevel), c.level) << c.libraryLevel;
}

// Names are accepted in any letter case, and numbers convert like library levels: "24" is
// llWarning, "12" falls to llFatal and "100" to llDebug.
TEST_F(LoggerTest, OptLogLevelTakesNamesAndNumbers) {
  const struct {
    const char* text;
    TLogLevel level;
  } kCases[] = {{"VERBOSE", llVerbose}, {"24", llWarning}, {"-8", llQuiet}, {"100", llDebug},
                {"Info", llInfo},       {"12", llFatal},   {"panic", llPanic}, {"debug", llDebug}};
  for (const auto& c : kCases) {
    // If the level already equalled the expected one, a call that changed nothing would still
    // pass.
    logger_->SetLogLevel(c.level == llQuiet ? llDebug : llQuiet);  // start elsewhere
    logger_->OptLogLevel(c.text);
    EXPECT_EQ(logger_->LogLevel(), c.level) << c.text;
  }
}

// An empty text, a number with trailing characters or an unknown name throws
// platform::EConvertError, and the previous level stays.
TEST_F(LoggerTest, OptLogLevelRefusesOtherTextsAndKeepsTheLevel) {
  logger_->SetLogLevel(llWarning);
  for (const char* text : {"loud", "", "2x", "verbose2"}) {
    EXPECT_THROW(logger_->OptLogLevel(text), platform::EConvertError) << text;
    EXPECT_EQ(logger_->LogLevel(), llWarning);
  }
}

// Messages at or above the logger's severity pass; llVerbose passes under llWarning although
// llInfo does not; a quiet logger lets through only llQuiet messages.
TEST_F(LoggerTest, LogFiltersByLevelAndLetsVerbosePassUnlessQuiet) {
  const struct {
    TLogLevel loggerLevel;
    TLogLevel messageLevel;
    bool delivered;
  } kCases[] = {
      {llWarning, llError, true},  {llWarning, llVerbose, true}, {llWarning, llInfo, false},
      {llWarning, llDebug, false}, {llWarning, llWarning, true}, {llQuiet, llPanic, false},
      {llQuiet, llError, false},   {llQuiet, llVerbose, false},  {llQuiet, llDebug, false},
      {llQuiet, llQuiet, true},    {llDebug, llDebug, true},     {llInfo, llDebug, false},
  };
  for (const auto& c : kCases) {
    logger_->SetLogLevel(c.loggerLevel);
    logger_->Log(this, c.messageLevel, "message");
    // TakeReceived also empties the record, so each case counts only its own message.
    EXPECT_EQ(TakeReceived().size(), c.delivered ? 1u : 0u)
        << "logger level " << c.loggerLevel << ", message level " << c.messageLevel;
  }
}

TEST_F(LoggerTest, LogDeliversSenderThreadLevelAndFormattedText) {
  // With arguments, the text is expanded printf-style.
  logger_->Log(this, llError, "open %s failed: %d", "clip.avi", -2);
  logger_->Log(nullptr, llInfo, "100% plain");  // no arguments: the text is not formatted
  const auto received = TakeReceived();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].Sender, this);
  // Log is called on this thread, so the reported ID is this thread's.
  EXPECT_EQ(received[0].ThreadID, CurrentThreadID());
  EXPECT_EQ(received[0].Level, llError);
  EXPECT_EQ(received[0].Text, "open clip.avi failed: -2");
  EXPECT_EQ(received[1].Sender, nullptr);
  EXPECT_EQ(received[1].Text, "100% plain");
}

// The same worker code runs once with main-thread delivery and once with direct delivery.
TEST_F(LoggerTest, WorkersDeliverOnTheMainThreadUnlessToldOtherwise) {
  for (const bool onMainThread : {true, false}) {
    logger_->SetTriggerEventInMainThread(onMainThread);
    platform::Event done;
    uint32_t workerID = 0;
    std::thread::id workerThread;
    std::thread worker([&] {
      workerID = CurrentThreadID();
      workerThread = std::this_thread::get_id();
      logger_->Log(nullptr, llError, "from worker");
      LibraryLog(nullptr, AV_LOG_ERROR, "library line %d\n", onMainThread);
      done.Set();
    });
    // With main-thread delivery, the checks below need both deliveries to have run on this thread
    // by the time the wait returns.
    ASSERT_TRUE(platform::WaitPumping(done, 10s));
    worker.join();
    const auto received = TakeReceived();
    ASSERT_EQ(received.size(), 2u);
    for (const Received& r : received) {
      // In both modes the reported ThreadID is the worker's, even when the handler ran on the main
      // thread.
      EXPECT_EQ(r.ThreadID, workerID);
      EXPECT_EQ(r.HandlerThread, onMainThread ? std::this_thread::get_id() : workerThread);
    }
    EXPECT_EQ(received[0].Sender, nullptr);
    EXPECT_EQ(received[1].Sender, logger_.get());  // library lines come from the logger itself
    // The trailing line feed is removed; the bool was printed with %d and std::to_string(bool)
    // also gives "1" or "0".
    EXPECT_EQ(received[1].Text, "library line " + std::to_string(onMainThread));
  }
}

// Cases: "same" four times gives the line once plus a notice for 3 repeats when "other" arrives; a
// single repeat gives no notice; the unfinished "tail" still flushes the notice; fragments join
// without counting as repeats; text after the last line feed waits for its line end.
TEST_F(LoggerTest, LibraryFragmentsBecomeWholeLinesWithRepeatsCollapsed) {
  const struct {
    const char* name;
    std::vector<std::string> messages;
    std::vector<std::string> lines;
  } kCases[] = {
      {"fragments join", {"abc", "def\n"}, {"abcdef"}},
      {"four repeats", {"same\n", "same\n", "same\n", "same\n", "other\n"},
       {"same", "    Last message repeated 3 times", "other"}},
      {"two repeats", {"same\n", "same\n", "other\n"}, {"same", "other"}},
      {"three repeats, then a fragment", {"same\n", "same\n", "same\n", "tail"},
       {"same", "    Last message repeated 2 times"}},
      {"two line feeds", {"first\nsecond\n"}, {"first", "second"}},
      {"empty lines", {"\n\n"}, {"", ""}},
      {"fragments are never repeats", {"ab", "ab", "\n"}, {"abab"}},
      {"unfinished line stays pending", {"no end"}, {}},
      {"pending text before the line feed", {"a\nb", "c\n"}, {"a", "bc"}},
  };
  for (const auto& c : kCases) {
    // Cleared per case, so the pending "no end" or "tail" text does not prefix the next case's
    // first line.
    ClearLibraryLogState();
    for (const std::string& message : c.messages) LibraryLog(nullptr, AV_LOG_ERROR, "%s", message.c_str());
    EXPECT_EQ(TakeTexts(), c.lines) << c.name;
  }
}

TEST_F(LoggerTest, LibraryLinesCarryTheConvertedLevelAndObeyTheLibraryLevel) {
  // The library level starts at llInfo's number, so the verbose and debug lines below are dropped.
  ASSERT_EQ(CurrentLibraryLevel(), LibraryLevelOf(llInfo));
  const struct {
    int libraryLevel;
    bool delivered;
    TLogLevel level;
  } kCases[] = {{AV_LOG_PANIC, true, llPanic}, {12, true, llFatal},      {AV_LOG_ERROR, true, llError},
                {AV_LOG_INFO, true, llInfo},   {AV_LOG_VERBOSE, false, llVerbose}, {AV_LOG_DEBUG, false, llDebug}};
  for (const auto& c : kCases) {
    LibraryLog(nullptr, c.libraryLevel, "level %d\n", c.libraryLevel);
    const auto received = TakeReceived();
    ASSERT_EQ(received.size(), c.delivered ? 1u : 0u) << c.libraryLevel;
    if (c.delivered) {
      EXPECT_EQ(received[0].Level, c.level) << c.libraryLevel;
    }
  }
}

TEST_F(LoggerTest, LongLibraryMessagesAreNotCut) {
  // Lengths just below, at and above 2048, and past 65536; the formatted "|7" tail shows that the
  // end of the message was not cut.
  for (const size_t length : {2047u, 2048u, 5000u, 70000u}) {
    const std::string text(length, 'x');
    LibraryLog(nullptr, AV_LOG_ERROR, "%s|%d\n", text.c_str(), 7);
    EXPECT_EQ(TakeTexts(), std::vector<std::string>{text + "|7"}) << length;
  }
}

// A logging object as the libraries define one: its first member points to its class.
struct FakeContext {
  // The AVClass pointer comes first, since the library reads a log context's class from its first
  // member.
  const AVClass* avClass;
  // Located through parent_log_context_offset in the child's class.
  void* parent;
};

// Both name callbacks return a fixed name whatever the object.
const char* ChildName(void*) { return "child"; }
const char* ParentName(void*) { return "parent"; }

TEST_F(LoggerTest, LinesFromAnObjectStartWithItsNameAndParent) {
  AVClass parentClass{};
  parentClass.class_name = "ParentClass";
  parentClass.item_name = ParentName;
  AVClass childClass{};
  childClass.class_name = "ChildClass";
  childClass.item_name = ChildName;
  // parentClass leaves this offset at 0, which gives the "parent without parent offset" case
  // below.
  childClass.parent_log_context_offset = offsetof(FakeContext, parent);
  AVClass unnamedClass{};  // no item_name: the class name stands in
  unnamedClass.class_name = "Unnamed";

  FakeContext parent{&parentClass, nullptr};
  FakeContext withParent{&childClass, &parent};
  FakeContext orphan{&childClass, nullptr};
  FakeContext unnamed{&unnamedClass, nullptr};

  // The parent's prefix ends with a space before the child's bracket, while the child's prefix is
  // followed directly by the message.
  const std::string parentPrefix = "[parent @ " + Pointer(&parent) + "] ";
  const struct {
    const char* name;
    void* object;
    std::string prefix;
  } kCases[] = {
      {"no parent", &orphan, "[child @ " + Pointer(&orphan) + "]"},
      {"with parent", &withParent, parentPrefix + "[child @ " + Pointer(&withParent) + "]"},
      {"parent without parent offset", &parent, "[parent @ " + Pointer(&parent) + "]"},
      {"class without item name", &unnamed, "[Unnamed @ " + Pointer(&unnamed) + "]"},
  };
  for (const auto& c : kCases) {
    LibraryLog(c.object, AV_LOG_ERROR, "opened %d streams\n", 2);
    EXPECT_EQ(TakeTexts(), std::vector<std::string>{c.prefix + "opened 2 streams"}) << c.name;
  }

  // Only a message that starts a line gets the prefix.
  LibraryLog(&orphan, AV_LOG_ERROR, "abc");
  // This fragment continues the line begun by "abc", so no second prefix appears inside it.
  LibraryLog(&orphan, AV_LOG_ERROR, "def\n");
  EXPECT_EQ(TakeTexts(), std::vector<std::string>{"[child @ " + Pointer(&orphan) + "]abcdef"});
}

TEST_F(LoggerTest, OnlyOneLoggerBesidesOneMadeOnDemand) {
  // The fixture's logger is the process instance and is not marked as made on demand.
  EXPECT_EQ(&FFLoggerInstance(), logger_.get());
  EXPECT_FALSE(logger_->AutoCreated());
  try {
    TFFLogger second;
    FAIL() << "a second logger was created";
  } catch (const platform::Exception& error) {
    // A second constructor call throws while one logger exists, and the instance stays the same.
    EXPECT_EQ(error.Message(), "Allow creating only one instance of TFFLogger.");
  }
  EXPECT_EQ(&FFLoggerInstance(), logger_.get());

  logger_.reset();
  // With no logger alive, FFLoggerInstance makes one, marks it AutoCreated and returns that same
  // one on later calls.
  TFFLogger& onDemand = FFLoggerInstance();
  EXPECT_TRUE(onDemand.AutoCreated());
  EXPECT_EQ(&FFLoggerInstance(), &onDemand);

  // A logger created now replaces the one made on demand.
  logger_ = std::make_unique<TFFLogger>();
  EXPECT_EQ(&FFLoggerInstance(), logger_.get());
  EXPECT_FALSE(logger_->AutoCreated());
}

// Eight workers log library lines, each line in two fragments, while the main
// thread logs too; every line must arrive once, whole, in its thread's order.
TEST_F(LoggerTest, ManyThreadsDeliverEveryLineOnceInOrderWithoutDeadlock) {
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  std::atomic<int> running{kThreads};
  platform::Event allDone;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        // Each line is split over two calls, and lines from the other threads interleave between
        // them, so each thread's fragments must join only with its own.
        LibraryLog(nullptr, AV_LOG_INFO, "worker %d line %d ", t, i);
        LibraryLog(nullptr, AV_LOG_INFO, "ends %d/%d\n", t, i);
      }
      // The atomic decrement lets exactly one worker, the last to finish, see zero.
      if (--running == 0) allDone.Set();
    });
  }
  // A dead-locked main thread cannot report anything itself.
  platform::Event mainDone;
  // std::_Exit ends the process without unwinding, because a stuck main thread could neither join
  // nor report a failure.
  std::thread watchdog([&] {
    if (!mainDone.WaitFor(120s)) {
      std::fprintf(stderr, "dead-lock: the logging threads did not finish within 120 s\n");
      std::_Exit(1);
    }
  });
  int mainLines = 0;
  // The main thread logs through both paths while waiting in 1 ms steps, so its own lines compete
  // with the worker deliveries.
  while (!platform::WaitPumping(allDone, 1ms)) {
    LibraryLog(nullptr, AV_LOG_INFO, "main line %d\n", mainLines);
    logger_->Log(nullptr, llInfo, "main log %d", mainLines);
    ++mainLines;
  }
  // Set before the joins so the watchdog returns instead of waiting out the 120 s.
  mainDone.Set();
  watchdog.join();
  for (std::thread& worker : workers) worker.join();

  // The next line index expected from each worker.
  std::vector<int> next(kThreads, 0);
  // The first ThreadID seen per worker; all later lines from that worker must carry the same one.
  std::map<int, uint32_t> threadOf;
  int mainLibrary = 0;
  int mainLog = 0;
  for (const Received& r : TakeReceived()) {
    // No thread mode was set, and every delivery is expected on this thread.
    EXPECT_EQ(r.HandlerThread, std::this_thread::get_id());
    int t = 0;
    int i = 0;
    int t2 = 0;
    int i2 = 0;
    // Four fields read back only from a line whose two fragments were joined together.
    if (std::sscanf(r.Text.c_str(), "worker %d line %d ends %d/%d", &t, &i, &t2, &i2) == 4) {
      ASSERT_TRUE(t >= 0 && t < kThreads) << r.Text;
      EXPECT_EQ(t2, t) << r.Text;
      EXPECT_EQ(i2, i) << r.Text;
      EXPECT_EQ(i, next[t]) << "out of order or duplicated: " << r.Text;
      next[t] = i + 1;
      const auto [known, added] = threadOf.emplace(t, r.ThreadID);
      EXPECT_EQ(known->second, r.ThreadID) << r.Text;
    } else if (std::sscanf(r.Text.c_str(), "main line %d", &i) == 1) {
      EXPECT_EQ(i, mainLibrary++);
    } else if (std::sscanf(r.Text.c_str(), "main log %d", &i) == 1) {
      EXPECT_EQ(i, mainLog++);
    } else {
      // Anything else is a split, mixed or damaged line.
      ADD_FAILURE() << "unexpected line: " << r.Text;
    }
  }
  // Every worker's 1000 lines arrived, none lost.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "worker " << t;
  EXPECT_EQ(mainLibrary, mainLines);
  EXPECT_EQ(mainLog, mainLines);
}

}  // namespace
}  // namespace media

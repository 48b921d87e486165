#pragma once

// Shared by the tests that call into the media libraries: a fixture that
// loads every library (through the system's search, since the test program
// has no lib/ folder) and a logger that records what the libraries log.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/loader/ff_loader.h"
#include "media/log/ff_logger.h"

namespace media::testing {

// Loads the libraries before each test. They stay loaded afterwards: other
// suites unload what they need unloaded.
class MediaLibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TFFLoader& loader = FFLoaderInstance();
    loader.SetLibraryPath("");
    ASSERT_TRUE(loader.Load(EncoderLibraries)) << loader.LastErrMsg();
  }
};

// A logger that keeps the lines delivered to it (on the calling thread, the
// main thread of the test program).
class RecordingLogger {
 public:
  RecordingLogger() {
    logger_ = std::make_unique<TFFLogger>();
    logger_->SetOnLog([this](const void*, uint32_t, TLogLevel level, const std::string& text) {
      std::lock_guard guard(lock_);
      lines_.push_back({level, text});
    });
  }

  struct Line {
    TLogLevel level;
    std::string text;
  };

  std::vector<Line> Take() {
    std::lock_guard guard(lock_);
    return std::move(lines_);
  }

  TFFLogger& Logger() { return *logger_; }

 private:
  std::mutex lock_;
  std::vector<Line> lines_;  // guarded by lock_
  std::unique_ptr<TFFLogger> logger_;  // made last, so it is gone before the lines
};

}  // namespace media::testing

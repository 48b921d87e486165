#pragma once

// Shared by the benchmark programs that drive the encoder component: loading
// the media libraries quietly and running a component's tasks to their end.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "encoder/ff_encoder.h"
#include "media/loader.h"
#include "media/logger.h"
#include "platform/dispatch.h"

namespace bench {

// Loads the libraries the conversions need; false (reason printed) when it fails.
inline bool LoadLibraries() {
  std::string error;
  if (media::LoadAVLib("", media::EncoderLibraries, error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

// Runs the tasks of AEncoder, AThreads at once, serving its events on this
// thread until the run has ended; false when a task did not convert (its
// reason printed).
inline bool RunTasks(encoder::TCustomEncoder& AEncoder, int AThreads) {
  bool ended = false;
  bool failed = false;
  AEncoder.OnTerminate = [&](encoder::TCustomEncoder*, const encoder::TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == -1) ended = true;
    if (AInfo.TaskIndex >= 0 && !AInfo.Finished) {
      std::fprintf(stderr, "task %d: %s\n", AInfo.TaskIndex, AInfo.ExceptionMsg.c_str());
      failed = true;
    }
  };
  AEncoder.Start(AThreads);
  while (!ended) {
    platform::CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return !failed;
}

}  // namespace bench

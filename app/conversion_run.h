#pragma once

#include <string>
#include <vector>

#include "app/time_left.h"
#include "platform/event.h"

namespace app {

// What the conversion driver knows about the run in progress: which row
// each task was made from, and how far the run has got. Main thread only,
// except Ended, which is an event.
struct TConversionRun {
  enum class TState { Idle, Converting, Stopping };

  TState State = TState::Idle;
  // The row of each task, by task index.
  std::vector<int> TaskRows;
  // By task index: why the encoder refused the task's output file; empty
  // when it took it.
  std::vector<std::string> OutputErrors;
  // By task index: the time the task has run and has left.
  std::vector<TTimeLeft> TaskTimes;
  // The clock of TaskTimes; tests set their own.
  TSecondsClock Clock = SteadySeconds;
  // Set when the encoder reports that every task of the run has ended.
  platform::Event Ended;
  // The window is being destroyed: the encoder's events change nothing.
  bool Closing = false;
};

}  // namespace app

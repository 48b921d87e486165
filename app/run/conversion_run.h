#pragma once

#include <algorithm>
#include <thread>

#include "encoder/planned_run.h"
#include "encoder/time_left.h"

namespace app {

// The window's side of a run: the planned run on the window's encoder
// component (which row is which file, outcomes, time left) and how far the
// window has got with it. Main thread only.
struct TConversionRun {
  enum class TState { Idle, Converting, Stopping };

  explicit TConversionRun(encoder::TCustomEncoder& AEncoder) : Plan(AEncoder, [this] { return Clock(); }) {}

  TState State = TState::Idle;
  // Tasks at once: one per core, and at least two; the other rows wait.
  int Slots = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
  // The clock of the rows' times; tests set their own.
  encoder::TSecondsClock Clock = encoder::SteadySeconds;
  // The files of the plan are the rows of the list, in order.
  encoder::TPlannedRun Plan;
  // When the run started (steady seconds): a second click on Convert right
  // after the first is no stop.
  double StartTime = 0;
  // The window is being destroyed: the encoder's events change nothing.
  bool Closing = false;
};

}  // namespace app

#pragma once

#include <algorithm>
#include <memory>
#include <thread>

#include "app/run/run_preparation.h"
#include "encoder/planned_run.h"
#include "encoder/time_left.h"

namespace app {

// The window's side of a run: the planned run on the window's encoder
// component (which row is which file, outcomes, time left) and how far the
// window has got with it. Main thread only.
struct TConversionRun {
  // Preparing: the rows are being planned on a worker (Preparation), then
  // the questions about outputs that exist are asked; Converting: the
  // planned run goes.
  enum class TState { Idle, Preparing, Converting, Stopping };

  explicit TConversionRun(encoder::TCustomEncoder& AEncoder) : Plan(AEncoder, [this] { return Clock(); }) {}

  TState State = TState::Idle;
  // Tasks at once: one per core, and at least two; the other rows wait.
  int Slots = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
  // The window's clock: the rows' times and the double click on Convert;
  // tests set their own.
  encoder::TSecondsClock Clock = encoder::SteadySeconds;
  // The files of the plan are the rows of the list, in order.
  encoder::TPlannedRun Plan;
  // While Preparing, until the plan is made: its worker.
  std::unique_ptr<TRunPreparation> Preparation;
  // When Convert was pressed (Clock): a second click right after the first
  // is no stop.
  double StartTime = 0;
  // The window is being destroyed: the encoder's events change nothing.
  bool Closing = false;
};

}  // namespace app

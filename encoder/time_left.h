#pragma once

// How long a running task has left, estimated from its progress reports.
// Qt-free.

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace encoder {

// Seconds on a steady clock from an arbitrary origin; tests give a clock of
// their own instead.
using TSecondsClock = std::function<double()>;
double SteadySeconds();

// One task's estimate. The pace is taken over the reports of the last few
// seconds, so that it follows a change of speed without jumping with every
// report; when that pace is nil (a stall, or a report going back) the
// average since the start stands in for it, so the estimate grows while the
// task stands still. Nothing is estimated in the task's first seconds, while
// the pace is still settling, nor before any progress at all.
class TTimeLeft {
 public:
  static constexpr double kWindowSeconds = 5.0;  // reports the pace is taken over
  static constexpr double kQuietSeconds = 2.0;   // no estimate before this much time has run

  explicit TTimeLeft(TSecondsClock AClock = SteadySeconds);

  // The task starts now, or at ATime seconds on the clock's scale.
  void Start();
  void Start(double ATime);
  // The task has done AFraction (taken within 0..1) of its work, now or at ATime.
  void Report(double AFraction);
  void Report(double ATime, double AFraction);

  // Seconds left, never negative; none when nothing can be said yet.
  std::optional<double> SecondsLeft() const;
  std::optional<double> SecondsLeft(double ANow) const;
  // Seconds since the start.
  double Elapsed() const;

 private:
  struct TSample {
    double Time;
    double Fraction;
  };

  TSecondsClock clock_;
  double start_ = 0;
  // The reports of the last kWindowSeconds, after the newest one before them.
  std::deque<TSample> samples_;
};

// ASeconds rounded to whole seconds as "m:ss", or "h:mm:ss" from an hour on;
// a negative time reads as 0:00.
std::string ClockText(double ASeconds);

}  // namespace encoder

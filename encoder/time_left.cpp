/*
 * Estimates a task's remaining seconds from timed progress reports. Start resets the window to a
 * single zero sample, and Report appends a sample and drops the ones that fell out of the window.
 * SecondsLeft divides the work still to do by the pace measured between the window's front sample
 * and the newest one. ClockText formats a duration for display.
 */
#include "encoder/time_left.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace encoder {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TTimeLeft::TTimeLeft(TSecondsClock AClock) : clock_(std::move(AClock)) {}

void TTimeLeft::Start() { Start(clock_()); }

void TTimeLeft::Start(double ATime) {
  start_ = ATime;
  samples_.assign(1, {ATime, 0.0});
}

void TTimeLeft::Report(double AFraction) { Report(clock_(), AFraction); }

void TTimeLeft::Report(double ATime, double AFraction) {
  samples_.push_back({ATime, std::clamp(AFraction, 0.0, 1.0)});
  // The front sample stays as the window's anchor: the newest one at or before its start.
  while (samples_.size() > 2 && samples_[1].Time <= ATime - kWindowSeconds) samples_.pop_front();
}

std::optional<double> TTimeLeft::SecondsLeft() const { return SecondsLeft(clock_()); }

std::optional<double> TTimeLeft::SecondsLeft(double ANow) const {
  if (samples_.empty() || ANow - start_ < kQuietSeconds) return std::nullopt;
  const TSample& last = samples_.back();
  if (last.Fraction >= 1.0) return 0.0;
  // Time never runs back past the newest report.
  const double now = std::max(ANow, last.Time);
  const TSample& anchor = samples_.front();
  // For example, an anchor at t=10 with 0.2 done and a last report at t=15 with 0.45 done gives a
  // pace of 0.05 per second, so 0.55 / 0.05 = 11 s are left.
  double pace = now > anchor.Time ? (last.Fraction - anchor.Fraction) / (now - anchor.Time) : 0.0;
  if (pace <= 0.0 && now > start_) pace = last.Fraction / (now - start_);
  if (pace <= 0.0) return std::nullopt;
  return std::max(0.0, (1.0 - last.Fraction) / pace);
}

double TTimeLeft::Elapsed() const { return std::max(0.0, clock_() - start_); }

std::string ClockText(double ASeconds) {
  // Rounded before splitting; for example, 3725.4 becomes 3725, which reads "1:02:05".
  const long long total = std::llround(std::max(0.0, ASeconds));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof(text), "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

}  // namespace encoder

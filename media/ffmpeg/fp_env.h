#pragma once

#include <cfenv>

namespace media {

// The media libraries run only with every floating-point exception masked.
// While an object of this class lives, the creating thread's floating-point
// environment is set to that (all exceptions masked, rounding to nearest); the
// destructor restores the environment saved by the constructor. Linux starts
// threads with the exceptions masked already, so this mostly guards against a
// host that unmasked them. The environment belongs to one thread: create and
// destroy the object on the same thread (the main thread).
class TSavedFPEnvironment {
 public:
  TSavedFPEnvironment();
  ~TSavedFPEnvironment();

  TSavedFPEnvironment(const TSavedFPEnvironment&) = delete;
  TSavedFPEnvironment& operator=(const TSavedFPEnvironment&) = delete;

 private:
  std::fenv_t saved_;  // the creating thread's environment before the constructor ran
};

}  // namespace media

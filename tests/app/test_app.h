#pragma once

#include <QCoreApplication>

namespace apptest {

// The GUI test binary's main() makes the one application object; a test that
// runs without it is a set-up fault worth failing loudly for.
inline void EnsureApplication() {
  if (!QCoreApplication::instance()) std::abort();
}

}  // namespace apptest

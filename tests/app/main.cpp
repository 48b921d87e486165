#include <gtest/gtest.h>

#include <cstdlib>

#include "app/program/application.h"

// The GUI tests share one application object, made before any test runs and
// destroyed after the last one, while Qt is still whole. They draw offscreen
// unless told otherwise, also when CTest lists them at build time.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A window without a language in its config.ini speaks the user's: the
  // tests' windows speak English wherever they run, unless a test sets one.
  for (const char* locale : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(locale);
  ::setenv("LANG", "C.UTF-8", 1);
  // The runs of the tests end behind no window the user watches: they must
  // not announce themselves on the desktop's session bus. Only the
  // notification test, on a private bus of its own, reaches one.
  if (!std::getenv("VASK_PRIVATE_SESSION_BUS")) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vask-bus", 1);
  }
  app::Application application(argc, argv);
  return RUN_ALL_TESTS();
}

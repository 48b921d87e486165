#include <gtest/gtest.h>

#include <cstdlib>

#include "app/application.h"

// The GUI tests share one application object, made before any test runs and
// destroyed after the last one, while Qt is still whole. They draw offscreen
// unless told otherwise, also when CTest lists them at build time.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  app::Application application(argc, argv);
  return RUN_ALL_TESTS();
}

// Start-up as the user sees it: the program's own start (the application
// object, every window made in the start-up order, the main window shown),
// ending the process as soon as the main window is on the screen, without
// tearing anything down. Timed from outside (bench/suite.sh runs it under
// hyperfine with QT_QPA_PLATFORM=offscreen and a home folder of its own).
//
//   window_start_bench

#include <QCoreApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"

int main(int argc, char** argv) {
  app::Application application(argc, argv);
  app::Forms forms;
  TfrmMain& main = forms.Main();
  main.show();
  // Shown means exposed: the platform has the window and its first paint is due.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(main.windowHandle() && main.windowHandle()->isExposed())) {
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr, "the main window was not shown within 10 s\n");
      return 1;
    }
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

#pragma once

// The lines of the running tasks on standard error: file name, percentage,
// frames per second and speed (output time per wall-clock time). On a
// terminal the lines are redrawn in place; elsewhere each report is a plain
// "progress:" line of its own.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

class TProgressBoard {
 public:
  using TClock = std::chrono::steady_clock;

  // One line per file of AInputs (a task's index is its line; names shown
  // as they are); ATerminal: standard error is a terminal, redraw in place.
  TProgressBoard(std::vector<std::string> AInputs, bool ATerminal);

  // Task ATask started now (speed is counted from here).
  void Started(int ATask);
  // Task ATask ended: its line goes.
  void Ended(int ATask);
  // A progress report of task ATask.
  void Report(int ATask, int32_t AFrameNumber, int64_t ACurrentDuration, int64_t ATotalDuration);
  // Removes the lines drawn on a terminal.
  void Clear();
  // Takes the drawn lines off a terminal until the next report, so that a
  // line can be printed where they were.
  void Lift();

 private:
  struct TLine {
    std::string Name;
    TClock::time_point Start;
    bool Running = false;
    std::string Text;  // the last report; empty before the first
  };
  void Redraw();

  std::vector<TLine> FLines;
  bool FTerminal;
  int FDrawn = 0;  // lines drawn on the terminal last time
};

// "NAME  45%  30 fps  1.50x": frames and output time per second of
// AElapsedSeconds; ATotalDuration <= 0 gives "?%", no elapsed time "? fps ?x".
std::string ProgressLine(const std::string& AName, int32_t AFrameNumber, int64_t ACurrentDuration,
                         int64_t ATotalDuration, double AElapsedSeconds);

}  // namespace cli

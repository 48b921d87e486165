/*
 * Keeps one line per input task and shows the running ones on standard error. Started stamps a
 * task's start time; Report turns each report into text with ProgressLine and then either redraws
 * the whole block in place on a terminal or prints a "progress:" line. Ended takes a line out of
 * the block. Redraw and Lift keep FDrawn, the number of lines now on screen, so that the cursor
 * can move up over exactly the last block; Lift blanks it so other text can be printed, and the
 * next Report draws it again.
 */
#include "cli/progress_board.h"

#include <algorithm>
#include <cstdio>

namespace cli {

std::string ProgressLine(const std::string& AName, int32_t AFrameNumber, int64_t ACurrentDuration,
                         int64_t ATotalDuration, double AElapsedSeconds) {
  char percent[16] = "?%";
  if (ATotalDuration > 0) {
    // Durations are in microseconds (see the 1e6 below). For example, 30000000 of 60000000 gives
    // 50, and a current time past the total still shows 100%.
    const int64_t value = std::clamp<int64_t>(ACurrentDuration * 100 / ATotalDuration, 0, 100);
    std::snprintf(percent, sizeof(percent), "%d%%", static_cast<int>(value));
  }
  char speed[64] = "? fps  ?x";
  if (AElapsedSeconds > 0) {
    // For example, 60 frames and 3000000 microseconds of output after 2 seconds give "30 fps
    // 1.50x".
    std::snprintf(speed, sizeof(speed), "%.0f fps  %.2fx", AFrameNumber / AElapsedSeconds,
                  static_cast<double>(ACurrentDuration) / 1e6 / AElapsedSeconds);
  }
  char text[96];
  std::snprintf(text, sizeof(text), "  %s  %s", percent, speed);
  return AName + text;
}

TProgressBoard::TProgressBoard(std::vector<std::string> AInputs, bool ATerminal) : FTerminal(ATerminal) {
  for (std::string& input : AInputs) FLines.push_back({std::move(input), TClock::now(), false, {}});
}

void TProgressBoard::Started(int ATask) {
  if (ATask < 0 || static_cast<size_t>(ATask) >= FLines.size()) return;
  FLines[static_cast<size_t>(ATask)].Start = TClock::now();
  FLines[static_cast<size_t>(ATask)].Running = true;
}

void TProgressBoard::Ended(int ATask) {
  if (ATask < 0 || static_cast<size_t>(ATask) >= FLines.size()) return;
  FLines[static_cast<size_t>(ATask)].Running = false;
  if (FTerminal) Redraw();
}

void TProgressBoard::Report(int ATask, int32_t AFrameNumber, int64_t ACurrentDuration, int64_t ATotalDuration) {
  if (ATask < 0 || static_cast<size_t>(ATask) >= FLines.size()) return;
  TLine& line = FLines[static_cast<size_t>(ATask)];
  const double elapsed = std::chrono::duration<double>(TClock::now() - line.Start).count();
  // Without a '/', rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  const std::string name = line.Name.substr(line.Name.rfind('/') + 1);
  line.Text = ProgressLine(name, AFrameNumber, ACurrentDuration, ATotalDuration, elapsed);
  if (FTerminal) {
    Redraw();
  } else {
    std::fprintf(stderr, "progress: %s\n", line.Text.c_str());
  }
}

void TProgressBoard::Redraw() {
  // Moves the cursor up to the first line of the last block so the new block overwrites it.
  if (FDrawn > 0) std::fprintf(stderr, "\033[%dA", FDrawn);
  int drawn = 0;
  for (const TLine& line : FLines) {
    // A running task with no report yet takes no line.
    if (!line.Running || line.Text.empty()) continue;
    std::fprintf(stderr, "\r\033[K%s\n", line.Text.c_str());
    ++drawn;
  }
  // Lines left over from a longer board are blanked, then the cursor goes
  // back below the current one.
  for (int extra = drawn; extra < FDrawn; ++extra) std::fprintf(stderr, "\r\033[K\n");
  if (FDrawn > drawn) std::fprintf(stderr, "\033[%dA", FDrawn - drawn);
  FDrawn = drawn;
}

void TProgressBoard::Lift() {
  if (!FTerminal || FDrawn == 0) return;
  std::fprintf(stderr, "\033[%dA", FDrawn);
  for (int line = 0; line < FDrawn; ++line) std::fprintf(stderr, "\r\033[K\n");
  std::fprintf(stderr, "\033[%dA", FDrawn);
  FDrawn = 0;
}

void TProgressBoard::Clear() {
  if (!FTerminal) return;
  for (TLine& line : FLines) line.Running = false;
  Redraw();
}

}  // namespace cli

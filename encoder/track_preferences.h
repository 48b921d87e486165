#pragma once

// What the viewer wants of a film's sound and subtitles, the same for every
// file of a run: the languages they understand, most wanted first, and how
// subtitles are kept. The plan turns it into each file's track list
// (TOutputOptions::Tracks, TOutputOptions::BurnIn).

#include <string>
#include <vector>

namespace encoder {

// Which subtitle tracks a film keeps.
enum class TSubtitleMode {
  None,     // none
  Foreign,  // tracks marked forced, plus one in the first listed language when the sound is in another
  All,      // every track in a listed language
};

struct TTrackPreferences {
  // ISO 639-2/T codes ("deu", "eng", "zho"), most wanted first; empty: no
  // preference (the file's default sound track, else its first).
  std::vector<std::string> Languages;
  // Also keep every other sound track in a listed language, in list order.
  bool AllAudio = false;
  TSubtitleMode Subtitles = TSubtitleMode::Foreign;
  // Draw the chosen subtitle into the picture instead of keeping it as a track.
  bool Burn = false;
};

}  // namespace encoder

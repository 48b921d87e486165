/*
 * Turns the viewer's typed track languages and subtitle settings into the run plan's track
 * preferences. The language list is split, trimmed, normalised and stripped of repeats.
 */
#include "app/run/track_settings.h"

#include <algorithm>

#include "platform/language_codes.h"
#include "settings/common.h"

namespace app {

std::vector<std::string> TrackLanguagesOf(const std::string& AText, std::vector<std::string>* AUnknown) {
  std::vector<std::string> codes;
  std::string piece;
  const auto take = [&] {
    const size_t first = piece.find_first_not_of(" \t");
    // Only spaces and tabs are trimmed; a piece made only of blanks becomes empty and is dropped.
    piece = first == std::string::npos ? std::string() : piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
    if (piece.empty()) return;
    const std::string code = platform::NormaliseLanguage(piece);
    if (code.empty()) {
      if (AUnknown) AUnknown->push_back(piece);
    } else if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
      codes.push_back(code);
    }
    piece.clear();
  };
  for (const char c : AText) {
    if (c == ',' || c == ';') {
      take();
    } else {
      piece += c;
    }
  }
  // The text after the last separator has no separator of its own to trigger take(), so it is
  // taken here.
  take();
  return codes;
}

encoder::TTrackPreferences TrackPreferencesOf(const TfrmCommon& ACommon) {
  encoder::TTrackPreferences preferences;
  preferences.Languages = TrackLanguagesOf(ACommon.GetTrackLanguages());
  preferences.AllAudio = ACommon.isKeepAllSoundTracks();
  const std::string mode = ACommon.GetSubtitleMode();
  // Any mode other than "none" or "all", an empty one included, means Foreign.
  preferences.Subtitles = mode == "none"  ? encoder::TSubtitleMode::None
                          : mode == "all" ? encoder::TSubtitleMode::All
                                          : encoder::TSubtitleMode::Foreign;
  preferences.Burn = ACommon.isBurnSubtitles();
  return preferences;
}

}  // namespace app

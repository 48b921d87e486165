#pragma once

// The viewer's track settings of config.ini as the run plan takes them.

#include <string>
#include <vector>

#include "encoder/track_preferences.h"

class TfrmCommon;

namespace app {

// The languages of a typed list ("deu, English; fr"), between commas or
// semicolons, blanks around them aside, each as its ISO 639-2/T code, most wanted first
// and each once; AUnknown (when given) gets the pieces that name no language.
std::vector<std::string> TrackLanguagesOf(const std::string& AText, std::vector<std::string>* AUnknown = nullptr);

// [setting] trackLanguages, allSoundTracks, subtitles and burnSubtitles.
encoder::TTrackPreferences TrackPreferencesOf(const TfrmCommon& ACommon);

}  // namespace app

#pragma once

// A film's sound and subtitle tracks decided in its task's records: its
// own streams (from the open probe) and the subtitle files beside it
// (media/subtitles/) become candidates, track_choice.h chooses, and the
// records get the output's tracks, the burned subtitle, the side files as
// the task's extra inputs, the choice in words and what was left out.

#include <string>

#include "encoder/pass_through.h"
#include "encoder/profile_output_records.h"
#include "encoder/track_preferences.h"
#include "media/probe/custom_decoder.h"

namespace encoder {

// Decides the tracks of the film APath, which AProbe has open, into
// ARecords (Output.Tracks, Output.BurnIn, Extra, Tracks, TrackNotes,
// HasAudio and Audio; the output's sound codec "copy" when every kept
// sound track is copied). ACopy: the pass-through rules, null when nothing
// is copied. Side files are only read, and not at all with the subtitle
// mode None.
void PlanTracks(TCustomDecoder& AProbe, const std::string& APath, const TTrackPreferences& APreferences,
                const TCopyRules* ACopy, TFileTaskRecords& ARecords);

// Whether the records draw a subtitle into the picture, which then cannot be copied.
inline bool BurnsSubtitles(const TFileTaskRecords& ARecords) {
  return ARecords.Output.BurnIn.Kind == AVMEDIA_TYPE_SUBTITLE;
}

}  // namespace encoder

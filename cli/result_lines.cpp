/*
 * Turns one ended file's result into a text line or a JSON line for standard output, and gathers
 * the tracks a done file's records give it. ResultTracks fills TResultTrack values from the
 * records. ResultLine passes names, reasons and notes through TerminalSafe, and ResultJson quotes
 * every text with JsonString. DamageNote makes the Damage text both of them print.
 */
#include "cli/result_lines.h"

#include <cctype>
#include <cstdio>

#include "cli/terminal_text.h"
#include "encoder/damage_text.h"

namespace cli {

namespace {

// An empty text stands for no value, so an output or reason a file lacks reads null rather than
// "".
std::string JsonOrNull(const std::string& AText) { return AText.empty() ? "null" : JsonString(AText); }

std::string StreamsJson(const TFileResult& AResult) {
  std::string streams;
  // Only kinds with a value are written: Video "copied" and Audio "" give {"video":"copied"}, and
  // no streams give {}.
  for (const auto& [kind, how] : {std::pair{"video", &AResult.Video}, std::pair{"audio", &AResult.Audio}}) {
    if (how->empty()) continue;
    streams += std::string(streams.empty() ? "" : ",") + "\"" + kind + "\":" + JsonString(*how);
  }
  return "{" + streams + "}";
}

// "; video copied, audio converted" when a stream was copied; empty otherwise.
std::string CopiedText(const TFileResult& AResult) {
  // Nothing is added unless a stream was copied; then each stream with a value is named, so Video
  // "copied" with an empty Audio gives "; video copied".
  if (AResult.Video != "copied" && AResult.Audio != "copied") return {};
  std::string text;
  if (!AResult.Video.empty()) text = "video " + AResult.Video;
  if (!AResult.Audio.empty()) text += (text.empty() ? "" : ", ") + ("audio " + AResult.Audio);
  return "; " + text;
}

// The track notes for the done line: "left out: A (why), B (why)", then the others as they are.
std::string TrackNotesText(const std::vector<std::string>& ANotes) {
  static const std::string kLeftOut = " left out: ";
  std::string leftOut, others;
  for (const std::string& note : ANotes) {
    // The first " left out: " splits a note into a track name and its reason: "film.de.srt left
    // out: its times cannot be read" becomes "; left out: film.de.srt (its times cannot be read)",
    // and each further one joins with ", ".
    const size_t cut = note.find(kLeftOut);
    if (cut == std::string::npos) {
      others += "; " + note;
    } else {
      leftOut += (leftOut.empty() ? "; left out: " : ", ") + note.substr(0, cut) + " (" +
                 note.substr(cut + kLeftOut.size()) + ")";
    }
  }
  // All left-out tracks come before the other notes, whatever their order in ANotes, and the
  // joined text is made terminal-safe in one pass.
  return TerminalSafe(leftOut + others);
}

std::string TrackJson(const TResultTrack& ATrack) {
  const auto flag = [](bool AValue) { return AValue ? "true" : "false"; };
  return std::string("{\"kind\":") + JsonString(ATrack.Kind) + ",\"language\":" + JsonOrNull(ATrack.Language) +
         ",\"codec\":" + JsonOrNull(ATrack.Codec) + ",\"default\":" + flag(ATrack.Default) +
         ",\"forced\":" + flag(ATrack.Forced) + ",\"burned\":" + flag(ATrack.Burned) +
         ",\"file\":" + JsonOrNull(ATrack.File) + "}";
}

std::string WarningsJson(const TFileResult& AResult) {
  std::string warnings = AResult.Damage.empty() ? "" : JsonString(AResult.Damage);
  for (const std::string& note : AResult.TrackNotes) warnings += (warnings.empty() ? "" : ",") + JsonString(note);
  return "[" + warnings + "]";
}

TResultTrack ResultTrack(const encoder::TTrackMap& AMap, const encoder::TFileTaskRecords& ARecords, bool ABurned) {
  TResultTrack track;
  const bool sound = AMap.Kind == AVMEDIA_TYPE_AUDIO;
  track.Kind = sound ? "sound" : "subtitles";
  track.Language = AMap.Language;
  // A burned subtitle gets no codec; a sound track whose map names none takes the output record's
  // audio codec.
  if (!ABurned) track.Codec = sound && AMap.Codec.empty() ? ARecords.Output.AudioCodec : AMap.Codec;
  track.Default = AMap.Default;
  track.Forced = AMap.Forced;
  track.Burned = ABurned;
  // AMap.Input counts side files from 1, so 1 names Extra[0]; 0 or a number past Extra leaves File
  // empty, as for the film's own tracks.
  if (AMap.Input > 0 && static_cast<size_t>(AMap.Input) <= ARecords.Extra.size()) {
    track.File = ARecords.Extra[static_cast<size_t>(AMap.Input) - 1].FileName;
  }
  return track;
}

}  // namespace

std::vector<TResultTrack> ResultTracks(const encoder::TFileTaskRecords& ARecords) {
  std::vector<TResultTrack> tracks;
  for (const encoder::TTrackMap& map : ARecords.Output.Tracks) tracks.push_back(ResultTrack(map, ARecords, false));
  // The burned-in subtitle comes last, after every mapped track.
  if (ARecords.Output.BurnIn.Kind == AVMEDIA_TYPE_SUBTITLE) {
    tracks.push_back(ResultTrack(ARecords.Output.BurnIn, ARecords, true));
  }
  return tracks;
}

std::string ResultLine(const TFileResult& AResult) {
  const std::string input = TerminalSafe(AResult.Input);
  const std::string output = TerminalSafe(AResult.Output);
  if (AResult.Status == "done") {
    // A damaged input's damage follows the line, which stays a "done:" line
    // for the scripts that read it.
    return "done: " + input + " -> " + output + " (" + std::to_string(AResult.Bytes) + " bytes" +
           CopiedText(AResult) + ")" + (AResult.Damage.empty() ? "" : "; " + AResult.Damage) +
           TrackNotesText(AResult.TrackNotes) + "\n";
  }
  // A stopped file names its output only when it has one; every status but done and stopped ends
  // in its reason.
  if (AResult.Status == "stopped") return "stopped: " + input + (output.empty() ? "" : " -> " + output) + "\n";
  return AResult.Status + ": " + input + ": " + TerminalSafe(AResult.Reason) + "\n";
}

std::string ResultJson(const TFileResult& AResult) {
  char seconds[32];
  std::snprintf(seconds, sizeof(seconds), "%.3f", AResult.Seconds);
  std::string tracks;
  for (const TResultTrack& track : AResult.Tracks) tracks += (tracks.empty() ? "" : ",") + TrackJson(track);
  return "{\"input\":" + JsonString(AResult.Input) + ",\"output\":" + JsonOrNull(AResult.Output) +
         ",\"status\":" + JsonString(AResult.Status) + ",\"reason\":" + JsonOrNull(AResult.Reason) +
         ",\"seconds\":" + seconds + ",\"bytes\":" + std::to_string(AResult.Bytes) +
         ",\"streams\":" + StreamsJson(AResult) + ",\"tracks\":[" + tracks + "]" +
         ",\"warnings\":" + WarningsJson(AResult) + "}\n";
}

std::string DamageNote(const encoder::TDamage& ADamage) {
  std::string note = encoder::DamageText(ADamage);
  // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values;
  // "Done with damage" becomes "done with damage".
  if (!note.empty()) note[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(note[0])));
  return note;
}

std::string RefusedExistingText(const std::string& AReason) { return AReason + " (-y replaces it, -n skips it)"; }

}  // namespace cli

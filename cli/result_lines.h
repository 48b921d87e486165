#pragma once

// What vaskconverter-cli prints on standard output for each file of a run
// once it has ended: one result line ("done:", "failed:", "skipped:",
// "stopped:"), or with --json one JSON object a line for schedulers and
// scripts. Names and reasons are shown terminal-safe.

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/encoder_events.h"
#include "encoder/profile_output_records.h"

namespace cli {

// A sound or subtitle track of a done file, as --json shows it.
struct TResultTrack {
  std::string Kind;      // "sound" or "subtitles"
  std::string Language;  // ISO 639-2 code; empty: none
  std::string Codec;     // "copy", the encoder ("aac", "mov_text"); empty for a burned subtitle
  bool Default = false;
  bool Forced = false;
  bool Burned = false;
  std::string File;      // a side file's path; empty for the film's own tracks
};

struct TFileResult {
  std::string Input;
  std::string Output;  // where the output is; empty when there is none
  std::string Status;  // "done", "failed", "skipped" or "stopped"
  std::string Reason;  // failed and skipped: why
  double Seconds = 0;  // the file's conversion time
  uintmax_t Bytes = 0; // the output's size
  std::string Video;   // "converted", "copied", or empty without a video stream
  std::string Audio;   // the same for the sound
  std::string Damage;  // done: what the input's damage did to it (DamageNote), empty when none
  std::vector<TResultTrack> Tracks;     // done: the output's sound and subtitle tracks
  std::vector<std::string> TrackNotes;  // done: tracks left out by the plan or dropped by the run
};

// The tracks the records give the output (Output.Tracks, then Output.BurnIn),
// side files named by their path (Extra).
std::vector<TResultTrack> ResultTracks(const encoder::TFileTaskRecords& ARecords);

// "done: IN -> OUT (N bytes)" ("(N bytes; video copied, audio converted)"
// when a stream was copied), "failed: IN: REASON", "skipped: IN: REASON",
// "stopped: IN" or "stopped: IN -> OUT", with its line end. A done file
// whose input was damaged has the damage at the end:
// "done: IN -> OUT (N bytes); done with damage: 3 pictures repaired", and
// then the tracks left out ("; left out: film.de.srt (its times cannot be
// read), ...") and any other track note ("; subtitles German dropped ...").
std::string ResultLine(const TFileResult& AResult);

// {"input":…,"output":…,"status":…,"reason":…,"seconds":…,"bytes":…,
// "streams":{"video":…,"audio":…},"tracks":[…],"warnings":[…]} on one
// line, with its line end; output and reason are null when there is none,
// streams without the file's missing kinds, tracks objects {"kind",
// "language", "codec", "default", "forced", "burned", "file"} (null for
// no language, codec or file), warnings its damage note and track notes.
std::string ResultJson(const TFileResult& AResult);

// encoder::DamageText as the command line's lines begin, in lower case:
// "done with damage: 3 pictures repaired"; empty without damage.
std::string DamageNote(const encoder::TDamage& ADamage);

// AReason of an output refused because it exists, with the flags that
// replace or skip it.
std::string RefusedExistingText(const std::string& AReason);

}  // namespace cli

#pragma once

// What vaskconverter-cli prints on standard output for each file of a run
// once it has ended: one result line ("done:", "failed:", "skipped:",
// "stopped:"), or with --json one JSON object a line for schedulers and
// scripts. Names and reasons are shown terminal-safe.

#include <cstdint>
#include <string>

#include "encoder/encoder_events.h"

namespace cli {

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
};

// "done: IN -> OUT (N bytes)" ("(N bytes; video copied, audio converted)"
// when a stream was copied), "failed: IN: REASON", "skipped: IN: REASON",
// "stopped: IN" or "stopped: IN -> OUT", with its line end. A done file
// whose input was damaged has the damage at the end:
// "done: IN -> OUT (N bytes); done with damage: 3 pictures repaired".
std::string ResultLine(const TFileResult& AResult);

// {"input":…,"output":…,"status":…,"reason":…,"seconds":…,"bytes":…,
// "streams":{"video":…,"audio":…},"warnings":[…]} on one line, with its
// line end; output and reason are null when there is none, streams without
// the file's missing kinds, warnings empty for a file without damage (else
// its damage note).
std::string ResultJson(const TFileResult& AResult);

// encoder::DamageText as the command line's lines begin, in lower case:
// "done with damage: 3 pictures repaired"; empty without damage.
std::string DamageNote(const encoder::TDamage& ADamage);

// AReason of an output refused because it exists, with the flags that
// replace or skip it.
std::string RefusedExistingText(const std::string& AReason);

}  // namespace cli

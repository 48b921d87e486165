#include "cli/result_lines.h"

#include <cctype>
#include <cstdio>

#include "cli/terminal_text.h"
#include "encoder/damage_text.h"

namespace cli {

namespace {

std::string JsonOrNull(const std::string& AText) { return AText.empty() ? "null" : JsonString(AText); }

std::string StreamsJson(const TFileResult& AResult) {
  std::string streams;
  for (const auto& [kind, how] : {std::pair{"video", &AResult.Video}, std::pair{"audio", &AResult.Audio}}) {
    if (how->empty()) continue;
    streams += std::string(streams.empty() ? "" : ",") + "\"" + kind + "\":" + JsonString(*how);
  }
  return "{" + streams + "}";
}

// "; video copied, audio converted" when a stream was copied; empty otherwise.
std::string CopiedText(const TFileResult& AResult) {
  if (AResult.Video != "copied" && AResult.Audio != "copied") return {};
  std::string text;
  if (!AResult.Video.empty()) text = "video " + AResult.Video;
  if (!AResult.Audio.empty()) text += (text.empty() ? "" : ", ") + ("audio " + AResult.Audio);
  return "; " + text;
}

}  // namespace

std::string ResultLine(const TFileResult& AResult) {
  const std::string input = TerminalSafe(AResult.Input);
  const std::string output = TerminalSafe(AResult.Output);
  if (AResult.Status == "done") {
    // A damaged input's damage follows the line, which stays a "done:" line
    // for the scripts that read it.
    return "done: " + input + " -> " + output + " (" + std::to_string(AResult.Bytes) + " bytes" +
           CopiedText(AResult) + ")" + (AResult.Damage.empty() ? "" : "; " + AResult.Damage) + "\n";
  }
  if (AResult.Status == "stopped") return "stopped: " + input + (output.empty() ? "" : " -> " + output) + "\n";
  return AResult.Status + ": " + input + ": " + TerminalSafe(AResult.Reason) + "\n";
}

std::string ResultJson(const TFileResult& AResult) {
  char seconds[32];
  std::snprintf(seconds, sizeof(seconds), "%.3f", AResult.Seconds);
  return "{\"input\":" + JsonString(AResult.Input) + ",\"output\":" + JsonOrNull(AResult.Output) +
         ",\"status\":" + JsonString(AResult.Status) + ",\"reason\":" + JsonOrNull(AResult.Reason) +
         ",\"seconds\":" + seconds + ",\"bytes\":" + std::to_string(AResult.Bytes) +
         ",\"streams\":" + StreamsJson(AResult) +
         ",\"warnings\":[" + (AResult.Damage.empty() ? "" : JsonString(AResult.Damage)) + "]}\n";
}

std::string DamageNote(const encoder::TDamage& ADamage) {
  std::string note = encoder::DamageText(ADamage);
  if (!note.empty()) note[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(note[0])));
  return note;
}

std::string RefusedExistingText(const std::string& AReason) { return AReason + " (-y replaces it, -n skips it)"; }

}  // namespace cli

/*
 * Rewrites an output record that burns subtitles in so its video is not copied. When VideoCodec or
 * a "vcodec" line of the option text says "copy", the codec, the tag and those copy lines go, and
 * "vbsf" lines are dropped from what remains.
 */
#include "encoder/burn_in_record.h"

#include "encoder/option_text.h"
#include "platform/str_convert.h"

namespace encoder {

namespace {

bool IsCopy(const std::string& AValue) { return platform::LowerCase(platform::Trim(AValue)) == "copy"; }

}  // namespace

bool BurnsSubtitlesIn(const TOutputOptions& AOptions) { return AOptions.BurnIn.Kind == AVMEDIA_TYPE_SUBTITLE; }

TOutputOptions BurnInRecord(const TOutputOptions& AOptions) {
  TOutputOptions record = AOptions;
  if (!BurnsSubtitlesIn(AOptions)) return record;
  bool copied = IsCopy(record.VideoCodec);
  std::string text;
  for (const auto& [name, value] : ParseOptionText(record.ExtOptions)) {
    const std::string lower = platform::LowerCase(name);
    if (lower == "vcodec" && IsCopy(value)) {
      copied = true;
      continue;
    }
    text += name + "=" + value + "\n";
  }
  // Without a copy the record keeps its original option text, "vcodec" lines included.
  if (!copied) return record;
  record.VideoCodec.clear();
  record.VideoTag.clear();
  record.ExtOptions.clear();
  for (const auto& [name, value] : ParseOptionText(text)) {
    if (platform::LowerCase(name) != "vbsf") record.ExtOptions += name + "=" + value + "\n";
  }
  return record;
}

}  // namespace encoder

/*
 * Applies --set texts to a profile. It reads the profile's advanced values, overwrites the named
 * fields in order, and checks the whole set once before writing it back. A refused value is
 * reported with its message from language/en.ini, or with the key itself when that file has no
 * text for it.
 */
#include "cli/profile_overrides.h"

#include "cli/program_folder.h"
#include "platform/ini_file.h"
#include "settings/advanced_values.h"

namespace cli {

namespace {

// The field of AValues that AName stands for; null for an unknown name.
std::string* FieldNamed(const std::string& AName, settings::TAdvancedValues& AValues) {
  if (AName == "vbitrate") return &AValues.VideoBitrate;
  if (AName == "framerate") return &AValues.FrameRate;
  if (AName == "size") return &AValues.VideoSize;
  if (AName == "abitrate") return &AValues.AudioBitrate;
  if (AName == "samplerate") return &AValues.SampleRate;
  if (AName == "channels") return &AValues.Channel;
  return nullptr;
}

// The dialog's message for a value of AField that does not have its form.
std::string RefusalText(settings::TAdvancedField AField) {
  const char* key = "";
  switch (AField) {
    case settings::TAdvancedField::VideoBitrate: key = "strLanguage_ErrorFormatVideoBirateDefault"; break;
    case settings::TAdvancedField::FrameRate: key = "strLanguage_ErrorFormatVideoFrameRateDefault"; break;
    case settings::TAdvancedField::VideoSize: key = "strLanguage_ErrorFormatVideoSizeDefault"; break;
    case settings::TAdvancedField::AudioBitrate: key = "strLanguage_ErrorFormatAudioBitrateDefault"; break;
    case settings::TAdvancedField::SampleRate: key = "strLanguage_ErrorFormatAudioSampleRateDefault"; break;
    case settings::TAdvancedField::Channel: key = "strLanguage_ErrorFormatAudioChannelDefault"; break;
    case settings::TAdvancedField::None: return std::string();
  }
  // The language file is read on each refusal. An empty or missing entry leaves the key itself as
  // the message.
  const std::string text = platform::IniFile(ProgramFolder() + "language/en.ini").ReadString("frmMain", key, "");
  return text.empty() ? key : text;
}

}  // namespace

bool ApplyProfileOverrides(const std::vector<std::string>& ASets, TVideoProfile& AProfile, std::string& AError) {
  // Returning at once leaves a profile without --set untouched by the read and write of its
  // values.
  if (ASets.empty()) return true;
  settings::TAdvancedValues values = settings::AdvancedValuesOf(AProfile);
  for (const std::string& set : ASets) {
    const size_t equals = set.find('=');
    // A text without '=' has equals as npos, so substr takes the whole text as the name.
    std::string* field = FieldNamed(set.substr(0, equals), values);
    if (!field) {
      AError = "--set: unknown name \"" + set.substr(0, equals) +
               "\" (vbitrate, framerate, size, abitrate, samplerate or channels)";
      return false;
    }
    *field = set.substr(equals + 1);
  }
  // Checked only after every text is applied, so only the final values count, and only the first
  // invalid field is reported.
  const settings::TAdvancedField refused = settings::FirstInvalidAdvancedValue(values);
  if (refused != settings::TAdvancedField::None) {
    AError = RefusalText(refused);
    return false;
  }
  // Reached only when every value passed the check, so AProfile changes all at once or not at all.
  settings::WriteAdvancedValues(values, AProfile);
  return true;
}

}  // namespace cli

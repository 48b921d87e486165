/*
 * Reads and writes a TVideoProfile as one text line of fields. Loading takes the file's first
 * line, deciphers it when it lacks the separator, splits it and assigns the fields in order.
 * Saving builds the same plain line, enciphers it and replaces the file. The two TGroup tables tie
 * each Default|All|Enable group of the line to its three members through member pointers, so
 * reading, writing and clearing all walk the same eight entries.
 */
#include "settings/video_profile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/exceptions.h"
#include "platform/text_pieces.h"

namespace {

constexpr int kFormatField = 3;
constexpr int kVideoEnableField = 8;
constexpr int kAudioEnableField = 13;
constexpr int kExtOptionsField = 14;

// Any text other than "0" is true, an empty one included.
bool FlagOf(const std::string& text) { return text != "0"; }

const char* FlagText(bool flag) { return flag ? "1" : "0"; }

// The first line of a text file, without its line end and without a UTF-8
// byte order mark; empty for an empty file.
std::string ReadFirstLine(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  // errno still holds the reason the open failed, and strerror turns it into the message's last
  // part.
  if (!file) throw platform::Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  std::string line;
  std::getline(file, line);
  if (file.bad()) throw platform::Exception("Cannot read file \"" + fileName + "\". " + std::strerror(errno));
  // A leading UTF-8 byte order mark is dropped so that it does not become part of the first title
  // or of the Base64 text.
  if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  // Cuts at the first CR, so a CRLF file reads like an LF file; anything after a lone CR is
  // dropped as well.
  if (const size_t cr = line.find('\r'); cr != std::string::npos) line.erase(cr);
  return line;
}

}  // namespace

const TVideoProfile::TGroup TVideoProfile::kVideoGroups[4] = {
    {4, &TVideoProfile::strVideoCodecDefault, &TVideoProfile::strVideoCodecAll, &TVideoProfile::bVideoCodecEnable},
    {5, &TVideoProfile::strVideoBirateDefault, &TVideoProfile::strVideoBirateAll, &TVideoProfile::bVideoBirateEnable},
    {6, &TVideoProfile::strVideoFrameRateDefault, &TVideoProfile::strVideoFrameRateAll,
     &TVideoProfile::bVideoFrameRateEnable},
    {7, &TVideoProfile::strVideoSizeDefault, &TVideoProfile::strVideoSizeAll, &TVideoProfile::bVideoSizeEnable},
};

const TVideoProfile::TGroup TVideoProfile::kAudioGroups[4] = {
    {9, &TVideoProfile::strAudioCodecDefault, &TVideoProfile::strAudioCodecAll, &TVideoProfile::bAudioCodecEnable},
    {10, &TVideoProfile::strAudioBitrateDefault, &TVideoProfile::strAudioBitrateAll,
     &TVideoProfile::bAudioBitrateEnable},
    {11, &TVideoProfile::strAudioSampleRateDefault, &TVideoProfile::strAudioSampleRateAll,
     &TVideoProfile::bAudioSampleRateEnable},
    {12, &TVideoProfile::strAudioChannelDefault, &TVideoProfile::strAudioChannelAll,
     &TVideoProfile::bAudioChannelEnable},
};

void TVideoProfile::LoadProfileFromFile(const std::string& strFileName) {
  std::string line = ReadFirstLine(strFileName);
  // Every line PlainLine writes holds the separator after its first field, while the characters
  // '[' and ']' are outside the Base64 alphabet, so the separator's absence is what selects
  // deciphering.
  if (line.find(kSeparator) == std::string::npos) line = settings::DecipherProfileLine(line, strPassPhrase);
  ReadFields(split(line, kSeparator));
}

// Fields are assigned one by one: the four texts, the eight groups, the two
// enable flags, the extra option text. A missing field or group part stops
// the reading with the earlier ones already assigned.
void TVideoProfile::ReadFields(const platform::StringList& fields) {
  std::string* const texts[] = {&strProfileName, &strChineseProfileName, &strProfileExt, &strFormat};
  for (int i = 0; i <= kFormatField; ++i) *texts[i] = fields[i];
  ReadGroups(fields, kVideoGroups);
  ReadGroups(fields, kAudioGroups);
  bVideoEnable = FlagOf(fields[kVideoEnableField]);
  bAudioEnable = FlagOf(fields[kAudioEnableField]);
  // The extra option text is the only optional field: a line with 14 fields leaves it empty, where
  // any earlier missing field raises.
  strExtOptions = fields.Count() > kExtOptionsField ? fields[kExtOptionsField] : std::string();
}

void TVideoProfile::ReadGroups(const platform::StringList& fields, const TGroup (&groups)[4]) {
  for (const TGroup& group : groups) {
    // For example "h264|h264,mpeg4|0" gives the parts "h264", "h264,mpeg4" and "0", so the group's
    // flag is false. A missing part raises only after the parts before it have been assigned.
    const platform::StringList parts = split(fields[group.index], "|");
    this->*group.strDefault = parts[0];
    this->*group.strAll = parts[1];
    this->*group.bEnable = FlagOf(parts[2]);
  }
}

void TVideoProfile::AppendGroups(std::string& line, const TGroup (&groups)[4]) const {
  for (const TGroup& group : groups) {
    line.append(this->*group.strDefault).append("|").append(this->*group.strAll).append("|");
    // Each group is written back as Default|All|flag followed by the field separator, the inverse
    // of ReadGroups.
    line.append(FlagText(this->*group.bEnable)).append(kSeparator);
  }
}

// Every field followed by the separator; the extra option text comes last,
// without one, so a profile without it is written exactly as before it
// existed.
std::string TVideoProfile::PlainLine() const {
  std::string line;
  for (const std::string* text : {&strProfileName, &strChineseProfileName, &strProfileExt, &strFormat}) {
    line.append(*text).append(kSeparator);
  }
  AppendGroups(line, kVideoGroups);
  line.append(FlagText(bVideoEnable)).append(kSeparator);
  AppendGroups(line, kAudioGroups);
  line.append(FlagText(bAudioEnable)).append(kSeparator);
  return line.append(strExtOptions);
}

void TVideoProfile::SaveProfileToFile(const std::string& strFileName) const {
  // The whole text is built before the file is opened, so an exception while building it leaves
  // the existing file untouched.
  const std::string text = settings::EncipherProfileLine(PlainLine(), strPassPhrase) + "\n";
  std::ofstream file(strFileName, std::ios::binary | std::ios::trunc);
  if (!file) throw platform::Exception("Cannot create file \"" + strFileName + "\". " + std::strerror(errno));
  file << text;
  // Closing before the check makes a failure in the final flush show up as a write error.
  file.close();
  if (!file) throw platform::Exception("Cannot write file \"" + strFileName + "\". " + std::strerror(errno));
}

void TVideoProfile::ClearAll() {
  for (std::string* text : {&strProfileName, &strChineseProfileName, &strProfileExt, &strFormat, &strExtOptions}) {
    text->clear();
  }
  for (const auto* groups : {&kVideoGroups, &kAudioGroups}) {
    for (const TGroup& group : *groups) {
      (this->*group.strDefault).clear();
      (this->*group.strAll).clear();
      // Cleared groups count as enabled, unlike a newly built profile, whose flags start false.
      this->*group.bEnable = true;
    }
  }
  bVideoEnable = true;
  bAudioEnable = true;
}

platform::StringList TVideoProfile::split(std::string_view source, std::string_view separator) {
  return platform::StringList(platform::TextPieces(source, separator));
}

#pragma once

#include <string>
#include <string_view>

#include "platform/string_list.h"
#include "settings/profile_cipher.h"

// One device profile in memory: the output file extension, the default audio
// and video values and the lists of alternatives the advanced settings offer.
//
// A profile file holds the whole profile on its first line, plain or
// enciphered (settings/profile_cipher.h). The plain line is a list of fields,
// each followed by the separator "[QUENDAR]":
//   0 English title, 1 Chinese title, 2 extension, 3 container format,
//   4..7 video codec, bit rate, frame rate and size groups, 8 video enabled,
//   9..12 audio codec, bit rate, sample rate and channel groups,
//   13 audio enabled, 14 extra output option text (may be missing).
// A group is Default "|" All "|" Enable. A flag is false only for the text
// "0". Field 14 holds name=value lines joined by "<CRLF>" that the conversion
// adds to the output's option text (H.264 profile and level, pixel format,
// muxer flags); a line that ends after field 13 has none.
//
// Lives on the main thread.
class TVideoProfile {
 public:
  static constexpr std::string_view kSeparator = "[QUENDAR]";

  // Reads the first line of the file into the profile without clearing it
  // first: the four texts, the eight groups, the two enable flags and the
  // extra option text, in that order. Raises platform::Exception
  // for a file that cannot be opened and for a damaged enciphered line
  // (settings/profile_cipher.h), platform::EStringListError when a field or
  // group part is missing; the fields read before the failure keep their
  // new values, the later ones their old values.
  void LoadProfileFromFile(const std::string& strFileName);
  // Writes the profile as one enciphered line and a line end, replacing the
  // file; raises platform::Exception naming the file when it cannot.
  void SaveProfileToFile(const std::string& strFileName) const;
  // Empties every text and sets every flag.
  void ClearAll();
  // The pieces of source between occurrences of separator, empty pieces
  // included; always at least one piece (an empty source gives one empty one).
  static platform::StringList split(std::string_view source, std::string_view separator);

  // The plain line the writer produces for this profile.
  std::string PlainLine() const;

  // The pass phrase of enciphered lines (product.ini [profile] passPhrase).
  void SetPassPhrase(std::string value) { strPassPhrase = std::move(value); }

  const std::string& GetProfileName() const { return strProfileName; }
  const std::string& GetChineseProfileName() const { return strChineseProfileName; }
  const std::string& GetProfileExt() const { return strProfileExt; }
  const std::string& GetFormat() const { return strFormat; }
  const std::string& GetVideoCodecDefault() const { return strVideoCodecDefault; }
  const std::string& GetVideoCodecAll() const { return strVideoCodecAll; }
  bool GetVideoCodecEnable() const { return bVideoCodecEnable; }
  const std::string& GetVideoBirateDefault() const { return strVideoBirateDefault; }
  const std::string& GetVideoBirateAll() const { return strVideoBirateAll; }
  bool GetVideoBirateEnable() const { return bVideoBirateEnable; }
  const std::string& GetVideoFrameRateDefault() const { return strVideoFrameRateDefault; }
  const std::string& GetVideoFrameRateAll() const { return strVideoFrameRateAll; }
  bool GetVideoFrameRateEnable() const { return bVideoFrameRateEnable; }
  const std::string& GetVideoSizeDefault() const { return strVideoSizeDefault; }
  const std::string& GetVideoSizeAll() const { return strVideoSizeAll; }
  bool GetVideoSizeEnable() const { return bVideoSizeEnable; }
  bool GetVideoEnable() const { return bVideoEnable; }
  const std::string& GetAudioCodecDefault() const { return strAudioCodecDefault; }
  const std::string& GetAudioCodecAll() const { return strAudioCodecAll; }
  bool GetAudioCodecEnable() const { return bAudioCodecEnable; }
  const std::string& GetAudioBitrateDefault() const { return strAudioBitrateDefault; }
  const std::string& GetAudioBitrateAll() const { return strAudioBitrateAll; }
  bool GetAudioBitrateEnable() const { return bAudioBitrateEnable; }
  const std::string& GetAudioSampleRateDefault() const { return strAudioSampleRateDefault; }
  const std::string& GetAudioSampleRateAll() const { return strAudioSampleRateAll; }
  bool GetAudioSampleRateEnable() const { return bAudioSampleRateEnable; }
  const std::string& GetAudioChannelDefault() const { return strAudioChannelDefault; }
  const std::string& GetAudioChannelAll() const { return strAudioChannelAll; }
  bool GetAudioChannelEnable() const { return bAudioChannelEnable; }
  bool GetAudioEnable() const { return bAudioEnable; }
  const std::string& GetExtOptions() const { return strExtOptions; }

  void SetProfileName(std::string v) { strProfileName = std::move(v); }
  void SetChineseProfileName(std::string v) { strChineseProfileName = std::move(v); }
  void SetProfileExt(std::string v) { strProfileExt = std::move(v); }
  void SetProfileFormat(std::string v) { strFormat = std::move(v); }
  void SetVideoCodecDefault(std::string v) { strVideoCodecDefault = std::move(v); }
  void SetVideoCodecAll(std::string v) { strVideoCodecAll = std::move(v); }
  void SetVideoCodecEnable(bool v) { bVideoCodecEnable = v; }
  void SetVideoBirateDefault(std::string v) { strVideoBirateDefault = std::move(v); }
  void SetVideoBirateAll(std::string v) { strVideoBirateAll = std::move(v); }
  void SetVideoBirateEnable(bool v) { bVideoBirateEnable = v; }
  void SetVideoFrameRateDefault(std::string v) { strVideoFrameRateDefault = std::move(v); }
  void SetVideoFrameRateAll(std::string v) { strVideoFrameRateAll = std::move(v); }
  void SetVideoFrameRateEnable(bool v) { bVideoFrameRateEnable = v; }
  void SetVideoSizeDefault(std::string v) { strVideoSizeDefault = std::move(v); }
  void SetVideoSizeAll(std::string v) { strVideoSizeAll = std::move(v); }
  void SetVideoSizeEnable(bool v) { bVideoSizeEnable = v; }
  void SetVideoEnable(bool v) { bVideoEnable = v; }
  void SetAudioCodecDefault(std::string v) { strAudioCodecDefault = std::move(v); }
  void SetAudioCodecAll(std::string v) { strAudioCodecAll = std::move(v); }
  void SetAudioCodecEnable(bool v) { bAudioCodecEnable = v; }
  void SetAudioBitrateDefault(std::string v) { strAudioBitrateDefault = std::move(v); }
  void SetAudioBitrateAll(std::string v) { strAudioBitrateAll = std::move(v); }
  void SetAudioBitrateEnable(bool v) { bAudioBitrateEnable = v; }
  void SetAudioSampleRateDefault(std::string v) { strAudioSampleRateDefault = std::move(v); }
  void SetAudioSampleRateAll(std::string v) { strAudioSampleRateAll = std::move(v); }
  void SetAudioSampleRateEnable(bool v) { bAudioSampleRateEnable = v; }
  void SetAudioChannelDefault(std::string v) { strAudioChannelDefault = std::move(v); }
  void SetAudioChannelAll(std::string v) { strAudioChannelAll = std::move(v); }
  void SetAudioChannelEnable(bool v) { bAudioChannelEnable = v; }
  void SetAudioEnable(bool v) { bAudioEnable = v; }
  void SetExtOptions(std::string v) { strExtOptions = std::move(v); }

 private:
  // Where one Default|All|Enable group of the line goes.
  struct TGroup {
    int index;  // position in the line
    std::string TVideoProfile::*strDefault;
    std::string TVideoProfile::*strAll;
    bool TVideoProfile::*bEnable;
  };
  static const TGroup kVideoGroups[4];
  static const TGroup kAudioGroups[4];

  void ReadGroups(const platform::StringList& fields, const TGroup (&groups)[4]);
  void ReadFields(const platform::StringList& fields);
  void AppendGroups(std::string& line, const TGroup (&groups)[4]) const;

  std::string strProfileName;
  std::string strChineseProfileName;
  std::string strProfileExt;
  std::string strFormat;
  std::string strVideoCodecDefault, strVideoCodecAll;
  bool bVideoCodecEnable = false;
  std::string strVideoBirateDefault, strVideoBirateAll;
  bool bVideoBirateEnable = false;
  std::string strVideoFrameRateDefault, strVideoFrameRateAll;
  bool bVideoFrameRateEnable = false;
  std::string strVideoSizeDefault, strVideoSizeAll;
  bool bVideoSizeEnable = false;
  bool bVideoEnable = false;
  std::string strAudioCodecDefault, strAudioCodecAll;
  bool bAudioCodecEnable = false;
  std::string strAudioBitrateDefault, strAudioBitrateAll;
  bool bAudioBitrateEnable = false;
  std::string strAudioSampleRateDefault, strAudioSampleRateAll;
  bool bAudioSampleRateEnable = false;
  std::string strAudioChannelDefault, strAudioChannelAll;
  bool bAudioChannelEnable = false;
  bool bAudioEnable = false;
  std::string strExtOptions;

  std::string strPassPhrase{settings::kDefaultProfilePassPhrase};
};

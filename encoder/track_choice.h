#pragma once

// Which sound and subtitle tracks a film keeps, from its candidates (its own
// streams, then the subtitle files beside it), the viewer's preferences and
// what the output's container holds. Pure: nothing is opened; the plan
// (track_plan.cpp) gathers the candidates and applies the choice.

#include <string>
#include <vector>

#include "encoder/option_records.h"
#include "encoder/track_preferences.h"

namespace encoder {

// A sound or subtitle stream the film could keep.
struct TTrackCandidate {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;  // AVMEDIA_TYPE_AUDIO or AVMEDIA_TYPE_SUBTITLE
  int32_t Input = 0;                        // 0: the film; n: its n-th side file
  int32_t Stream = 0;                       // the stream's index in that input
  AVCodecID CodecId = AV_CODEC_ID_NONE;
  std::string Language;    // ISO 639-2/T (platform::NormaliseLanguage); empty: none or unknown
  bool Default = false;    // the file marks it default
  bool Forced = false;     // marked forced (a side file: ".forced" in its name)
  bool Commentary = false; // a commentary or audio description (IsCommentary)
  bool Copyable = false;   // sound: fits the device as it is (pass_through.h)
  bool LegacyText = false; // a side file in a legacy encoding: only its decoder (sub_charenc) makes it UTF-8
  std::string FileName;    // a side file's name ("film.en.srt"); empty for the film's own streams
};

// Whether a sound stream is a commentary or an audio description: marked
// "comment" or "visual_impaired", or titled with "commentary" (any case).
bool IsCommentary(bool AComment, bool AVisualImpaired, const std::string& ATitle);

// What the output holds.
struct TTrackTarget {
  std::string Container;  // the muxer's name (TDeviceLimits::Container): "mp4", "matroska", "avi", ...
  bool DiscTarget = false;  // a VCD, SVCD or DVD target (TOutputOptions::TargetType)
  AVCodecID AudioCodec = AV_CODEC_ID_NONE;  // what converted sound becomes, for texts
  bool NoSound = false;      // the output leaves sound out (TOutputOptions::DisableAudio)
  bool NoSubtitles = false;  // and subtitle tracks (DisableSubtitle); burning still draws them
};

// Kinds of subtitle codecs.
bool IsTextSubtitle(AVCodecID ACodec);    // SubRip, ASS/SSA, WebVTT, mov_text
bool IsBitmapSubtitle(AVCodecID ACodec);  // PGS, DVD, DVB, XSUB

// Whether the container holds more than one sound track (MP4, MOV, MKV,
// WebM, MPEG-TS) and text subtitle tracks (MP4 family, MKV, WebM).
bool HoldsSeveralSoundTracks(const std::string& AContainer);
bool HoldsTextSubtitles(const std::string& AContainer);

// The subtitle codec a text subtitle of codec ASource gets in AContainer:
// "mov_text" in the MP4 family, "webvtt" in WebM, in Matroska "copy" for
// SubRip, ASS and SSA and "srt" for the rest; empty where the container
// holds none. ALegacyText: the source's text is UTF-8 only once decoded, so
// it is converted ("srt", "ass") where it would be copied.
std::string SoftSubtitleCodec(const std::string& AContainer, AVCodecID ASource, bool ALegacyText = false);

struct TKeptTrack {
  // Kind, Input, Stream, the codec ("copy", empty for the output's own
  // sound codec, a subtitle codec), language and marks; for a burned
  // subtitle the TOutputOptions::BurnIn record.
  TTrackMap Map;
  TTrackCandidate Source;
  bool Burned = false;  // drawn into the picture
};

struct TTrackChoice {
  // Sound first (the chosen track first), then subtitles; the burned
  // subtitle, when there is one, among them.
  std::vector<TKeptTrack> Kept;
  // Tracks left out for a reason the viewer should know, in words.
  std::vector<std::string> Notes;

  // The output's sound and subtitle tracks (TOutputOptions::Tracks).
  std::vector<TTrackMap> Tracks() const;
  // The subtitle drawn into the picture (TOutputOptions::BurnIn); Kind
  // AVMEDIA_TYPE_UNKNOWN when none is.
  TTrackMap BurnIn() const;
  // Whether every kept sound track is copied (and there is one).
  bool SoundAllCopied() const;
};

// The choice for one film:
// - sound: the track in the language listed first (commentaries only when
//   no other track matches), else the one marked default, else the first;
//   with AllAudio and a container that holds several, also every other
//   track in a listed language, in list order. The chosen one is Default;
//   each one copied when Copyable.
// - subtitles (TSubtitleMode): None; Foreign: the forced tracks in the
//   sound's language (or where either has none), and one in
//   the first listed language when the sound is in another (a sound track
//   without language is not foreign), that one first and Default; All:
//   every track in a listed language (every track when none is listed),
//   the first Default when the sound is foreign.
// - where they go: text subtitles become soft tracks in the container's
//   text codec; with Burn, or a container without text subtitles (and the
//   disc targets), one subtitle is burned (the forced one, else the first)
//   and none is kept soft. A bitmap subtitle is only burned, else left out
//   with a note, as is any other kind of subtitle.
TTrackChoice ChooseTracks(const std::vector<TTrackCandidate>& ACandidates, const TTrackPreferences& APreferences,
                          const TTrackTarget& ATarget);

// The kept tracks in words: "sound German (default, AC-3 → AAC); subtitles
// English soft (film.en.srt), German forced burned" (track_choice_text.cpp).
std::string TrackChoiceText(const TTrackChoice& AChoice, const TTrackTarget& ATarget);

// A track for people: its language's English name ("German"), or "track
// #N" without one.
std::string TrackName(const TTrackCandidate& ATrack);

// A codec's short name for people: "AC-3", "AAC", "PGS", "SubRip".
std::string ShortCodecName(AVCodecID ACodec);

}  // namespace encoder

/*
 * Chooses which sound and subtitle candidates a film's output keeps. The helpers pass around
 * pointers into the caller's candidate vector, so tracks are matched by address. ChooseTracks
 * picks the sound first, and the first chosen sound track decides whether the subtitles count as
 * foreign and which forced ones fit. Then either one subtitle is marked to burn, or the text
 * subtitles become soft tracks in the container's codec. The kept tracks are copied into the
 * result, which Tracks, BurnIn and SoundAllCopied read without touching the candidates.
 */
#include "encoder/track_choice.h"

#include <algorithm>
#include <cctype>

namespace encoder {

namespace {

using TCandidates = std::vector<const TTrackCandidate*>;

// An exact, case-sensitive match against muxer names.
bool IsOneOf(const std::string& AText, std::initializer_list<const char*> AList) {
  return std::any_of(AList.begin(), AList.end(), [&AText](const char* AItem) { return AText == AItem; });
}

bool IsMp4Family(const std::string& AContainer) { return IsOneOf(AContainer, {"mp4", "mov", "ipod", "psp", "3gp", "3g2"}); }

// The pointers are valid only while ACandidates lives unchanged.
TCandidates OfKind(const std::vector<TTrackCandidate>& ACandidates, AVMediaType AKind) {
  TCandidates found;
  for (const TTrackCandidate& candidate : ACandidates) {
    if (candidate.Kind == AKind) found.push_back(&candidate);
  }
  return found;
}

// Matches by address, so two equal candidates at different positions count as different tracks.
bool Contains(const TCandidates& AList, const TTrackCandidate* ATrack) {
  return std::find(AList.begin(), AList.end(), ATrack) != AList.end();
}

// The first track in the first listed language that has one; commentaries
// only when AWithCommentary.
const TTrackCandidate* FirstInListedLanguage(const TCandidates& ATracks, const std::vector<std::string>& ALanguages,
                                             bool AWithCommentary) {
  // Language order is the outer loop, so the earliest listed language wins over file order. With
  // languages {"ger", "eng"} and tracks eng then ger, the ger track is returned.
  for (const std::string& language : ALanguages) {
    for (const TTrackCandidate* track : ATracks) {
      if (track->Language == language && track->Commentary == AWithCommentary) return track;
    }
  }
  return nullptr;
}

// Commentaries are tried only after no ordinary track matches any listed language. An empty
// language list goes straight to the default-marked track, else the first.
const TTrackCandidate* ChooseSound(const TCandidates& ASound, const std::vector<std::string>& ALanguages) {
  if (ASound.empty()) return nullptr;
  if (const TTrackCandidate* track = FirstInListedLanguage(ASound, ALanguages, false)) return track;
  if (const TTrackCandidate* track = FirstInListedLanguage(ASound, ALanguages, true)) return track;
  const auto marked = std::find_if(ASound.begin(), ASound.end(), [](const TTrackCandidate* T) { return T->Default; });
  return marked != ASound.end() ? *marked : ASound.front();
}

// Every track in a listed language, in list order (each language's in file order).
TCandidates InListedLanguages(const TCandidates& ATracks, const std::vector<std::string>& ALanguages) {
  // A language listed twice adds its tracks twice; ChooseSoundTracks drops the repeats with
  // Contains.
  TCandidates found;
  for (const std::string& language : ALanguages) {
    for (const TTrackCandidate* track : ATracks) {
      if (track->Language == language) found.push_back(track);
    }
  }
  return found;
}

TCandidates ChooseSoundTracks(const TCandidates& ASound, const TTrackPreferences& APreferences,
                              const TTrackTarget& ATarget) {
  const TTrackCandidate* chosen = ChooseSound(ASound, APreferences.Languages);
  if (!chosen) return {};
  TCandidates kept{chosen};
  // The chosen track stays first even when it is in no listed language. Extra tracks come only
  // with AllAudio, a multi-track container and no disc target.
  if (APreferences.AllAudio && HoldsSeveralSoundTracks(ATarget.Container) && !ATarget.DiscTarget) {
    for (const TTrackCandidate* track : InListedLanguages(ASound, APreferences.Languages)) {
      if (!Contains(kept, track)) kept.push_back(track);
    }
  }
  return kept;
}

// Whether a forced subtitle goes with the sound: forced subtitles carry
// what the sound track does not translate itself (signs, a line in another
// tongue), so only those in the sound's language serve; a track or a sound
// without a language may.
bool SpeaksWith(const TTrackCandidate& ASubtitle, const TTrackCandidate* ASound) {
  // With no sound chosen, every forced subtitle fits.
  return !ASound || ASound->Language.empty() || ASubtitle.Language.empty() || ASubtitle.Language == ASound->Language;
}

// The subtitles the mode keeps, in the order they go into the output, and
// whether the first one is Default.
TCandidates ChooseSubtitles(const TCandidates& ASubtitles, const TTrackPreferences& APreferences,
                            const TTrackCandidate* ASound, bool& AFirstDefault) {
  const std::vector<std::string>& languages = APreferences.Languages;
  // For example, sound in "jpn" with languages {"eng", ...} is foreign. Sound without a language,
  // or an empty language list, never is.
  const bool foreign = ASound && !ASound->Language.empty() && !languages.empty() &&
                       ASound->Language != languages.front();
  // Set from the sound alone, whatever the mode.
  AFirstDefault = foreign;
  TCandidates kept;
  switch (APreferences.Subtitles) {
    case TSubtitleMode::None:
      break;
    case TSubtitleMode::Foreign:
      if (foreign) {
        // The first subtitle in the first listed language, forced or not, goes first.
        const auto own = std::find_if(ASubtitles.begin(), ASubtitles.end(),
                                      [&languages](const TTrackCandidate* T) { return T->Language == languages.front(); });
        if (own != ASubtitles.end()) kept.push_back(*own);
      }
      for (const TTrackCandidate* track : ASubtitles) {
        // Forced tracks follow in file order, skipping the one already kept.
        if (track->Forced && SpeaksWith(*track, ASound) && !Contains(kept, track)) kept.push_back(track);
      }
      break;
    case TSubtitleMode::All:
      // With no listed language, every subtitle is kept.
      kept = languages.empty() ? ASubtitles : InListedLanguages(ASubtitles, languages);
      break;
  }
  return kept;
}

// Codec and Default are left at their defaults for the callers to set.
TTrackMap MapOf(const TTrackCandidate& ATrack) {
  TTrackMap map;
  map.Kind = ATrack.Kind;
  map.Input = ATrack.Input;
  map.Stream = ATrack.Stream;
  map.Language = ATrack.Language;
  map.Forced = ATrack.Forced;
  return map;
}

// A side file is named by its file name; a film's own stream by its language name and codec.
std::string LeftOutNote(const TTrackCandidate& ATrack, const std::string& AReason) {
  std::string what = ATrack.FileName.empty()
                         ? "subtitles " + TrackName(ATrack) + " (" + ShortCodecName(ATrack.CodecId) + ")"
                         : ATrack.FileName;
  return what + " left out: " + AReason;
}

void KeepSound(const TCandidates& ASound, TTrackChoice& AChoice) {
  for (const TTrackCandidate* track : ASound) {
    TKeptTrack kept{MapOf(*track), *track, false};
    // An empty codec means the output's own sound codec.
    kept.Map.Codec = track->Copyable ? "copy" : "";
    // Only the front track, the chosen one, is Default.
    kept.Map.Default = track == ASound.front();
    AChoice.Kept.push_back(std::move(kept));
  }
}

// The subtitle burned when one must be: the forced one, else the first; only
// text and bitmap subtitles can be drawn.
const TTrackCandidate* BurnedOf(const TCandidates& ASubtitles) {
  const auto forced = std::find_if(ASubtitles.begin(), ASubtitles.end(), [](const TTrackCandidate* T) { return T->Forced; });
  // If the forced track, or else the first, is not drawable, nothing is burned; no other subtitle
  // is tried.
  const TTrackCandidate* track = forced != ASubtitles.end() ? *forced : (ASubtitles.empty() ? nullptr : ASubtitles.front());
  return track && (IsTextSubtitle(track->CodecId) || IsBitmapSubtitle(track->CodecId)) ? track : nullptr;
}

void KeepSubtitles(const TCandidates& ASubtitles, bool AFirstDefault, const TTrackPreferences& APreferences,
                   const TTrackTarget& ATarget, TTrackChoice& AChoice) {
  // When burning applies, every other subtitle is dropped without a note.
  const bool burn = APreferences.Burn || ATarget.DiscTarget || !HoldsTextSubtitles(ATarget.Container);
  if (burn) {
    if (const TTrackCandidate* track = BurnedOf(ASubtitles)) {
      AChoice.Kept.push_back({MapOf(*track), *track, true});
    }
    return;
  }
  bool first = true;
  for (const TTrackCandidate* track : ASubtitles) {
    // The notes come before the NoSubtitles check, so they are written even when subtitle tracks
    // are disabled.
    if (IsBitmapSubtitle(track->CodecId)) {
      AChoice.Notes.push_back(LeftOutNote(*track, "pictures cannot become text subtitles"));
      continue;
    }
    if (!IsTextSubtitle(track->CodecId)) {
      AChoice.Notes.push_back(LeftOutNote(*track, "this kind of subtitles cannot be kept"));
      continue;
    }
    if (ATarget.NoSubtitles) continue;
    TKeptTrack kept{MapOf(*track), *track, false};
    kept.Map.Codec = SoftSubtitleCodec(ATarget.Container, track->CodecId, track->LegacyText);
    // first flips only on a kept track, so a skipped bitmap track does not take the Default mark.
    kept.Map.Default = first && AFirstDefault;
    first = false;
    AChoice.Kept.push_back(std::move(kept));
  }
}

}  // namespace

bool IsCommentary(bool AComment, bool AVisualImpaired, const std::string& ATitle) {
  std::string title = ATitle;
  // Lower-cases byte by byte, so only ASCII letters change case.
  for (char& letter : title) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return AComment || AVisualImpaired || title.find("commentary") != std::string::npos;
}

bool IsTextSubtitle(AVCodecID ACodec) {
  return ACodec == AV_CODEC_ID_SUBRIP || ACodec == AV_CODEC_ID_SRT || ACodec == AV_CODEC_ID_ASS ||
         ACodec == AV_CODEC_ID_SSA || ACodec == AV_CODEC_ID_WEBVTT || ACodec == AV_CODEC_ID_MOV_TEXT;
}

bool IsBitmapSubtitle(AVCodecID ACodec) {
  return ACodec == AV_CODEC_ID_HDMV_PGS_SUBTITLE || ACodec == AV_CODEC_ID_DVD_SUBTITLE ||
         ACodec == AV_CODEC_ID_DVB_SUBTITLE || ACodec == AV_CODEC_ID_XSUB;
}

bool HoldsSeveralSoundTracks(const std::string& AContainer) {
  return IsOneOf(AContainer, {"mp4", "mov", "ipod", "psp", "matroska", "webm", "mpegts"});
}

bool HoldsTextSubtitles(const std::string& AContainer) {
  return IsMp4Family(AContainer) || AContainer == "matroska" || AContainer == "webm";
}

// For example, in Matroska a legacy SubRip becomes "srt", an ASS that is not legacy is "copy", and
// a WebVTT becomes "srt"; "avi" gives an empty string.
std::string SoftSubtitleCodec(const std::string& AContainer, AVCodecID ASource, bool ALegacyText) {
  if (IsMp4Family(AContainer)) return "mov_text";
  if (AContainer == "webm") return "webvtt";
  if (AContainer == "matroska") {
    // Matroska holds UTF-8 text: a legacy text is copied as its bytes.
    const bool ass = ASource == AV_CODEC_ID_ASS || ASource == AV_CODEC_ID_SSA;
    const bool keeps = ass || ASource == AV_CODEC_ID_SUBRIP || ASource == AV_CODEC_ID_SRT;
    if (keeps && ALegacyText) return ass ? "ass" : "srt";
    return keeps ? "copy" : "srt";
  }
  return {};
}

// Burned tracks are left out; BurnIn returns them instead.
std::vector<TTrackMap> TTrackChoice::Tracks() const {
  std::vector<TTrackMap> tracks;
  for (const TKeptTrack& track : Kept) {
    if (!track.Burned) tracks.push_back(track.Map);
  }
  return tracks;
}

TTrackMap TTrackChoice::BurnIn() const {
  for (const TKeptTrack& track : Kept) {
    if (track.Burned) return track.Map;
  }
  // A default-constructed map means nothing is burned.
  return {};
}

bool TTrackChoice::SoundAllCopied() const {
  bool any = false;
  for (const TKeptTrack& track : Kept) {
    if (track.Map.Kind != AVMEDIA_TYPE_AUDIO) continue;
    if (track.Map.Codec != "copy") return false;
    any = true;
  }
  // False when no sound track is kept.
  return any;
}

TTrackChoice ChooseTracks(const std::vector<TTrackCandidate>& ACandidates, const TTrackPreferences& APreferences,
                          const TTrackTarget& ATarget) {
  TTrackChoice choice;
  // Sound is chosen even with NoSound, so the subtitle choices still follow its language.
  const TCandidates sound = ChooseSoundTracks(OfKind(ACandidates, AVMEDIA_TYPE_AUDIO), APreferences, ATarget);
  if (!ATarget.NoSound) KeepSound(sound, choice);
  bool firstDefault = false;
  const TCandidates subtitles = ChooseSubtitles(OfKind(ACandidates, AVMEDIA_TYPE_SUBTITLE), APreferences,
                                                sound.empty() ? nullptr : sound.front(), firstDefault);
  KeepSubtitles(subtitles, firstDefault, APreferences, ATarget, choice);
  return choice;
}

}  // namespace encoder

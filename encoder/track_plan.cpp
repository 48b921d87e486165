#include "encoder/track_plan.h"

#include <map>
#include <vector>

#include "encoder/device_limits.h"
#include "encoder/track_choice.h"
#include "media/subtitles/side_file_check.h"
#include "platform/language_codes.h"

namespace encoder {

namespace {

std::string FileNameOf(const std::string& APath) {
  const size_t slash = APath.rfind('/');
  return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

AVCodecID SideFileCodec(media::TSubtitleFormat AFormat) {
  switch (AFormat) {
    case media::TSubtitleFormat::Srt: return AV_CODEC_ID_SUBRIP;
    case media::TSubtitleFormat::Vtt: return AV_CODEC_ID_WEBVTT;
    default: return AV_CODEC_ID_ASS;  // the ASS demuxer reads SSA too
  }
}

TTrackCandidate CandidateOf(AVMediaType AKind, const TStreamInfoCommon& ACommon, const TTrackInfo& ATrack) {
  TTrackCandidate candidate;
  candidate.Kind = AKind;
  candidate.Stream = ATrack.Index;
  candidate.CodecId = ACommon.CodecId;
  candidate.Language = platform::NormaliseLanguage(ACommon.Language);
  candidate.Default = ATrack.Default;
  candidate.Forced = ATrack.Forced;
  candidate.Commentary = AKind == AVMEDIA_TYPE_AUDIO && IsCommentary(ATrack.Comment, ATrack.VisualImpaired, ATrack.Title);
  return candidate;
}

// What the film's own streams offer; the pass-through decision of each sound stream by its index.
struct TFilmTracks {
  std::vector<TTrackCandidate> Candidates;
  std::map<int32_t, TStreamWay> SoundWays;
  bool HasSound = false;
};

TFilmTracks FilmTracks(TCustomDecoder& AProbe, const TCopyRules* ACopy, bool ASoundDisabled) {
  TFilmTracks film;
  for (int index = 0; index < AProbe.StreamCount(); ++index) {
    if (AProbe.IsAudioStream(index)) {
      const TAudioStreamInfo info = AProbe.GetAudioStreamInfo(index);
      TTrackCandidate candidate = CandidateOf(AVMEDIA_TYPE_AUDIO, info, info);
      if (ACopy && !ASoundDisabled) {
        const TStreamWay way = DecideAudio(info, *ACopy);
        candidate.Copyable = way.Copied;
        film.SoundWays[candidate.Stream] = way;
      }
      film.HasSound = true;
      film.Candidates.push_back(std::move(candidate));
    } else if (AProbe.IsSubtitleStream(index)) {
      const TSubtitleStreamInfo info = AProbe.GetSubtitleStreamInfo(index);
      film.Candidates.push_back(CandidateOf(AVMEDIA_TYPE_SUBTITLE, info, info));
    }
  }
  return film;
}

// The side files of APath that can be used, as candidates numbered from 1
// with their input records in ASideInputs; the others as notes. A file
// whose name tells no language ("film.srt") is taken to be in AOwnLanguage,
// the viewer's first: it was put beside the film for them, and a legacy
// encoding is read as that language's.
void AddSideFiles(const std::string& APath, const std::string& AOwnLanguage,
                  std::vector<TTrackCandidate>& ACandidates, std::vector<TInputOptions>& ASideInputs,
                  std::vector<std::string>& ANotes) {
  for (const media::TSideFile& side : media::FindSideFiles(APath)) {
    const std::string name = FileNameOf(side.Path);
    const std::string language = side.Language.empty() ? AOwnLanguage : platform::NormaliseLanguage(side.Language);
    if (!side.Refusal.empty()) {
      ANotes.push_back(name + " left out: " + side.Refusal);
      continue;
    }
    const media::TSideFileCheck check = media::CheckSideFile(side, language);
    if (!check.Usable()) {
      ANotes.push_back(name + " left out: " + check.Reason);
      continue;
    }
    // UTF-16 text (WebVTT among it) is read from a UTF-8 copy the task makes.
    TInputOptions input;
    InitInputOptions(input);
    input.FileName = side.Path;
    input.ForceFormat = media::SubtitleDemuxerName(side.Format);
    if (!check.Encoding.CharEnc.empty()) input.ExtOptions = "sub_charenc=" + check.Encoding.CharEnc;
    ASideInputs.push_back(std::move(input));
    TTrackCandidate candidate;
    candidate.Kind = AVMEDIA_TYPE_SUBTITLE;
    candidate.Input = static_cast<int32_t>(ASideInputs.size());
    candidate.CodecId = SideFileCodec(side.Format);
    candidate.Language = language;
    candidate.Forced = side.Forced;
    candidate.LegacyText = !check.Encoding.CharEnc.empty();
    candidate.FileName = name;
    ACandidates.push_back(std::move(candidate));
  }
}

// Only the side files a kept track reads become the task's inputs, numbered
// from 1 in the order they are first used.
void KeepUsedSideInputs(std::vector<TInputOptions>& ASideInputs, TTrackChoice& AChoice,
                        std::vector<TInputOptions>& AExtra) {
  std::map<int32_t, int32_t> renumbered;
  for (TKeptTrack& track : AChoice.Kept) {
    if (track.Map.Input <= 0) continue;
    auto [entry, added] = renumbered.try_emplace(track.Map.Input, static_cast<int32_t>(AExtra.size()) + 1);
    if (added) AExtra.push_back(std::move(ASideInputs[static_cast<size_t>(track.Map.Input) - 1]));
    track.Map.Input = track.Source.Input = entry->second;
  }
}

}  // namespace

void PlanTracks(TCustomDecoder& AProbe, const std::string& APath, const TTrackPreferences& APreferences,
                const TCopyRules* ACopy, TFileTaskRecords& ARecords) {
  TOutputOptions& output = ARecords.Output;
  TFilmTracks film = FilmTracks(AProbe, ACopy, output.DisableAudio);
  ARecords.HasAudio = film.HasSound;
  std::vector<TInputOptions> sideInputs;
  if (APreferences.Subtitles != TSubtitleMode::None) {
    const std::string own = APreferences.Languages.empty() ? std::string() : APreferences.Languages.front();
    AddSideFiles(APath, own, film.Candidates, sideInputs, ARecords.TrackNotes);
  }
  const TDeviceLimits limits = ACopy ? ACopy->Limits : DeviceLimitsOf(output, {});
  TTrackTarget target;
  target.Container = limits.Container;
  target.DiscTarget = limits.FixedFrame;
  target.AudioCodec = limits.AudioCodec;
  target.NoSound = output.DisableAudio;
  target.NoSubtitles = output.DisableSubtitle;
  TTrackChoice choice = ChooseTracks(film.Candidates, APreferences, target);
  KeepUsedSideInputs(sideInputs, choice, ARecords.Extra);
  output.Tracks = choice.Tracks();
  output.BurnIn = choice.BurnIn();
  ARecords.Tracks = TrackChoiceText(choice, target);
  ARecords.TrackNotes.insert(ARecords.TrackNotes.end(), choice.Notes.begin(), choice.Notes.end());
  // The chosen sound track is the one the pass-through texts describe.
  for (const TKeptTrack& track : choice.Kept) {
    if (track.Map.Kind != AVMEDIA_TYPE_AUDIO) continue;
    if (const auto way = film.SoundWays.find(track.Map.Stream); way != film.SoundWays.end()) ARecords.Audio = way->second;
    break;
  }
  if (choice.SoundAllCopied()) CopyAudioStream(output);
}

}  // namespace encoder

// The kept tracks in words, in the style of the pass-through texts ("video
// copied, audio converted"): "sound German (default, AC-3 → AAC), English
// (AC-3, copied); subtitles English soft (film.en.srt), German forced burned".

#include <cctype>

#include "encoder/track_choice.h"
#include "platform/language_codes.h"

namespace encoder {

namespace {

// Turns the chosen tracks into one line of text. TrackChoiceText walks the kept tracks in their
// order, sending sound tracks to SoundText and every other track to SubtitleText. Both name a
// track by its language through TrackName, and SoundText names codecs through ShortCodecName. The
// sound list comes first, then the subtitle list, joined by "; ".
std::string SoundText(const TKeptTrack& ATrack, const TTrackTarget& ATarget) {
  std::string text = TrackName(ATrack.Source);
  if (ATrack.Source.Commentary) text += " commentary";
  std::string details = ATrack.Map.Default ? "default, " : "";
  details += ShortCodecName(ATrack.Source.CodecId);
  // A mapped codec of "copy" marks the stream as passed through. Otherwise a known target codec is
  // shown after an arrow, so a default AC-3 track going to AAC reads "(default, AC-3 → AAC)".
  if (ATrack.Map.Codec == "copy") {
    details += ", copied";
  } else if (ATarget.AudioCodec != AV_CODEC_ID_NONE) {
    details += " → " + ShortCodecName(ATarget.AudioCodec);
  } else {
    details += ", converted";
  }
  return text + " (" + details + ")";
}

std::string SubtitleText(const TKeptTrack& ATrack) {
  // A side file that names no language is called by its file name alone.
  const bool byFile = !ATrack.Source.FileName.empty() && platform::LanguageName(ATrack.Source.Language).empty();
  std::string text = byFile ? ATrack.Source.FileName : TrackName(ATrack.Source);
  if (ATrack.Map.Default) text += " default";
  if (ATrack.Map.Forced) text += " forced";
  text += ATrack.Burned ? " burned" : " soft";
  // The file name is added in brackets only when the language already named the track, so it never
  // appears twice, as in "English soft (film.en.srt)".
  if (!ATrack.Source.FileName.empty() && !byFile) text += " (" + ATrack.Source.FileName + ")";
  return text;
}

}  // namespace

std::string TrackName(const TTrackCandidate& ATrack) {
  const std::string name = platform::LanguageName(ATrack.Language);
  // A language the table does not know falls back to the stream index, e.g. stream 3 gives "track
  // #3".
  return name.empty() ? "track #" + std::to_string(ATrack.Stream) : name;
}

std::string ShortCodecName(AVCodecID ACodec) {
  switch (ACodec) {
    case AV_CODEC_ID_AC3: return "AC-3";
    case AV_CODEC_ID_EAC3: return "E-AC-3";
    case AV_CODEC_ID_AAC: return "AAC";
    case AV_CODEC_ID_MP2: return "MP2";
    case AV_CODEC_ID_MP3: return "MP3";
    case AV_CODEC_ID_DTS: return "DTS";
    case AV_CODEC_ID_TRUEHD: return "TrueHD";
    case AV_CODEC_ID_FLAC: return "FLAC";
    case AV_CODEC_ID_OPUS: return "Opus";
    case AV_CODEC_ID_VORBIS: return "Vorbis";
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2: return "WMA";
    case AV_CODEC_ID_AMR_NB: return "AMR";
    case AV_CODEC_ID_SUBRIP:
    case AV_CODEC_ID_SRT: return "SubRip";
    case AV_CODEC_ID_ASS:
    case AV_CODEC_ID_SSA: return "ASS";
    case AV_CODEC_ID_WEBVTT: return "WebVTT";
    case AV_CODEC_ID_MOV_TEXT: return "MP4 text";
    case AV_CODEC_ID_HDMV_PGS_SUBTITLE: return "PGS";
    case AV_CODEC_ID_DVD_SUBTITLE: return "VobSub";
    case AV_CODEC_ID_DVB_SUBTITLE: return "DVB";
    case AV_CODEC_ID_XSUB: return "XSUB";
    default: break;
  }
  // The FFmpeg codec ids from PCM_S16LE up to, but not including, ADPCM_IMA_QT are PCM variants,
  // so one range test names them all.
  if (ACodec >= AV_CODEC_ID_PCM_S16LE && ACodec < AV_CODEC_ID_ADPCM_IMA_QT) return "PCM";
  // With no avcodec_get_name loaded the text is "unknown". Any name found is upper-cased, so
  // "alac" becomes "ALAC".
  const char* name = media::ff::avcodec.avcodec_get_name ? media::ff::avcodec.avcodec_get_name(ACodec) : nullptr;
  std::string text = name ? name : "unknown";
  for (char& letter : text) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return text;
}

std::string TrackChoiceText(const TTrackChoice& AChoice, const TTrackTarget& ATarget) {
  std::string sound, subtitles;
  for (const TKeptTrack& track : AChoice.Kept) {
    if (track.Map.Kind == AVMEDIA_TYPE_AUDIO) {
      // The first entry of each list gets its prefix and later ones a comma.
      sound += (sound.empty() ? "sound " : ", ") + SoundText(track, ATarget);
    } else {
      subtitles += (subtitles.empty() ? "subtitles " : ", ") + SubtitleText(track);
    }
  }
  // With nothing kept, the result is an empty string.
  if (sound.empty()) return subtitles;
  return subtitles.empty() ? sound : sound + "; " + subtitles;
}

}  // namespace encoder

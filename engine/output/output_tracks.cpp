// The sound and subtitle tracks an output lists: each one a stream of its
// own, made by the same routines as the single sound or subtitle stream,
// with the track's codec, language and source; a track that cannot be made
// is left out with a note. A subtitle track whose input fails to decode
// during the run is dropped from there on.

#include <cstdlib>
#include <utility>

#include "engine/custom_ffmpeg.h"
#include "media/ffmpeg/error_text.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avcodec;
using media::ff::avformat;

const char* KindWord(AVMediaType AKind) { return AKind == AVMEDIA_TYPE_AUDIO ? "sound" : "subtitles"; }

// "ger", or "#3" for the third track of the list when it has no language.
std::string TrackName(const TOutputTrack& ATrack, size_t APosition) {
  return ATrack.Language.empty() ? platform::Format("#%d", static_cast<int>(APosition + 1)) : ATrack.Language;
}

// H:MM:SS of a time in microseconds.
std::string ClockText(int64_t AMicroseconds) {
  const int64_t seconds = AMicroseconds > 0 ? AMicroseconds / AV_TIME_BASE : 0;
  return platform::Format("%d:%.2d:%.2d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                          static_cast<int>(seconds % 60));
}

// The text subtitles a container holds when the track names no codec: its
// own default, else the first text kind it takes.
AVCodecID TextSubtitleCodec(const AVFormatContext& AContext) {
  const AVCodecID guessed =
      avformat.av_guess_codec(AContext.oformat, nullptr, AContext.url, nullptr, AVMEDIA_TYPE_SUBTITLE);
  if (guessed != AV_CODEC_ID_NONE) return guessed;
  for (AVCodecID codec : {AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_WEBVTT, AV_CODEC_ID_ASS, AV_CODEC_ID_SUBRIP}) {
    if (avformat.avformat_query_codec(AContext.oformat, codec, FF_COMPLIANCE_NORMAL) == 1) return codec;
  }
  return AV_CODEC_ID_NONE;
}

bool IsBitmapSubtitle(AVCodecID ACodec) {
  const AVCodecDescriptor* descriptor = avcodec.avcodec_descriptor_get(ACodec);
  return descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
}

}  // namespace

void TCustomFFmpeg::CreateListedTracks(AVFormatContext* AContext, int AFileIndex) {
  const std::vector<TOutputTrack> tracks = std::exchange(Foutput_tracks, {});
  // Every sound track without a codec of its own takes the output's.
  const std::string audioCodec = Faudio_codec_name;
  const int32_t audioCopy = Faudio_stream_copy;
  const std::string audioLanguage = Faudio_language;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TOutputTrack& track = tracks[i];
    const std::string refusal = TrackRefusal(*AContext, track);
    if (!refusal.empty()) {
      AddTrackNote(platform::Format("%s %s left out: %s", KindWord(track.Kind), TrackName(track, i), refusal));
      continue;
    }
    CreateListedTrack(*AContext, AFileIndex, track, audioCodec, audioCopy);
  }
  Faudio_codec_name.clear();
  Faudio_stream_copy = 0;
  Faudio_language = audioLanguage;
  Fsubtitle_codec_name.clear();
  Fsubtitle_stream_copy = 0;
}

std::string TCustomFFmpeg::TrackRefusal(const AVFormatContext& AContext, const TOutputTrack& ATrack) const {
  if (ATrack.File < 0 || ATrack.File >= static_cast<int>(Finput_files.size())) return "its input is not open";
  const TAVInputFile& file = *Finput_files[static_cast<size_t>(ATrack.File)];
  if (ATrack.Stream < 0 || ATrack.Stream >= file.nb_streams) {
    return platform::Format("its input has no stream %d", ATrack.Stream);
  }
  const AVCodecParameters& par = *file.ctx->streams[ATrack.Stream]->codecpar;
  if (par.codec_type != ATrack.Kind || (ATrack.Kind != AVMEDIA_TYPE_AUDIO && ATrack.Kind != AVMEDIA_TYPE_SUBTITLE)) {
    return platform::Format("stream %d of its input is not %s", ATrack.Stream, KindWord(ATrack.Kind));
  }
  if (ATrack.Kind != AVMEDIA_TYPE_SUBTITLE) return {};
  const AVOutputFormat& format = *AContext.oformat;
  if (ATrack.Codec == "copy") {
    if (avformat.avformat_query_codec(&format, par.codec_id, FF_COMPLIANCE_NORMAL) == 0) {
      return platform::Format("%s cannot hold %s subtitles", format.name, avcodec.avcodec_get_name(par.codec_id));
    }
    return {};
  }
  AVCodecID target = AV_CODEC_ID_NONE;
  if (ATrack.Codec.empty()) {
    target = TextSubtitleCodec(AContext);
    if (target == AV_CODEC_ID_NONE || !avcodec.avcodec_find_encoder(target)) {
      return platform::Format("%s holds no subtitles", format.name);
    }
  } else if (const AVCodec* encoder = avcodec.avcodec_find_encoder_by_name(ATrack.Codec.c_str())) {
    target = encoder->id;
  }
  if (target != AV_CODEC_ID_NONE && IsBitmapSubtitle(par.codec_id) != IsBitmapSubtitle(target)) {
    return IsBitmapSubtitle(par.codec_id) ? "picture subtitles cannot become text" : "text cannot become pictures";
  }
  return {};
}

void TCustomFFmpeg::CreateListedTrack(AVFormatContext& AContext, int AFileIndex, const TOutputTrack& ATrack,
                                      const std::string& AAudioCodec, int32_t AAudioCopy) {
  const int source = Finput_files[static_cast<size_t>(ATrack.File)]->ist_index + ATrack.Stream;
  const TAVInputStream& ist = *Finput_streams[static_cast<size_t>(source)];
  const bool copy = ATrack.Codec == "copy";
  if (ATrack.Kind == AVMEDIA_TYPE_AUDIO) {
    Faudio_stream_copy = copy ? 1 : ATrack.Codec.empty() ? AAudioCopy : 0;
    Faudio_codec_name = copy ? std::string() : ATrack.Codec.empty() ? AAudioCodec : ATrack.Codec;
    Faudio_language = ATrack.Language;
    // Without a channel count of its own, a track keeps its source's layout.
    const AVChannelLayout& layout = ist.dec_ctx->ch_layout;
    const int64_t outputLayout = std::exchange(
        Fchannel_layout, layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<int64_t>(layout.u.mask) : 0);
    new_audio_stream(&AContext, AFileIndex);
    Fchannel_layout = outputLayout;
  } else {
    Fsubtitle_stream_copy = copy ? 1 : 0;
    Fsubtitle_codec_name = copy ? std::string() : ATrack.Codec;
    if (!copy && ATrack.Codec.empty()) Fsubtitle_codec_name = avcodec.avcodec_find_encoder(TextSubtitleCodec(AContext))->name;
    Fsubtitle_language = ATrack.Language;
    new_subtitle_stream(&AContext, AFileIndex);
  }
  TAVOutputStream& ost = *Foutput_streams_for_file[static_cast<size_t>(AFileIndex)].back();
  ost.track_source = source;
  ost.track_disposition = ATrack.Disposition & (AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED);
  ost.track_language_listed = true;
}

void TCustomFFmpeg::DropSubtitleTrack(TAVOutputStream& AOst, int64_t APts, int AError) {
  if (AOst.dropped) return;
  AOst.dropped = true;
  const AVDictionaryEntry* language = media::ff::avutil.av_dict_get(AOst.st->metadata, "language", nullptr, 0);
  const std::string name = language && language->value[0] ? std::string(language->value)
                                                           : platform::Format("#%d", AOst.index);
  AddSubtitleNote(name, "dropped", APts, media::ErrorMessage(AError));
}

void TCustomFFmpeg::AddSubtitleNote(const std::string& AName, const char* AWhat, int64_t ATime,
                                    const std::string& AReason) {
  AddTrackNote(platform::Format("subtitles %s %s at %s: %s", AName, AWhat, ClockText(ATime), AReason));
  Log(media::llWarning, FTrackNotes.back());
}

}  // namespace engine

// TCustomFFmpeg::PrepareBurnIn: the subtitle stream chosen for drawing into
// the pictures, found among the task's inputs and checked. Text subtitles
// become the filters after the stream's filter text (video/burn_in_text.h):
// the library's "subtitles" filter (libass), which reads the stream from its
// file itself; the pictures reach it in the time of that file. Bitmap
// subtitles (DVD, PGS, DVB) are decoded as the loop reads their packets
// (BurnDecodedSubtitle) into a queue on the pictures' clock
// (video/bitmap_subtitles.h), which a stage of the filter graph draws from
// (video/bitmap_burn_filter.h).

#include <cmath>
#include <memory>
#include <string>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/video/burn_in_text.h"
#include "media/ffmpeg/error_text.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avcodec;
using media::ff::avfilter;
using media::ff::avutil;

// The position of AStream among the subtitle streams of AContext.
int32_t SubtitleIndexOf(const AVFormatContext& AContext, int32_t AStream) {
  int32_t index = 0;
  for (int32_t i = 0; i < AStream; ++i) {
    if (AContext.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) ++index;
  }
  return index;
}

std::string CodecName(AVCodecID ACodec) {
  const AVCodecDescriptor* descriptor = avcodec.avcodec_descriptor_get(ACodec);
  return descriptor ? descriptor->name : "unknown";
}

bool IsBitmapCodec(AVCodecID ACodec) {
  const AVCodecDescriptor* descriptor = avcodec.avcodec_descriptor_get(ACodec);
  return descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
}

// The size a DVD subtitle packet tells for the subtitle it starts (16 bits,
// or 32 after a zero), -1 when it is too short to tell.
int64_t DvdSubtitleSize(const AVPacket& APacket) {
  const auto bigEndian = [&APacket](int AFrom, int ABytes) {
    int64_t value = 0;
    for (int i = AFrom; i < AFrom + ABytes; ++i) value = value << 8 | APacket.data[i];
    return value;
  };
  if (!APacket.data || APacket.size < 2) return -1;
  const int64_t size = bigEndian(0, 2);
  if (size != 0) return size;
  return APacket.size < 6 ? -1 : bigEndian(2, 4);
}

}  // namespace

void TCustomFFmpeg::PrepareBurnIn(TAVOutputStream& AOst, const TAVInputStream& AVideo) {
  AOst.burn_text.clear();
  AOst.burn_bitmaps.reset();
  const int32_t input = Fburn_subtitle_input;
  const int32_t stream = Fburn_subtitle_stream;
  if (input < 0) return;
  if (static_cast<size_t>(input) >= Finput_files.size()) {
    throw FFmpegException(platform::Format("Cannot burn subtitles in: the task has no input %d", input));
  }
  const TAVInputFile& file = *Finput_files[static_cast<size_t>(input)];
  const AVFormatContext& context = *file.ctx;
  const std::string name = context.url ? context.url : "";
  if (stream < 0 || stream >= file.nb_streams) {
    throw FFmpegException(platform::Format("Cannot burn subtitles in from %s: it has no stream %d", name, stream));
  }
  const AVCodecParameters& parameters = *context.streams[stream]->codecpar;
  if (parameters.codec_type != AVMEDIA_TYPE_SUBTITLE) {
    throw FFmpegException(
        platform::Format("Cannot burn subtitles in from %s: stream %d is not a subtitle stream", name, stream));
  }
  if (IsBitmapCodec(parameters.codec_id)) {
    PrepareBitmapBurnIn(AOst, AVideo, file.ist_index + stream);
    return;
  }
  const AVCodecDescriptor* descriptor = avcodec.avcodec_descriptor_get(parameters.codec_id);
  if (!descriptor || !(descriptor->props & AV_CODEC_PROP_TEXT_SUB)) {
    throw FFmpegException(platform::Format(
        "Cannot burn subtitles in from %s: stream %d holds %s, which can be drawn neither as text nor as pictures",
        name, stream, CodecName(parameters.codec_id)));
  }
  if (!avfilter.avfilter_get_by_name("subtitles")) {
    throw FFmpegException(
        "Cannot burn subtitles in: the media library libavfilter has no \"subtitles\" filter (it was built without "
        "libass)");
  }

  TBurnInSource source;
  source.FileName = name;
  source.SubtitleIndex = SubtitleIndexOf(context, stream);
  const TAVInputStream& subtitles = *Finput_streams[static_cast<size_t>(file.ist_index + stream)];
  if (subtitles.dec_ctx && subtitles.dec_ctx->sub_charenc) source.CharEnc = subtitles.dec_ctx->sub_charenc;
  // The pictures' times start where the film's own do (its start time and
  // any seek taken off); a stream of the film keeps the film's stamps, a
  // file beside it counts from the film's start.
  const size_t video = static_cast<size_t>(AVideo.file_index);
  source.Shift = -Finput_files_ts_offset[video];
  const int64_t filmStart = Finput_files[video]->ctx->start_time;
  if (input != AVideo.file_index && filmStart != AV_NOPTS_VALUE) source.Shift -= filmStart;
  // A display aspect of its own: the text is laid out for the displayed
  // shape, not squeezed with the stored pixels.
  const AVCodecContext& codec = *AOst.EncoderContext();
  if (AOst.frame_aspect_ratio > 0 && codec.height > 0) {
    source.OriginalHeight = codec.height;
    source.OriginalWidth = static_cast<int32_t>(std::lround(codec.height * AOst.frame_aspect_ratio));
  }
  AOst.burn_text = BurnInFilterText(source);
  Log(media::llVerbose, "Subtitles of %s (stream %d, %s) are drawn into the picture", name, stream,
      CodecName(parameters.codec_id));
}

void TCustomFFmpeg::PrepareBitmapBurnIn(TAVOutputStream& AOst, const TAVInputStream& AVideo, int32_t AIstIndex) {
  TAVInputStream& subtitles = *Finput_streams[static_cast<size_t>(AIstIndex)];
  const AVCodecID codec = subtitles.st->codecpar->codec_id;
  const std::string name = Finput_files[static_cast<size_t>(subtitles.file_index)]->ctx->url;
  const size_t index = static_cast<size_t>(AIstIndex);
  const AVCodec* decoder = index < Finput_codecs.size() && Finput_codecs[index] ? Finput_codecs[index]
                                                                                 : avcodec.avcodec_find_decoder(codec);
  if (!decoder || !subtitles.dec_ctx) {
    throw FFmpegException(platform::Format("Cannot burn subtitles in from %s: the media library has no decoder for %s",
                                           name, CodecName(codec)));
  }
  // One queue for the task, whichever video outputs draw from it.
  if (!FBurnBitmaps || FBurnBitmapStream != AIstIndex) {
    FBurnBitmaps = std::make_shared<TBitmapSubtitles>();
    FBurnBitmapStream = AIstIndex;
    FBurnVideoFile = AVideo.file_index;
    FBurnPartial = false;
  }
  // Its packets are read and decoded, whatever the output keeps.
  subtitles.st->discard = AVDISCARD_DEFAULT;
  subtitles.discard = 0;
  subtitles.decoding_needed = 1;
  AOst.burn_bitmaps = FBurnBitmaps;
  Log(media::llVerbose, "Subtitles of %s (stream %d, %s) are drawn into the picture", name, subtitles.st->index,
      CodecName(codec));
}

int64_t TCustomFFmpeg::BurnClockShift(const TAVInputStream& AIst) const {
  if (AIst.file_index == FBurnVideoFile) return 0;
  // A file beside the film counts from the film's start: its own times,
  // taken back from its offset, on the film's clock.
  const size_t video = static_cast<size_t>(FBurnVideoFile);
  const int64_t filmStart = Finput_files[video]->ctx->start_time;
  return Finput_files_ts_offset[video] - Finput_files_ts_offset[static_cast<size_t>(AIst.file_index)] +
         (filmStart != AV_NOPTS_VALUE ? filmStart : 0);
}

TShownTimes TCustomFFmpeg::BurnTimesOf(const TAVInputStream& AIst, const AVPacket& APacket,
                                      const AVSubtitle& ASubtitle) const {
  const AVRational timeBase = AIst.st->time_base;
  const int64_t packet =
      APacket.pts != AV_NOPTS_VALUE ? avutil.av_rescale_q(APacket.pts, timeBase, kMicroseconds) : AIst.pts;
  const int64_t duration = APacket.duration > 0 ? avutil.av_rescale_q(APacket.duration, timeBase, kMicroseconds) : 0;
  return ShownTimes(ASubtitle, packet + BurnClockShift(AIst), duration);
}

void TCustomFFmpeg::BurnDecodedSubtitle(TAVInputStream& AIst, const AVPacket& APacket, media::SubtitlePtr ASubtitle,
                                        const TShownTimes& ATimes) {
  if (!FBurnBitmaps || FBurnBitmaps->Stopped()) return;
  if (ASubtitle) {
    FBurnPartial = false;
    const std::string why = UndrawableReason(*ASubtitle);
    if (!why.empty()) {
      StopBitmapBurnIn(AIst, ATimes.start, "it holds " + why);
      return;
    }
    const AVCodecContext& decoder = *AIst.dec_ctx;
    FBurnBitmaps->Add(std::move(ASubtitle), ATimes, decoder.width, decoder.height);
    return;
  }
  // A DVD subtitle packet holds a whole subtitle, or the first part of one
  // the decoder keeps for the next packets; a whole one that gives nothing
  // is damage the decoder only logged.
  if (AIst.st->codecpar->codec_id != AV_CODEC_ID_DVD_SUBTITLE || FBurnPartial) return;
  const int64_t size = DvdSubtitleSize(APacket);
  if (size > APacket.size) {
    FBurnPartial = true;
    return;
  }
  const AVRational timeBase = AIst.st->time_base;
  const int64_t time = APacket.pts != AV_NOPTS_VALUE ? avutil.av_rescale_q(APacket.pts, timeBase, kMicroseconds) : AIst.pts;
  StopBitmapBurnIn(AIst, time + BurnClockShift(AIst), media::ErrorMessage(AVERROR_INVALIDDATA));
}

void TCustomFFmpeg::StopBitmapBurnIn(TAVInputStream& AIst, int64_t ATime, const std::string& AReason) {
  if (!FBurnBitmaps || FBurnBitmaps->Stopped()) return;
  FBurnBitmaps->Stop(ATime);
  const AVDictionaryEntry* language = avutil.av_dict_get(AIst.st->metadata, "language", nullptr, 0);
  const std::string name = language && language->value[0] ? std::string(language->value)
                                                           : platform::Format("#%d:%d", AIst.file_index, AIst.st->index);
  AddSubtitleNote(name, "burned in stopped", ATime - Fstart_time, AReason);
}

bool TCustomFFmpeg::BurnsBitmapsFrom(int AIstIndex) const {
  return AIstIndex == FBurnBitmapStream && FBurnBitmaps && !FBurnBitmaps->Stopped();
}

bool TCustomFFmpeg::ReadOnlyForBurnIn(int AFileIndex) const {
  if (FBurnBitmapStream < 0) return false;
  const TAVInputStream* burned = Finput_streams[static_cast<size_t>(FBurnBitmapStream)].get();
  if (burned->file_index != AFileIndex) return false;
  for (const auto& ist : Finput_streams) {
    if (ist->file_index == AFileIndex && !ist->discard && ist.get() != burned) return false;
  }
  return true;
}

}  // namespace engine

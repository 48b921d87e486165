// TCustomFFmpeg::PrepareBurnIn: the subtitle stream chosen for drawing into
// the pictures, found among the task's inputs and checked, becomes the
// filters after the stream's filter text (video/burn_in_text.h). Text
// subtitles are drawn by the library's "subtitles" filter (libass), which
// reads the stream from its file itself; the pictures reach it in the time
// of that file.

#include <cmath>
#include <string>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/video/burn_in_text.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avcodec;
using media::ff::avfilter;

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

}  // namespace

void TCustomFFmpeg::PrepareBurnIn(TAVOutputStream& AOst, const TAVInputStream& AVideo) {
  AOst.burn_text.clear();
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
  const AVCodecDescriptor* descriptor = avcodec.avcodec_descriptor_get(parameters.codec_id);
  if (!descriptor || !(descriptor->props & AV_CODEC_PROP_TEXT_SUB)) {
    throw FFmpegException(platform::Format(
        "Cannot burn subtitles in from %s: stream %d holds %s, subtitles made of pictures; only text subtitles "
        "(SubRip, ASS/SSA, WebVTT, mov_text) can be drawn into the picture",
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

}  // namespace engine

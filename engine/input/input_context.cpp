/*
 * Prepares the opening of an input. It resolves a forced input format, makes a format context with
 * the generic demuxer options and an interrupt callback, and builds the dictionary given at open
 * from the engine options and the recorded private format options. It also forces decoders by
 * name, limits demuxing to one program, switches on a demuxer's loop option and finds a local file
 * path. The helpers share no state. Errors either throw FFmpegException or come back as false or
 * an empty string.
 */
#include "engine/input/input_context.h"

#include <cstring>

#include "engine/ffmpeg_exception.h"
#include "engine/setup/find_codec.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "platform/format.h"

namespace engine {

namespace {

using media::ff::avformat;
using media::ff::avutil;

void SetOption(media::DictionaryPtr& AOptions, const char* AName, const std::string& AValue) {
  // av_dict_set may allocate or replace the dictionary, so it is taken out of the owning pointer
  // and handed back afterwards.
  AVDictionary* options = AOptions.release();
  avutil.av_dict_set(&options, AName, AValue.c_str(), 0);
  AOptions.reset(options);
}

// The picture and sound parameters that raw demuxers and capture devices
// take; only the ones the options give.
void AddFormatParameters(media::DictionaryPtr& AOptions, const TEngineOptions& o) {
  // Both parts must be non-zero; 25/1 gives "25/1".
  if (o.Fframe_rate.num != 0 && o.Fframe_rate.den != 0) {
    SetOption(AOptions, "framerate", platform::Format("%d/%d", o.Fframe_rate.num, o.Fframe_rate.den));
  }
  // 640 and 480 give "640x480"; a zero in either skips the size.
  if (o.Fframe_width != 0 && o.Fframe_height != 0) {
    SetOption(AOptions, "video_size", platform::Format("%dx%d", o.Fframe_width, o.Fframe_height));
  }
  if (o.Fframe_pix_fmt != AV_PIX_FMT_NONE) {
    // A format number that has no name is left out.
    if (const char* name = avutil.av_get_pix_fmt_name(o.Fframe_pix_fmt)) SetOption(AOptions, "pixel_format", name);
  }
  if (o.Faudio_sample_rate > 0) SetOption(AOptions, "sample_rate", std::to_string(o.Faudio_sample_rate));
  if (o.Faudio_channels > 0) SetOption(AOptions, "channels", std::to_string(o.Faudio_channels));
  if (o.Fvideo_channel != 0) SetOption(AOptions, "channel", std::to_string(o.Fvideo_channel));
  if (!o.Fvideo_standard.empty()) SetOption(AOptions, "standard", o.Fvideo_standard);
}

// The recorded format options that are not options of every format context:
// the private options of some demuxer (or muxer). The demuxer that opens the
// input takes the ones it has before it reads the file's header.
void AddPrivateFormatOptions(media::DictionaryPtr& AOptions, const media::TFFOptions& AGeneric) {
  const AVDictionaryEntry* entry = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
  // walks them in order.
  while ((entry = avutil.av_dict_get(AGeneric.format_opts, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    // An option found on the generic format context counts as general and is left out; without
    // that context every entry goes in.
    const bool general =
        AGeneric.avformat_opts && avutil.av_opt_find(AGeneric.avformat_opts.get(), entry->key, nullptr, 0, 0);
    if (!general) SetOption(AOptions, entry->key, entry->value);
  }
}

int StrictnessOf(const media::TFFOptions& AGeneric, AVMediaType AType) {
  const AVCodecContext* defaults = AGeneric.avcodec_opts[AType].get();
  // Without codec defaults for that media type, normal compliance is used.
  return defaults ? defaults->strict_std_compliance : FF_COMPLIANCE_NORMAL;
}

}  // namespace

const AVInputFormat* TakeForcedInputFormat(std::string& AFormatName) {
  // The name is cleared only once it has been found, so it applies to one input; an unknown name
  // throws and stays set.
  if (AFormatName.empty()) return nullptr;
  const AVInputFormat* format = avformat.av_find_input_format(AFormatName.c_str());
  if (!format) throw FFmpegException(platform::Format("Unknown input format: \"%s\"", AFormatName));
  AFormatName.clear();
  return format;
}

media::OutputFormatContextPtr NewInputContext(media::TFFOptions& AGeneric) {
  media::OutputFormatContextPtr context(avformat.avformat_alloc_context());
  if (!context) throw FFmpegException("avformat_alloc_context failed");
  media::set_context_opts(AGeneric, context.get(), AGeneric.avformat_opts.get(), AV_OPT_FLAG_DECODING_PARAM,
                          nullptr);
  context->interrupt_callback = media::MakeInterruptCB();
  // With this flag set, reads return instead of waiting for data.
  context->flags |= AVFMT_FLAG_NONBLOCK;
  return context;
}

media::DictionaryPtr InputOpenOptions(const TEngineOptions& AOptions, const media::TFFOptions& AGeneric) {
  media::DictionaryPtr options;
  AddFormatParameters(options, AOptions);
  AddPrivateFormatOptions(options, AGeneric);
  return options;
}

bool ForceInputDecoders(AVFormatContext& AContext, const TEngineOptions& AOptions, const media::TFFOptions& AGeneric,
                        std::string& AErrMsg) {
  // Id refers into AContext, so FindCodec writes the found codec straight into the context's
  // forced codec id.
  const struct {
    const std::string& Name;
    AVMediaType Type;
    AVCodecID& Id;
  } kinds[] = {
      {AOptions.Fvideo_codec_name, AVMEDIA_TYPE_VIDEO, AContext.video_codec_id},
      {AOptions.Faudio_codec_name, AVMEDIA_TYPE_AUDIO, AContext.audio_codec_id},
      {AOptions.Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE, AContext.subtitle_codec_id},
  };
  for (const auto& kind : kinds) {
    // This stops at the first type whose name FindCodec refuses, and AErrMsg then holds the
    // reason.
    if (!FindCodec(kind.Name, kind.Type, kind.Id, StrictnessOf(AGeneric, kind.Type), false, AErrMsg)) return false;
  }
  return true;
}

bool SelectProgram(AVFormatContext& AContext, int AProgramId) {
  // Every stream is discarded first. Only the streams of a program with the asked id are switched
  // back on, so when no program matches, nothing is demuxed and the result is false.
  for (unsigned i = 0; i < AContext.nb_streams; ++i) AContext.streams[i]->discard = AVDISCARD_ALL;
  bool found = false;
  for (unsigned p = 0; p < AContext.nb_programs; ++p) {
    AVProgram& program = *AContext.programs[p];
    if (program.id != AProgramId) {
      program.discard = AVDISCARD_ALL;
      continue;
    }
    found = true;
    for (unsigned i = 0; i < program.nb_stream_indexes; ++i) {
      AContext.streams[program.stream_index[i]]->discard = AVDISCARD_DEFAULT;
    }
  }
  return found;
}

void SetInputLoop(AVFormatContext& AContext, bool ALoop) {
  // Left alone when off, so that a loop option given by name still counts.
  if (!ALoop || !AContext.priv_data || !AContext.iformat || !AContext.iformat->priv_class) return;
  // Only a demuxer whose private options include one named loop gets it.
  if (avutil.av_opt_find(AContext.priv_data, "loop", nullptr, 0, 0)) {
    avutil.av_opt_set(AContext.priv_data, "loop", "1", 0);
  }
}

std::string LocalInputPath(const AVFormatContext& AContext, const std::string& AFileName) {
  // Formats that open no file of their own have no local path.
  if (!AContext.iformat || (AContext.iformat->flags & AVFMT_NOFILE)) return {};
  const char* protocol = avformat.avio_find_protocol_name(AFileName.c_str());
  if (!protocol || std::strcmp(protocol, "file") != 0) return {};
  constexpr std::string_view kScheme = "file:";
  // "file:/tmp/a.ts" gives "/tmp/a.ts"; "/tmp/a.ts" is returned as it is.
  return AFileName.starts_with(kScheme) ? AFileName.substr(kScheme.size()) : AFileName;
}

}  // namespace engine

// TCustomFFmpeg::ApplyTarget: the settings of the disc targets (VCD, SVCD,
// DVD, DV, DV50) for the PAL, NTSC and film norms.

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "engine/options/option_table.h"
#include "engine/options/target_norm.h"

namespace engine {

namespace {

// The frame rate of an input video stream: its decoder's, when known, else
// the container's.
AVRational RateOfInputStream(const TAVInputStream& AStream) {
  // The decoder's rate is used only when both its parts are positive. Otherwise r_frame_rate is
  // tried, and then avg_frame_rate, which may be 0/0; NormOfRate turns that into nullopt.
  if (AStream.dec_ctx && AStream.dec_ctx->framerate.num > 0 && AStream.dec_ctx->framerate.den > 0) {
    return AStream.dec_ctx->framerate;
  }
  if (AStream.st->r_frame_rate.num > 0 && AStream.st->r_frame_rate.den > 0) return AStream.st->r_frame_rate;
  return AStream.st->avg_frame_rate;
}

bool IsVideo(const TAVInputStream& AStream) {
  // Without a decoder context, the media type comes from the stream's codec parameters.
  const AVMediaType type = AStream.dec_ctx ? AStream.dec_ctx->codec_type : AStream.st->codecpar->codec_type;
  return type == AVMEDIA_TYPE_VIDEO;
}

// The first video stream of the opened inputs whose rate names a norm.
std::optional<TNorm> NormOfInputs(const std::vector<std::unique_ptr<TAVInputFile>>& AFiles,
                                  const std::vector<std::unique_ptr<TAVInputStream>>& AStreams) {
  for (const auto& file : AFiles) {
    for (int i = 0; i < file->nb_streams; ++i) {
      // The streams of all input files sit in one flat vector, and each file's streams start at
      // its ist_index. at() throws std::out_of_range if the counts disagree.
      const TAVInputStream& stream = *AStreams.at(static_cast<size_t>(file->ist_index + i));
      if (!IsVideo(stream)) continue;
      // A video stream whose rate names no norm is skipped. For example, 30000/1001 gives
      // llround(29970.03) = 29970, which is NTSC.
      if (const auto norm = NormOfRate(RateOfInputStream(stream))) return norm;
    }
  }
  return std::nullopt;
}

// Any text other than "ntsc" or "film", the empty text included, gives PAL.
TNorm DefaultNorm(const std::string& ADefaultNorm) {
  if (ADefaultNorm == "ntsc") return TNorm::NTSC;
  if (ADefaultNorm == "film") return TNorm::Film;
  return TNorm::PAL;
}

// The settings of the three disc targets that re-encode to MPEG.
struct TDiscTarget {
  std::string_view Type;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* Format;
  const char* SizePAL;
  const char* SizeOther;
  const char* PixelFormat;  // null: unchanged
  // Encoder and muxer settings after the group of pictures size, in order.
  std::vector<std::pair<const char*, const char*>> Generic;
  const char* SampleRate;
  // When true, "ac" is set to 2 only if the current channel count is 1. With 6 channels, SVCD
  // keeps 6, while VCD always gets 2.
  bool StereoOnlyFromMono;  // else always stereo
  const char* MuxPreload;   // null: unchanged
  const char* Aspect;
  const char* AspectLog;
};

// A target is found by an exact match of Type, so each Type here must be distinct.
const TDiscTarget kDiscTargets[] = {
    {.Type = "vcd",
     .VideoCodec = "mpeg1video",
     .AudioCodec = "mp2",
     .Format = "vcd",
     .SizePAL = "352x288",
     .SizeOther = "352x240",
     .PixelFormat = nullptr,
     .Generic = {{"b", "1150000"},
                 {"maxrate", "1150000"},
                 {"minrate", "1150000"},
                 {"bufsize", "327680"},
                 {"ab", "224000"},
                 {"packetsize", "2324"},
                 {"muxrate", "1411200"}},
     .SampleRate = "44100",
     .StereoOnlyFromMono = false,
     .MuxPreload = "0.44",
     .Aspect = "4:3",
     .AspectLog = "Assuming 4:3 for aspect ratio"},
    {.Type = "svcd",
     .VideoCodec = "mpeg2video",
     .AudioCodec = "mp2",
     .Format = "svcd",
     .SizePAL = "480x576",
     .SizeOther = "480x480",
     .PixelFormat = "yuv420p",
     // The SVCD scan offset is a private option of the MPEG-2 encoder.
     .Generic = {{"b", "2040000"},
                 {"maxrate", "2516000"},
                 {"minrate", "0"},
                 {"bufsize", "1835008"},
                 {"scan_offset", "1"},
                 {"ab", "224000"},
                 {"packetsize", "2324"}},
     .SampleRate = "44100",
     .StereoOnlyFromMono = true,
     .MuxPreload = nullptr,
     .Aspect = "4:3",
     .AspectLog = "Assuming 4:3 for aspect ratio"},
    {.Type = "dvd",
     .VideoCodec = "mpeg2video",
     .AudioCodec = "ac3",
     .Format = "dvd",
     .SizePAL = "720x576",
     .SizeOther = "720x480",
     .PixelFormat = "yuv420p",
     .Generic = {{"b", "6000000"},
                 {"maxrate", "9000000"},
                 {"minrate", "0"},
                 {"bufsize", "1835008"},
                 {"ab", "448000"},
                 {"packetsize", "2048"},
                 {"muxrate", "10080000"}},
     .SampleRate = "48000",
     .StereoOnlyFromMono = true,
     .MuxPreload = nullptr,
     .Aspect = "16:9",
     .AspectLog = "Assuming 16:9 for aspect ratio"},
};

// The MPEG targets go through SetExtOption, so each value passes the same handlers as a user
// option and can raise there.
void ApplyDiscTarget(TCustomFFmpeg& AEngine, const TDiscTarget& ATarget, TNorm ANorm) {
  const bool pal = ANorm == TNorm::PAL;
  AEngine.SetExtOption("vcodec", ATarget.VideoCodec);
  AEngine.SetExtOption("acodec", ATarget.AudioCodec);
  AEngine.SetExtOption("f", ATarget.Format);
  AEngine.SetExtOption("s", pal ? ATarget.SizePAL : ATarget.SizeOther);
  AEngine.SetExtOption("r", RateOf(ANorm));
  if (ATarget.PixelFormat) AEngine.SetExtOption("pix_fmt", ATarget.PixelFormat);
  // Settings of the encoder and muxer defaults; a refusal is ignored.
  TOptionTable::SetGeneric(AEngine, "g", pal ? "15" : "18");
  for (const auto& [name, value] : ATarget.Generic) TOptionTable::SetGeneric(AEngine, name, value);
  AEngine.SetExtOption("ar", ATarget.SampleRate);
  if (!ATarget.StereoOnlyFromMono || AEngine.Options().Faudio_channels == 1) AEngine.SetExtOption("ac", "2");
  if (ATarget.MuxPreload) AEngine.SetExtOption("muxpreload", ATarget.MuxPreload);
  // An aspect of 0 means none has been given yet. A nonzero aspect already in the options is kept,
  // and the target's default is logged and set only otherwise.
  if (AEngine.Options().Fframe_aspect_ratio == 0) {
    media::FFLoggerInstance().Log(&AEngine, media::llInfo, ATarget.AspectLog);
    AEngine.SetExtOption("aspect", ATarget.Aspect);
  }
}

void ApplyDvTarget(TCustomFFmpeg& AEngine, bool ADv50, TNorm ANorm) {
  const bool pal = ANorm == TNorm::PAL;
  AEngine.SetExtOption("f", "dv");
  AEngine.SetExtOption("s", pal ? "720x576" : "720x480");
  // DV50 is yuv422p for every norm. Plain DV is yuv420p for PAL and yuv411p for NTSC and film.
  AEngine.SetExtOption("pix_fmt", ADv50 ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
  AEngine.SetExtOption("r", RateOf(ANorm));
  AEngine.SetExtOption("ar", "48000");
  AEngine.SetExtOption("ac", "2");
}

}  // namespace

void TCustomFFmpeg::ApplyTarget(const std::string& AType, const std::string& ANorm, const std::string& ADefaultNorm) {
  // The norm is resolved in this order: the named norm, then the engine's frame rate when one is
  // set, then the first input video stream whose rate matches, then ADefaultNorm.
  std::optional<TNorm> norm = NormNamed(ANorm);
  if (!norm) {
    if (Fframe_rate.den != 0) norm = NormOfRate(Fframe_rate);
    if (!norm) norm = NormOfInputs(Finput_files, Finput_streams);
    if (!norm) norm = DefaultNorm(ADefaultNorm);
    if (Fverbose > 0) Log(media::llVerbose, "Assuming %s for target.", *norm == TNorm::PAL ? "PAL" : "NTSC");
  }
  for (const TDiscTarget& target : kDiscTargets) {
    // AType is compared case-sensitively with "vcd", "svcd" and "dvd".
    if (target.Type == AType) return ApplyDiscTarget(*this, target, *norm);
  }
  if (AType == "dv" || AType == "dv50") return ApplyDvTarget(*this, AType == "dv50", *norm);
  // The norm is resolved before the type is checked, so the verbose norm message can appear even
  // for an unknown type, including an empty one.
  throw FFmpegException("Unknown target type");
}

}  // namespace engine

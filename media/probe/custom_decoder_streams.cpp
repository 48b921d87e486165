// The descriptions of the probed file and of its streams.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "media/probe/custom_decoder.h"
#include "media/probe/display_turn.h"
#include "media/text/media_text.h"
#include "media/text/text_utils.h"
#include "platform/format.h"

namespace {

// The microsecond time base that stream times are rescaled into, so StartTimeScaled and
// DurationScaled share the unit of the file's own times.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// Maps the libraries' "no time" marker to -1, the unknown value of stream_info.h; any other time
// passes unchanged.
int64_t KnownOrMinusOne(int64_t ATime) { return ATime == AV_NOPTS_VALUE ? -1 : ATime; }

// Saturates instead of wrapping: a bit rate of 5000000000 becomes INT32_MAX (2147483647).
int32_t ClampToInt32(int64_t AValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(AValue, INT32_MIN, INT32_MAX));
}

// A metadata entry, looked up without regard to letter case; empty when absent.
std::string Metadata(const AVDictionary* ADictionary, const char* AKey) {
  const AVDictionaryEntry* entry = media::ff::avutil.av_dict_get(ADictionary, AKey, nullptr, 0);
  return entry && entry->value ? media::FromUTF8(entry->value) : std::string();
}

// A metadata entry as a whole number (its leading digits, as "3/12" gives 3);
// 0 when absent or not a number.
int32_t MetadataNumber(const AVDictionary* ADictionary, const char* AKey) {
  const std::string text = Metadata(ADictionary, AKey);
  // strtoll stops at the first non-digit and gives 0 for empty or non-numeric text; an overlong
  // value such as "99999999999" ends as INT32_MAX after clamping.
  return ClampToInt32(std::strtoll(text.c_str(), nullptr, 10));
}

// The creation time of the file in seconds since 1970-01-01 UTC, 0 when it
// has none.
int64_t CreationTime(const AVDictionary* ADictionary) {
  const std::string text = Metadata(ADictionary, "creation_time");
  int64_t microseconds = 0;
  // A negative return means the text is not a date, treated like absence. The parsed value is
  // microseconds since the epoch, so the division truncates to whole seconds.
  if (text.empty() || media::ff::avutil.av_parse_time(&microseconds, text.c_str(), 0) < 0) return 0;
  return microseconds / AV_TIME_BASE;
}

// A time base with a zero denominator is corrected in place: the
// denominator becomes the numerator, or 1 when that is zero too.
void CorrectTimeBase(AVStream& AStream) {
  if (AStream.time_base.den != 0) return;
  AStream.time_base.den = AStream.time_base.num != 0 ? AStream.time_base.num : 1;
}

// The time base is corrected on the stream itself before av_rescale_q divides by it. A time the
// stream lacks leaves both its fields at -1. Example: start_time 90000 in 1/90000 gives StartTime
// 90000 and StartTimeScaled 1000000.
TStreamTimes TimesOf(AVStream& AStream) {
  CorrectTimeBase(AStream);
  TStreamTimes times;
  const auto scale = [&AStream](int64_t ATime, int64_t& AValue, int64_t& AScaled) {
    if (ATime == AV_NOPTS_VALUE) return;
    AValue = ATime;
    AScaled = media::ff::avutil.av_rescale_q(ATime, AStream.time_base, kMicroseconds);
  };
  scale(AStream.start_time, times.StartTime, times.StartTimeScaled);
  scale(AStream.duration, times.Duration, times.DurationScaled);
  return times;
}

// Braced initialisation follows TStreamInfoCommon's member order: language, codec name, codec id,
// profile.
TStreamInfoCommon CommonOf(const AVStream& AStream) {
  return {Metadata(AStream.metadata, "language"), media::DecoderNameText(*AStream.codecpar),
          AStream.codecpar->codec_id, AStream.codecpar->profile};
}

// Each disposition bit is tested on its own, so a stream can be both Default and Forced.
TTrackInfo TrackOf(const AVStream& AStream) {
  TTrackInfo track;
  track.Index = AStream.index;
  track.Default = (AStream.disposition & AV_DISPOSITION_DEFAULT) != 0;
  track.Forced = (AStream.disposition & AV_DISPOSITION_FORCED) != 0;
  track.Comment = (AStream.disposition & AV_DISPOSITION_COMMENT) != 0;
  track.VisualImpaired = (AStream.disposition & AV_DISPOSITION_VISUAL_IMPAIRED) != 0;
  track.HearingImpaired = (AStream.disposition & AV_DISPOSITION_HEARING_IMPAIRED) != 0;
  track.Title = Metadata(AStream.metadata, "title");
  return track;
}

}  // namespace

// With no file loaded the defaults (-1 and empty) come back. The container's start and duration
// are already in AV_TIME_BASE units.
TFileStreamInfo TCustomDecoder::GetFileStreamInfo() {
  TFileStreamInfo info;
  if (!CheckFileLoaded()) return info;
  const AVDictionary* metadata = FFileHandle->metadata;
  info.StartTime = KnownOrMinusOne(FFileHandle->start_time);
  info.Duration = KnownOrMinusOne(FFileHandle->duration);
  info.BitRate = ClampToInt32(FFileHandle->bit_rate);
  info.TimeStamp = CreationTime(metadata);
  info.Year = MetadataNumber(metadata, "year");
  info.Track = MetadataNumber(metadata, "track");
  info.Title = Metadata(metadata, "title");
  info.Author = Metadata(metadata, "author");
  info.Copyright = Metadata(metadata, "copyright");
  info.Comment = Metadata(metadata, "comment");
  info.Album = Metadata(metadata, "album");
  info.Genre = Metadata(metadata, "genre");
  return info;
}

// Shared lookup for the three Get*StreamInfo methods. A negative index means AFirst, the first
// stream of the kind; AFirst of -1 means the file has none, which is logged. A stream of another
// type is logged and refused. A null from StreamAt is returned without a log here.
AVStream* TCustomDecoder::InfoStream(int AStreamIndex, int AFirst, AVMediaType AType, const char* AKindName) {
  if (!CheckFileLoaded()) return nullptr;
  if (AStreamIndex < 0) {
    if (AFirst == -1) {
      LogMessage(AV_LOG_ERROR, platform::Format("no %s stream.", AKindName));
      return nullptr;
    }
    AStreamIndex = AFirst;
  }
  AVStream* stream = StreamAt(AStreamIndex);
  if (stream && stream->codecpar->codec_type != AType) {
    LogMessage(AV_LOG_ERROR, platform::Format("stream #%d is not %s stream.", AStreamIndex, AKindName));
    return nullptr;
  }
  return stream;
}

TAudioStreamInfo TCustomDecoder::GetAudioStreamInfo(int AStreamIndex) {
  TAudioStreamInfo info;
  AVStream* stream = InfoStream(AStreamIndex, FFirstAudioStreamIndex, AVMEDIA_TYPE_AUDIO, "audio");
  if (!stream) return info;
  // Assigning through a base reference replaces only that base's fields; audio takes all three
  // parts, while video below takes no track part, so its stream fields stay at their defaults.
  static_cast<TStreamInfoCommon&>(info) = CommonOf(*stream);
  static_cast<TStreamTimes&>(info) = TimesOf(*stream);
  static_cast<TTrackInfo&>(info) = TrackOf(*stream);
  const AVCodecParameters& codec = *stream->codecpar;
  info.BitRate = ClampToInt32(codec.bit_rate);
  info.Channels = codec.ch_layout.nb_channels;
  info.SampleRate = codec.sample_rate;
  info.SampleFormat = static_cast<AVSampleFormat>(codec.format);
  return info;
}

namespace {

// Width over height as the picture is shown. Pixels of unknown shape (a
// sample aspect ratio with a zero term) count as square; -1 without a height.
float DisplayAspectRatio(const AVCodecParameters& ACodec) {
  // Example: 720x576 with a sample aspect of 16/15 gives 720 * 16/15 / 576 = 1.333.
  if (ACodec.height <= 0) return -1.0f;
  const AVRational sar = ACodec.sample_aspect_ratio;
  const double pixelShape = sar.num != 0 && sar.den != 0 ? static_cast<double>(sar.num) / sar.den : 1.0;
  return static_cast<float>(ACodec.width * pixelShape / ACodec.height);
}

}  // namespace

TVideoStreamInfo TCustomDecoder::GetVideoStreamInfo(int AStreamIndex) {
  TVideoStreamInfo info;
  AVStream* stream = InfoStream(AStreamIndex, FFirstVideoStreamIndex, AVMEDIA_TYPE_VIDEO, "video");
  if (!stream) return info;
  static_cast<TStreamInfoCommon&>(info) = CommonOf(*stream);
  static_cast<TStreamTimes&>(info) = TimesOf(*stream);
  const AVCodecParameters& codec = *stream->codecpar;
  info.BitRate = ClampToInt32(codec.bit_rate);
  info.Width = codec.width;
  info.Height = codec.height;
  info.AspectRatio = DisplayAspectRatio(codec);
  info.PixFmt = static_cast<AVPixelFormat>(codec.format);
  const AVRational average = stream->avg_frame_rate;
  // An average with a zero term counts as unknown and falls back to r_frame_rate, which
  // BaseFrameRate holds in every case.
  info.FrameRate = average.num != 0 && average.den != 0 ? average : stream->r_frame_rate;
  info.BaseFrameRate = stream->r_frame_rate;
  info.Level = codec.level;
  // Only the clockwise degrees are kept; the display matrix's mirror flag is dropped.
  info.Rotation = media::StreamDisplayTurn(*stream).Degrees;
  info.SampleAspect = codec.sample_aspect_ratio;
  // av_pix_fmt_desc_get gives null for a format it does not know, such as AV_PIX_FMT_NONE, leaving
  // BitsPerComponent at -1; otherwise it is the depth of the first component.
  if (const AVPixFmtDescriptor* format = media::ff::avutil.av_pix_fmt_desc_get(info.PixFmt)) {
    info.BitsPerComponent = format->comp[0].depth;
  }
  info.ColorPrimaries = codec.color_primaries;
  info.ColorTransfer = codec.color_trc;
  info.ColorSpace = codec.color_space;
  info.ColorRange = codec.color_range;
  return info;
}

// Subtitle streams get no times, only the common and track parts.
TSubtitleStreamInfo TCustomDecoder::GetSubtitleStreamInfo(int AStreamIndex) {
  TSubtitleStreamInfo info;
  AVStream* stream = InfoStream(AStreamIndex, FFirstSubtitleStreamIndex, AVMEDIA_TYPE_SUBTITLE, "subtitle");
  if (!stream) return info;
  static_cast<TStreamInfoCommon&>(info) = CommonOf(*stream);
  static_cast<TTrackInfo&>(info) = TrackOf(*stream);
  return info;
}

// False when no file is loaded, when no stream has that index, or when the type differs.
bool TCustomDecoder::IsStreamOfType(int AStreamIndex, AVMediaType AType) {
  if (!CheckFileLoaded()) return false;
  const AVStream* stream = StreamAt(AStreamIndex);
  return stream && stream->codecpar->codec_type == AType;
}

bool TCustomDecoder::IsAudioStream(int AStreamIndex) { return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_AUDIO); }
bool TCustomDecoder::IsVideoStream(int AStreamIndex) { return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_VIDEO); }
bool TCustomDecoder::IsSubtitleStream(int AStreamIndex) {
  return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
}

std::string TCustomDecoder::GetFileName() {
  if (!CheckFileLoaded()) return {};
  return FFileHandle->url ? media::FromUTF8(FFileHandle->url) : std::string();
}

std::string TCustomDecoder::GetFormatName() {
  if (!CheckFileLoaded()) return {};
  // The short name of a demuxer can be a comma-separated list of names, such as
  // "mov,mp4,m4a,3gp,3g2,mj2".
  return FFileHandle->iformat && FFileHandle->iformat->name ? FFileHandle->iformat->name : "";
}

std::string TCustomDecoder::GetFormatLongName() {
  if (!CheckFileLoaded()) return {};
  return FFileHandle->iformat && FFileHandle->iformat->long_name ? FFileHandle->iformat->long_name : "";
}

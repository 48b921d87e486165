// The readable report of a probed file and its streams.

#include <cmath>
#include <ctime>

#include "media/probe/custom_decoder.h"
#include "media/text/media_text.h"
#include "media/text/time_utils.h"
#include "platform/format.h"

namespace {

const char kNewLine = '\n';

// Divides microseconds by AV_TIME_BASE: 1500000 gives "1.500000".
std::string SecondsText(int64_t AMicroseconds) {
  return platform::Format("%.6f", static_cast<double>(AMicroseconds) / AV_TIME_BASE);
}

std::string BitRateText(int64_t ABitRate) {
  // Integer division truncates: 128000 gives "128 kb/s" and 999 gives "0 kb/s"; zero or negative
  // gives "N/A".
  return ABitRate > 0 ? platform::Format("%d kb/s", static_cast<long long>(ABitRate / 1000)) : "N/A";
}

// A rate as "25", "29.97" or "90k".
std::string RateText(double ARate) {
  // Rounds first and keeps two decimals only when the rate is more than 0.005 from a whole number:
  // 29.97 stays "29.97", 25.0 gives "25", 90000 gives "90k".
  const long long whole = std::llround(ARate);
  if (std::fabs(ARate - whole) > 0.005) return platform::Format("%.2f", ARate);
  if (whole >= 1000 && whole % 1000 == 0) return platform::Format("%dk", whole / 1000);
  return platform::Format("%d", whole);
}

std::string RateText(AVRational ARate) {
  // The callers only pass rates whose numerator and denominator are positive.
  return RateText(static_cast<double>(ARate.num) / ARate.den);
}

// A time in seconds since 1970-01-01 UTC as local standard time, "yyyy-mm-dd hh:nn:ss".
std::string TimeStampText(int64_t ASeconds) {
  // Shifts by the standard-time bias in minutes and then reads the result as UTC, so daylight
  // saving is never applied; a bias of -60 moves the time 3600 seconds later.
  const std::time_t local = static_cast<std::time_t>(ASeconds - int64_t{60} * media::StandardTimeBias());
  std::tm fields{};
  gmtime_r(&local, &fields);
  return platform::Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", fields.tm_year + 1900, fields.tm_mon + 1,
                          fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
}

void AddMetadata(std::string& AText, const AVDictionary* ADictionary, const std::string& AIndent) {
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
  // continues from it; an empty dictionary adds no header.
  const AVDictionaryEntry* entry = media::ff::avutil.av_dict_get(ADictionary, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  if (!entry) return;
  AText += AIndent + "Metadata:" + kNewLine;
  for (; entry; entry = media::ff::avutil.av_dict_get(ADictionary, "", entry, AV_DICT_IGNORE_SUFFIX)) {
    AText += platform::Format("%s  %-16s: %s", AIndent, entry->key, entry->value) + kNewLine;
  }
}

std::string PictureText(const AVStream& AStream) {
  const AVCodecParameters& codec = *AStream.codecpar;
  const char* format = media::ff::avutil.av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec.format));
  std::string text = platform::Format(", %s, %dx%d", format ? format : "none", codec.width, codec.height);
  const AVRational sar = codec.sample_aspect_ratio;
  // DAR is width·SAR.num : height·SAR.den reduced: 720x576 with SAR 16:15 gives 11520:8640, which
  // is 4:3.
  if (sar.num > 0 && sar.den > 0 && codec.width > 0 && codec.height > 0) {
    int darNum = 0;
    int darDen = 0;
    media::ff::avutil.av_reduce(&darNum, &darDen, int64_t{codec.width} * sar.num, int64_t{codec.height} * sar.den,
                                1024 * 1024);
    text += platform::Format(" [SAR %d:%d DAR %d:%d]", sar.num, sar.den, darNum, darDen);
  }
  // fps comes from the average frame rate, tbr from r_frame_rate; each part is left out when its
  // rate is unset.
  if (AStream.avg_frame_rate.num > 0 && AStream.avg_frame_rate.den > 0) {
    text += ", " + RateText(AStream.avg_frame_rate) + " fps";
  }
  if (AStream.r_frame_rate.num > 0 && AStream.r_frame_rate.den > 0) {
    text += ", " + RateText(AStream.r_frame_rate) + " tbr";
  }
  return text;
}

std::string SoundText(const AVCodecParameters& ACodec) {
  char layout[64] = "";
  // When the layout cannot be described, the text shows empty parentheses.
  if (media::ff::avutil.av_channel_layout_describe(&ACodec.ch_layout, layout, sizeof layout) < 0) layout[0] = '\0';
  const char* format = media::ff::avutil.av_get_sample_fmt_name(static_cast<AVSampleFormat>(ACodec.format));
  return platform::Format(", %d Hz, %d channels (%s), %s", ACodec.sample_rate, ACodec.ch_layout.nb_channels, layout,
                          format ? format : "none");
}

std::string StreamText(const AVStream& AStream) {
  const AVCodecParameters& codec = *AStream.codecpar;
  const AVDictionaryEntry* language = media::ff::avutil.av_dict_get(AStream.metadata, "language", nullptr, 0);
  std::string text = platform::Format("  Stream #0.%d", AStream.index);
  if (language && language->value) text += platform::Format("(%s)", language->value);
  text += ": " + media::MediaTypeName(codec.codec_type) + ": " + media::DecoderNameText(codec);
  if (codec.codec_type == AVMEDIA_TYPE_VIDEO) text += PictureText(AStream);
  if (codec.codec_type == AVMEDIA_TYPE_AUDIO) text += SoundText(codec);
  if (codec.bit_rate > 0) text += ", " + BitRateText(codec.bit_rate);
  if (AStream.time_base.num > 0 && AStream.time_base.den > 0) {
    // The time base is inverted, so 1/90000 prints as "90k tbn".
    text += ", " + RateText(AVRational{AStream.time_base.den, AStream.time_base.num}) + " tbn";
  }
  return text + kNewLine;
}

std::string FileText(const AVFormatContext& AContext, const std::string& AFormatName,
                     const std::string& AFormatLongName, int64_t AFileSize, int64_t ATimeStamp) {
  // The url can be null; an empty name is printed instead.
  std::string text = platform::Format("Input #0, %s, from '%s':", AFormatName, AContext.url ? AContext.url : "");
  text += kNewLine + platform::Format("  Format: %s (%s)", AFormatName, AFormatLongName) + kNewLine;
  text += "  File size: " + media::SizeText(AFileSize) + kNewLine;
  text += "  Duration: " + media::DurationText(AContext.duration);
  if (AContext.start_time != AV_NOPTS_VALUE) text += ", start: " + SecondsText(AContext.start_time);
  text += ", bitrate: " + BitRateText(AContext.bit_rate) + kNewLine;
  // The stream info's time stamp is printed only when it is positive.
  if (ATimeStamp > 0) text += "  Time stamp: " + TimeStampText(ATimeStamp) + kNewLine;
  AddMetadata(text, AContext.metadata, "  ");
  return text;
}

std::string ChapterText(const AVChapter& AChapter, int AIndex) {
  const AVRational base = AChapter.time_base;
  const auto seconds = [base](int64_t ATime) {
    // Chapter times are in the chapter's own time base, and a zero denominator counts as 1: a
    // start of 90000 in 1/90000 prints "1.000000".
    return platform::Format("%.6f", static_cast<double>(ATime) * base.num / (base.den ? base.den : 1));
  };
  std::string text = platform::Format("  Chapter #0.%d: start %s, end %s", AIndex, seconds(AChapter.start),
                                      seconds(AChapter.end)) + kNewLine;
  AddMetadata(text, AChapter.metadata, "    ");
  return text;
}

std::string ProgramText(const AVProgram& AProgram) {
  const AVDictionaryEntry* name = media::ff::avutil.av_dict_get(AProgram.metadata, "name", nullptr, 0);
  std::string text = platform::Format("  Program %d %s:", AProgram.id, name && name->value ? name->value : "");
  for (unsigned i = 0; i < AProgram.nb_stream_indexes; ++i) {
    text += platform::Format(" #0.%d", static_cast<int>(AProgram.stream_index[i]));
  }
  return text + kNewLine;
}

}  // namespace

std::string TCustomDecoder::GetFileInfoText() {
  // CheckFileLoaded has already logged the message and made it LastErrMsg.
  if (!CheckFileLoaded()) return "file not loaded.";
  const AVFormatContext& context = *FFileHandle;
  std::string text = FileText(context, GetFormatName(), GetFormatLongName(), FFileSize, GetFileStreamInfo().TimeStamp);
  // The report lists chapters first, then programs, then each stream followed by its metadata.
  for (unsigned i = 0; i < context.nb_chapters; ++i) text += ChapterText(*context.chapters[i], static_cast<int>(i));
  for (unsigned i = 0; i < context.nb_programs; ++i) text += ProgramText(*context.programs[i]);
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    text += StreamText(*context.streams[i]);
    AddMetadata(text, context.streams[i]->metadata, "    ");
  }
  return text;
}

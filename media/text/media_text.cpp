/*
 * Turns media values into display text: durations, byte counts, media and picture type numbers,
 * and codec names. Codec texts look the codec up through the loaded avcodec functions. Failing
 * that, they fall back in order to "mpeg2ts", a codec name, and the codec tag as characters and
 * hexadecimal.
 */
#include "media/text/media_text.h"

#include <array>

#include "platform/format.h"
#include "platform/str_convert.h"

namespace media {
namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;
constexpr int64_t kGiB = 1024 * kMiB;

bool IsPrintable(unsigned c) { return c >= 32 && c <= 126; }

// A codec tag as its four characters followed by its value, or only its
// value when a character is not printable.
std::string CodecTagText(unsigned tag) {
  // Low byte first, so the tag 0x44495658 reads "XVID".
  const unsigned chars[4] = {tag & 0xFF, (tag >> 8) & 0xFF, (tag >> 16) & 0xFF, (tag >> 24) & 0xFF};
  for (unsigned c : chars) {
    // A single character outside 32 to 126 shows the whole tag as hexadecimal only.
    if (!IsPrintable(c)) return platform::Format("0x%04x", tag);
  }
  return platform::Format("%s%s%s%s / 0x%04X", std::string(1, static_cast<char>(chars[0])),
                          std::string(1, static_cast<char>(chars[1])), std::string(1, static_cast<char>(chars[2])),
                          std::string(1, static_cast<char>(chars[3])), tag);
}

}  // namespace

std::string DurationText(int64_t ADuration) {
  if (ADuration == AV_NOPTS_VALUE) return "N/A";
  // Microseconds down to milliseconds, then split: 3723456000 gives 3723456 ms, 3723 s, 62 min and
  // 1 h, so "01:02:03.456".
  const int64_t milliseconds = ADuration / 1000;
  const int64_t seconds = milliseconds / 1000;
  const int64_t minutes = seconds / 60;
  const int64_t hours = minutes / 60;
  return platform::Format("%.2d:%.2d:%.2d.%.3d", static_cast<long long>(hours), static_cast<long long>(minutes % 60),
                          static_cast<long long>(seconds % 60), static_cast<long long>(milliseconds % 1000));
}

std::string SizeText(int64_t ASize) {
  const double size = static_cast<double>(ASize);
  // Each unit covers up to and including its limit: 1024 gives "1024 Byte", and 1025 gives "1.00
  // KB".
  if (ASize <= kKiB) return platform::Format("%d Byte", static_cast<long long>(ASize));
  if (ASize <= kMiB) return platform::Format("%.2f KB", size / kKiB);
  if (ASize <= kGiB) return platform::Format("%.2f MB", size / kMiB);
  return platform::Format("%.2f GB", size / kGiB);
}

std::string MediaTypeName(int AMediaType) {
  static constexpr std::array<const char*, 5> kNames{"Video", "Audio", "Data", "Subtitle", "Attachment"};
  if (AMediaType < 0 || AMediaType >= static_cast<int>(kNames.size())) return "Unknown";
  return kNames[AMediaType];
}

std::string PictureTypeName(int APictureType) {
  static constexpr std::array<const char*, 7> kNames{"Intra",           "Predicted",           "Bi-dir predicted",
                                                     "S(GMC)-VOP MPEG4", "Switching Intra",     "Switching Predicted",
                                                     "BI type"};
  // Picture types start at 1, so the number is shifted down by one into the table.
  if (APictureType < 1 || APictureType > static_cast<int>(kNames.size())) return "Unknown";
  return kNames[APictureType - 1];
}

std::string CodecNameText(const AVCodecContext& AContext, bool AEncoder) {
  const AVCodec* codec = AEncoder ? ff::avcodec.avcodec_find_encoder(AContext.codec_id)
                                  : ff::avcodec.avcodec_find_decoder(AContext.codec_id);
  if (codec) {
    // A null or empty long name leaves just the short name.
    if (codec->long_name && *codec->long_name) return platform::Format("%s(%s)", codec->name, codec->long_name);
    return codec->name;
  }
  // When no codec is found, this id still gets a name.
  if (AContext.codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  // Next comes the codec attached to the context, then the tag.
  if (AContext.codec && AContext.codec->name && *AContext.codec->name) return AContext.codec->name;
  return CodecTagText(AContext.codec_tag);
}

std::string DecoderNameText(const AVCodecParameters& ACodec) {
  if (const AVCodec* codec = ff::avcodec.avcodec_find_decoder(ACodec.codec_id)) {
    // Trimmed so that a long name of only spaces counts as blank.
    const std::string longName = codec->long_name ? platform::Trim(codec->long_name) : std::string();
    return longName.empty() ? std::string(codec->name) : platform::Format("%s(%s)", codec->name, longName);
  }
  if (ACodec.codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  return CodecTagText(ACodec.codec_tag);
}

}  // namespace media

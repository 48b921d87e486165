#pragma once

#include <cstdint>
#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

namespace media {

// A time in microseconds as "hh:mm:ss.mmm" (hours not limited to 24);
// "N/A" for AV_NOPTS_VALUE.
std::string DurationText(int64_t ADuration);

// A byte count as "%d Byte" up to 1024, then "%.2f KB" up to 1 MiB,
// "%.2f MB" up to 1 GiB and "%.2f GB" above.
std::string SizeText(int64_t ASize);

// "Video", "Audio", "Data", "Subtitle", "Attachment" for media types 0 to 4,
// "Unknown" for any other number.
std::string MediaTypeName(int AMediaType);

// The name of a picture type (1 "Intra" to 7 "BI type"), "Unknown" otherwise.
std::string PictureTypeName(int APictureType);

// The codec of a context as "name(long name)" (the encoder's or the
// decoder's); without such a codec "mpeg2ts", the context's codec name, or
// the codec tag as four characters and hexadecimal. Needs avcodec loaded.
std::string CodecNameText(const AVCodecContext& AContext, bool AEncoder);

// The decoder name text of a stream's codec: "name(long name)" of its
// decoder (only the name when the long name is blank); without a decoder
// "mpeg2ts", or the codec tag as four characters and hexadecimal
// ("XVID / 0x44495658"), or the tag in hexadecimal alone when a character is
// not printable. Needs avcodec loaded.
std::string DecoderNameText(const AVCodecParameters& ACodec);

}  // namespace media

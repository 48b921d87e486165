/*
 * Checks the text helpers that turn media values into display strings: durations in microseconds
 * as hours, minutes, seconds and milliseconds, byte counts with a unit, media and picture type
 * names, and codec names taken from a codec context or from stream parameters. The codec tests use
 * MediaLibrariesTest, so the libraries are loaded before any ff::avcodec call. Each codec case
 * builds a context or parameter set with only an ID and a tag, then compares the helper's text.
 */
#include "media/text/media_text.h"

#include <gtest/gtest.h>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

// Microseconds: 3723456789 is 3723 s, which is 1 h 2 min 3 s, and .456789 shows as .456; 999 shows
// as .000, so the milliseconds are cut, not rounded.
TEST(MediaTextTest, DurationTexts) {
  const struct {
    int64_t duration;
    const char* text;
  } kCases[] = {
      {3723456789, "01:02:03.456"},
      {AV_NOPTS_VALUE, "N/A"},
      {0, "00:00:00.000"},
      {999, "00:00:00.000"},          // below a millisecond
      {59999999, "00:00:59.999"},
      {60000000, "00:01:00.000"},
      {int64_t{100} * 3600000000, "100:00:00.000"},  // hours go past 24 and 99
  };
  for (const auto& c : kCases) EXPECT_EQ(DurationText(c.duration), c.text) << c.duration;
}

// Sizes up to 1024 stay in bytes, and only a value above 1024 of a unit moves to the next, so
// 1048576 (1024 × 1024) is still "1024.00 KB"; 1536 / 1024 gives 1.50, and negative sizes stay in
// bytes.
TEST(MediaTextTest, SizeTexts) {
  const struct {
    int64_t size;
    const char* text;
  } kCases[] = {
      {0, "0 Byte"},
      {1024, "1024 Byte"},
      {1025, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      {int64_t{5} * 1073741824 / 2, "2.50 GB"},
      {-1, "-1 Byte"},
  };
  for (const auto& c : kCases) EXPECT_EQ(SizeText(c.size), c.text) << c.size;
}

TEST(MediaTextTest, MediaTypeAndPictureTypeNames) {
  const char* const kMediaTypes[] = {"Unknown", "Video", "Audio", "Data", "Subtitle", "Attachment", "Unknown"};
  // Types -1 to 5 are indexed with type + 1, so both -1 and 5 expect "Unknown".
  for (int type = -1; type <= 5; ++type) EXPECT_EQ(MediaTypeName(type), kMediaTypes[type + 1]) << type;

  const char* const kPictureTypes[] = {"Unknown",          "Intra",           "Predicted",
                                       "Bi-dir predicted", "S(GMC)-VOP MPEG4", "Switching Intra",
                                       "Switching Predicted", "BI type",       "Unknown"};
  for (int type = 0; type <= 8; ++type) EXPECT_EQ(PictureTypeName(type), kPictureTypes[type]) << type;
  EXPECT_EQ(PictureTypeName(-1), "Unknown");
}

class CodecNameTextTest : public testing::MediaLibrariesTest {};

// A known codec gives its short name with the long name in parentheses; without one the ID's name
// alone appears; otherwise a printable tag gives its characters and hex, and any other tag gives
// hex only.
TEST_F(CodecNameTextTest, NamesTheEncoderOrDecoderElseTheContextOrItsTag) {
  const struct {
    AVCodecID id;
    unsigned tag;
    bool encoder;
    const char* text;
  } kCases[] = {
      {AV_CODEC_ID_H264, 0, false, "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)"},
      {AV_CODEC_ID_H264, 0, true, "libx264(libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)"},
      {AV_CODEC_ID_MPEG2TS, 0, false, "mpeg2ts"},
      {AV_CODEC_ID_NONE, MKTAG('X', 'V', 'I', 'D'), false, "XVID / 0x44495658"},
      {AV_CODEC_ID_AMR_NB, MKTAG('s', 'a', 'm', 'r'), true, "samr / 0x726D6173"},  // no AMR encoder
      {AV_CODEC_ID_NONE, 0x0001, false, "0x0001"},
      {AV_CODEC_ID_NONE, MKTAG('a', 'b', 'c', 0x7F), false, "0x7f636261"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Allocated with no codec, so only the ID and tag set below decide the text.
    CodecContextPtr context(ff::avcodec.avcodec_alloc_context3(nullptr));
    context->codec_id = c.id;
    context->codec_tag = c.tag;
    EXPECT_EQ(CodecNameText(*context, c.encoder), c.text);
  }

  // A context made for a decoder names it when asked for the missing encoder.
  CodecContextPtr amr(ff::avcodec.avcodec_alloc_context3(ff::avcodec.avcodec_find_decoder(AV_CODEC_ID_AMR_NB)));
  // Here only the short name "amrnb" is expected, without the long name in parentheses.
  EXPECT_EQ(CodecNameText(*amr, true), "amrnb");
}

// A set codec ID wins over the tag (the MPEG2TS case), and a space or '~' counts as printable in a
// tag.
TEST_F(CodecNameTextTest, DecoderNameOfAStreamNamesItsDecoderElseItsTag) {
  const struct {
    AVCodecID id;
    unsigned tag;
    const char* text;
  } kCases[] = {
      {AV_CODEC_ID_H264, 0, "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)"},
      {AV_CODEC_ID_SUBRIP, 0, "srt(SubRip subtitle)"},  // the first of its decoders
      {AV_CODEC_ID_MPEG2TS, MKTAG('X', 'V', 'I', 'D'), "mpeg2ts"},
      {AV_CODEC_ID_NONE, MKTAG('X', 'V', 'I', 'D'), "XVID / 0x44495658"},
      {AV_CODEC_ID_NONE, MKTAG(' ', '~', 'a', 'b'), " ~ab / 0x62617E20"},
      {AV_CODEC_ID_NONE, 0x0001, "0x0001"},
      {AV_CODEC_ID_NONE, MKTAG('a', 'b', 'c', 0x7F), "0x7f636261"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    AVCodecParameters* parameters = ff::avcodec.avcodec_parameters_alloc();
    ASSERT_NE(parameters, nullptr);
    parameters->codec_id = c.id;
    parameters->codec_tag = c.tag;
    EXPECT_EQ(DecoderNameText(*parameters), c.text);
    // Freed by hand, since the parameters are not held in a smart pointer; an ASSERT failure above
    // returns before this point.
    ff::avcodec.avcodec_parameters_free(&parameters);
  }
}

}  // namespace
}  // namespace media

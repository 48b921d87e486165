// Looking codecs up by name for a stream of a media type.

#include "engine/setup/find_codec.h"

#include "tests/media/media_libraries.h"

namespace engine {
namespace {

class FindCodecTest : public media::testing::MediaLibrariesTest {};

TEST_F(FindCodecTest, FindsCodecsOfTheRightKindAndTypeAndExplainsTheRest) {
  // The experimental text ends each "is experimental" message below; it holds a CR LF pair, and
  // the vorbis rows add a third line after another CR LF.
  const std::string experimental = "is experimental and might produce bad results.\r\n"
                                   "Add '-strict experimental' if you want to use it.";
  // Each row is one lookup: the codec name, the media type of the stream, whether an encoder or a
  // decoder is wanted, and the strictness passed on; found, id and errMsg are what FindCodec must
  // give back.
  const struct {
    const char* name;
    AVMediaType type;
    bool encoder;
    // For vorbis, strictness 0 and -1 still refuse the experimental encoder and -2 accepts it; for
    // the sonic decoder, 1 also refuses.
    int strict;
    bool found;
    AVCodecID id;         // when found
    std::string errMsg;   // when not found
  } kCases[] = {
      {"", AVMEDIA_TYPE_VIDEO, true, 0, true, AV_CODEC_ID_NONE, ""},
      {"mpeg4", AVMEDIA_TYPE_VIDEO, true, 0, true, AV_CODEC_ID_MPEG4, ""},
      {"mp3", AVMEDIA_TYPE_AUDIO, false, 0, true, AV_CODEC_ID_MP3, ""},
      {"libx264", AVMEDIA_TYPE_VIDEO, false, 0, false, {}, "Unknown decoder 'libx264'"},
      {"nosuchcodec", AVMEDIA_TYPE_AUDIO, true, 0, false, {}, "Unknown encoder 'nosuchcodec'"},
      {"aac", AVMEDIA_TYPE_VIDEO, true, 0, false, {}, "Invalid encoder type 'aac'"},
      {"h264", AVMEDIA_TYPE_SUBTITLE, false, 0, false, {}, "Invalid decoder type 'h264'"},
      // An experimental codec with a non-experimental one for the same id.
      {"vorbis", AVMEDIA_TYPE_AUDIO, true, 0, false, {},
       "encoder 'vorbis' " + experimental + "\r\nOr use the non experimental encoder 'libvorbis'."},
      {"vorbis", AVMEDIA_TYPE_AUDIO, true, -1, false, {},
       "encoder 'vorbis' " + experimental + "\r\nOr use the non experimental encoder 'libvorbis'."},
      {"vorbis", AVMEDIA_TYPE_AUDIO, true, -2, true, AV_CODEC_ID_VORBIS, ""},
      // The only encoder of its id is experimental itself: no alternative.
      {"dca", AVMEDIA_TYPE_AUDIO, true, 0, false, {}, "encoder 'dca' " + experimental},
      {"sonic", AVMEDIA_TYPE_AUDIO, false, 1, false, {}, "decoder 'sonic' " + experimental},
  };
  for (const auto& c : kCases) {
    // Both outputs start at values no row expects, so a lookup that writes the id on failure, or a
    // message on success, shows up.
    AVCodecID id = AV_CODEC_ID_PROBE;
    std::string errMsg = "untouched";
    EXPECT_EQ(FindCodec(c.name, c.type, id, c.strict, c.encoder, errMsg), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(id, c.id) << c.name;
      EXPECT_EQ(errMsg, "untouched") << c.name;
    } else {
      EXPECT_EQ(id, AV_CODEC_ID_PROBE) << c.name << ": the id stays as it was";
      EXPECT_EQ(errMsg, c.errMsg) << c.name;
    }
  }
}

}  // namespace
}  // namespace engine

/*
 * Turns a codec name given by the user into a codec id, looking it up among the encoders or the
 * decoders as asked. FindCodec checks that the name exists, then that the codec's media type
 * matches, then the strictness, and stops at the first failure with its message. The helpers only
 * choose between the encoder and decoder lookups and build the experimental warning.
 */
#include "engine/setup/find_codec.h"

#include "platform/format.h"

namespace engine {

namespace {

// Below this strictness experimental codecs are allowed (FF_COMPLIANCE_EXPERIMENTAL).
constexpr int kStrictExperimental = -2;

bool IsExperimental(const AVCodec* ACodec) { return (ACodec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0; }

const AVCodec* FindByName(const std::string& AName, bool AEncoder) {
  return AEncoder ? media::ff::avcodec.avcodec_find_encoder_by_name(AName.c_str())
                  : media::ff::avcodec.avcodec_find_decoder_by_name(AName.c_str());
}

const AVCodec* FindById(AVCodecID AId, bool AEncoder) {
  return AEncoder ? media::ff::avcodec.avcodec_find_encoder(AId) : media::ff::avcodec.avcodec_find_decoder(AId);
}

std::string ExperimentalText(const AVCodec& ACodec, const char* AKind, bool AEncoder) {
  std::string text = platform::Format(
      "%s '%s' is experimental and might produce bad results.\r\nAdd '-strict experimental' if you want to use it.",
      AKind, ACodec.name);
  // The codec found by id can be ACodec itself; the experimental test then leaves the suggestion
  // out.
  const AVCodec* alternative = FindById(ACodec.id, AEncoder);
  if (alternative && !IsExperimental(alternative)) {
    text += "\r\n" + platform::Format("Or use the non experimental %s '%s'.", AKind, alternative->name);
  }
  return text;
}

}  // namespace

bool FindCodec(const std::string& AName, AVMediaType AType, AVCodecID& ACodecId, int AStrict, bool AEncoder,
               std::string& AErrMsg) {
  if (AName.empty()) {
    ACodecId = AV_CODEC_ID_NONE;
    return true;
  }
  const char* kind = AEncoder ? "encoder" : "decoder";
  const AVCodec* codec = FindByName(AName, AEncoder);
  if (!codec) {
    AErrMsg = platform::Format("Unknown %s '%s'", kind, AName);
    return false;
  }
  // An audio codec name given for a video stream, for example, fails here.
  if (codec->type != AType) {
    AErrMsg = platform::Format("Invalid %s type '%s'", kind, AName);
    return false;
  }
  // Strictness -2 or lower lets an experimental codec through; at 0, since 0 > -2, it is rejected.
  if (IsExperimental(codec) && AStrict > kStrictExperimental) {
    AErrMsg = ExperimentalText(*codec, kind, AEncoder);
    return false;
  }
  ACodecId = codec->id;
  return true;
}

}  // namespace engine

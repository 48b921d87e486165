#pragma once

// The codec lookup by name that opening inputs (forced decoders) and creating
// output streams (chosen encoders) share.

#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

// Looks the codec AName up among the encoders (AEncoder) or the decoders and
// checks that it suits a stream of AType.
//
// An empty name chooses nothing: ACodecId becomes AV_CODEC_ID_NONE, result
// true. A found codec of that type gives its id in ACodecId, result true,
// unless it is experimental while AStrict is above -2 ("experimental").
// Otherwise the result is false, ACodecId is left as it is and AErrMsg holds
// the reason ("encoder" or "decoder" for <kind>):
//   "Unknown <kind> '<name>'"
//   "Invalid <kind> type '<name>'"
//   "<kind> '<codec>' is experimental and might produce bad results.\r\n
//    Add '-strict experimental' if you want to use it." followed, when the
//    codec registered first for the same id is not experimental, by
//    "\r\nOr use the non experimental <kind> '<that codec>'."
// The media libraries must be loaded.
bool FindCodec(const std::string& AName, AVMediaType AType, AVCodecID& ACodecId, int AStrict, bool AEncoder,
               std::string& AErrMsg);

}  // namespace engine

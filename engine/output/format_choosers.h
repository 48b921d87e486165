#pragma once

// Matching an output stream's requested audio and picture formats to what its
// encoder supports. The choosers never fail: they log what they change (as
// ASender, at llWarning, or llError for a lost losslessness) and substitute.

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

// Leaves AEnc's sample format alone when ACodec is null, lists no formats or
// lists the requested one; otherwise switches to the codec's first listed
// format with a warning.
void ChooseSampleFormat(const void* ASender, AVCodecContext& AEnc, const AVCodec* ACodec);

// When ACodec lists sample rates, AEnc's rate becomes the listed rate nearest
// to it (the earlier one on a tie), with a warning when it differs.
void ChooseSampleRate(const void* ASender, AVCodecContext& AEnc, const AVCodec* ACodec);

// Leaves AEnc's pixel format alone when ACodec is null, lists no formats or
// accepts the requested one; otherwise the codec's first listed format is
// used, with a warning unless no format was requested. Below normal standard
// compliance, MJPEG and lossless JPEG accept their wider lists of formats.
void ChoosePixelFormat(const void* ASender, AVCodecContext& AEnc, const AVCodec* ACodec);

}  // namespace engine

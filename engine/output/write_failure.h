#pragma once

// A write into an output that fails names the output and the reason, as in
// "/mnt/small/out.mp4: No space left on device". The muxer calls give an
// error code; a buffered write that failed on its way to the file is kept
// in the output's I/O context (AVIOContext::error) instead.

#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

// The error that AResult, the result of a muxer call on AContext, stands
// for: AResult when negative, else the error the output's I/O context kept,
// else AResult.
int WriteResult(const AVFormatContext& AContext, int AResult);

// "<the output's path>: <the reason AErrorCode gives>".
std::string WriteFailureText(const AVFormatContext& AContext, int AErrorCode);

// Raises FFmpegException with WriteFailureText when WriteResult(AContext,
// AResult) is an error.
void CheckWrite(const AVFormatContext& AContext, int AResult);

}  // namespace engine

/*
 * Maps a muxer call's result to the write error it stands for and, through CheckWrite, raises that
 * error named with the output's path.
 */
#include "engine/output/write_failure.h"

#include "engine/ffmpeg_exception.h"
#include "media/ffmpeg/error_text.h"

namespace engine {

int WriteResult(const AVFormatContext& AContext, int AResult) {
  if (AResult < 0) return AResult;
  // Checked only after a nonnegative result, so the muxer's own error code wins over the error the
  // I/O context kept.
  if (AContext.pb && AContext.pb->error < 0) return AContext.pb->error;
  return AResult;
}

std::string WriteFailureText(const AVFormatContext& AContext, int AErrorCode) {
  return media::ErrorText(AContext.url ? AContext.url : "", AErrorCode);
}

void CheckWrite(const AVFormatContext& AContext, int AResult) {
  const int result = WriteResult(AContext, AResult);
  if (result < 0) throw FFmpegException(WriteFailureText(AContext, result));
}

}  // namespace engine

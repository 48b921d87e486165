#include "media/probe/probe_verdict.h"

#include <cctype>
#include <cerrno>

#include "media/ffmpeg/error_text.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/ffmpeg/interrupt_cb.h"
#include "media/text/text_utils.h"

namespace media {

namespace {

// The error numbers with which opening a file fails before any byte of it
// is read. EIO is not one: demuxers give it for a header that ends early.
bool OpeningError(int AErrorNumber) {
  switch (AErrorNumber) {
    case EACCES: case EPERM: case ENOENT: case ENOTDIR: case ELOOP: case ENAMETOOLONG:
    case EISDIR: case ENXIO: case ENODEV: case EMFILE: case ENFILE: case ENOMEM:
      return true;
    default:
      return false;
  }
}

// The error number inside a library error code, or 0 for the library's own tags.
int ErrorNumberOf(int AErrorCode) {
  return AErrorCode < 0 && AErrorCode > -4096 ? -AErrorCode : 0;
}

struct AVIODeleter {
  void operator()(AVIOContext* p) const { ff::avformat.avio_closep(&p); }
};

}  // namespace

bool FormatRecognised(const std::string& AFileName) {
  AVIOContext* opened = nullptr;
  const AVIOInterruptCB interrupt = MakeInterruptCB();
  if (ff::avformat.avio_open2(&opened, UTF8Name(AFileName).c_str(), AVIO_FLAG_READ, &interrupt, nullptr) < 0) {
    return false;
  }
  const std::unique_ptr<AVIOContext, AVIODeleter> io(opened);
  const AVInputFormat* format = nullptr;
  const int score = ff::avformat.av_probe_input_buffer2(io.get(), &format, UTF8Name(AFileName).c_str(), nullptr, 0, 0);
  // Past the retry score the head itself was recognised; a guess from the
  // file's extension alone, once all was read, scores below it.
  return format && score > AVPROBE_SCORE_RETRY;
}

TProbeVerdict FailedLoadVerdict(const TCustomDecoder& AProbe, const std::string& AFileName) {
  const TLoadFailure& failure = AProbe.LastFailure();
  const int errorNumber = ErrorNumberOf(failure.ErrorCode);
  switch (failure.Step) {
    case TLoadStep::None:
      return {};
    case TLoadStep::Checked:
      return errorNumber ? TProbeVerdict{TUnconvertible::Unreadable, errorNumber} : TProbeVerdict{};
    case TLoadStep::Opened:
      if (OpeningError(errorNumber)) return {TUnconvertible::Unreadable, errorNumber};
      if (failure.ErrorCode == AVERROR_EXIT) return {};  // given up, not judged
      break;
    case TLoadStep::Analysed:
      if (failure.StreamCount == 0) return {TUnconvertible::NotVideo};
      break;
  }
  return {FormatRecognised(AFileName) ? TUnconvertible::CutShort : TUnconvertible::NotVideo};
}

TProbeVerdict LoadedVerdict(const TCustomDecoder& AProbe) {
  const bool media = AProbe.AudioStreamCount() > 0 || AProbe.VideoStreamCount() > 0;
  return media ? TProbeVerdict{} : TProbeVerdict{TUnconvertible::NotVideo};
}

std::string VerdictText(const TProbeVerdict& AVerdict) {
  switch (AVerdict.Kind) {
    case TUnconvertible::None:
      return {};
    case TUnconvertible::NotVideo:
      return "not a video file";
    case TUnconvertible::CutShort:
      return "cut short before its first picture";
    case TUnconvertible::Unreadable: {
      std::string cause = ErrorMessage(AVERROR(AVerdict.ErrorNumber));
      for (char& c : cause) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return "cannot be read: " + cause;
    }
  }
  return {};
}

}  // namespace media

#include "media/subtitles/side_file_check.h"

#include <cerrno>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/subtitles/side_file_reason.h"
#include "media/text/text_utils.h"

namespace media {

namespace {

constexpr int kIOBufferSize = 32 * 1024;

int ReadSidePiece(void* AOpaque, uint8_t* ABuffer, int ASize) {
  const int count = static_cast<TSideFileReader*>(AOpaque)->Read(ABuffer, ASize);
  if (count < 0) return AVERROR(EIO);
  return count == 0 ? AVERROR_EOF : count;
}

bool SaneCue(const AVPacket& APacket) {
  return APacket.pts != AV_NOPTS_VALUE && APacket.pts >= 0 && APacket.duration >= 0;
}

struct TCueCount {
  int64_t Sane = 0;
  std::string Reason;  // a read that failed
};

// The cues of AFile with a sane time, read through an I/O context over the
// reader, so that a UTF-16 file reaches the demuxer as UTF-8.
TCueCount CountCues(const TSideFile& AFile) {
  TSideFileReader reader(AFile.Path);
  if (!reader.Reason().empty()) return {0, reader.Reason()};
  auto* buffer = static_cast<unsigned char*>(ff::avutil.av_malloc(kIOBufferSize));
  OwnIOContextPtr io(buffer ? ff::avformat.avio_alloc_context(buffer, kIOBufferSize, 0, &reader, ReadSidePiece,
                                                              nullptr, nullptr)
                            : nullptr);
  PacketPtr packet = MakePacket();
  AVFormatContext* context = io && packet ? ff::avformat.avformat_alloc_context() : nullptr;
  if (!context) {
    if (!io) ff::avutil.av_free(buffer);
    return {0, SideUnreadableReason(ENOMEM)};
  }
  context->pb = io.get();
  const AVInputFormat* format = ff::avformat.av_find_input_format(SubtitleDemuxerName(AFile.Format));
  // A failed open frees the context.
  if (!format || ff::avformat.avformat_open_input(&context, UTF8Name(AFile.Path).c_str(), format, nullptr) < 0) {
    return {0, reader.Reason()};
  }
  const InputFormatContextPtr input(context);
  TCueCount cues;
  int result = 0;
  while ((result = ff::avformat.av_read_frame(input.get(), packet.get())) >= 0) {
    const PacketContentsHold hold(packet.get());
    if (SaneCue(*packet)) ++cues.Sane;
  }
  if (result != AVERROR_EOF) cues.Reason = reader.Reason();
  return cues;
}

}  // namespace

TSideFileCheck CheckSideFile(const TSideFile& AFile, const std::string& ALanguage) {
  TSideFileCheck check;
  check.Reason = AFile.Refusal;
  if (!check.Usable()) return check;
  check.Encoding = ReadSideFileEncoding(AFile.Path, AFile.Format, ALanguage);
  check.Reason = check.Encoding.Reason;
  if (!check.Usable()) return check;
  if (check.Encoding.Blank) {
    check.Reason = kSideEmpty;
    return check;
  }
  const TCueCount cues = CountCues(AFile);
  check.CueCount = cues.Sane;
  if (!cues.Reason.empty()) {
    check.Reason = cues.Reason;
  } else if (cues.Sane == 0) {
    // Text with the format's cue marks whose times the demuxer could not
    // take, or something else altogether.
    check.Reason = check.Encoding.HasCueMark ? kSideBrokenTimes : kSideNotSubtitle;
  }
  return check;
}

}  // namespace media

/*
 * Resolves "stream:<address>:<private data>" names to registered host stream objects and wraps
 * them in custom I/O contexts whose callbacks forward reads, writes and seeks to the stream.
 * Registration is counted, so a stream registered twice stays resolvable until it is unregistered
 * twice. Each context opened here is recorded, so the close functions can tell it from a
 * library-opened one: ours is flushed and freed with the stream left open, others go to
 * avio_closep. The shared sets are only touched under one mutex.
 */
#include "media/io/host_stream_io.h"

#include <cstdint>
#include <mutex>
#include <set>

#include "platform/str_convert.h"

namespace media {

namespace {

constexpr std::string_view kPrefix = "stream:";
constexpr int kBufferSize = 64 * 1024;

std::mutex registryLock;
// A multiset: each RegisterHostStream adds one count and each UnregisterHostStream removes one.
std::multiset<platform::TStream*> streams;  // guarded by registryLock
std::set<const AVIOContext*> contexts;            // ours; guarded by registryLock

platform::TStream* FindStream(const std::string& AName) {
  if (!IsHostStreamName(AName)) return nullptr;
  const size_t end = AName.find(':', kPrefix.size());
  // The address lies between the prefix and the next colon: "stream:140:x" gives end 10, so length
  // 10 - 7 = 3 and "140"; with no further colon, npos takes the rest.
  const std::string address = AName.substr(kPrefix.size(), end == std::string::npos ? end : end - kPrefix.size());
  int64_t value = 0;
  if (!platform::TryStrToInt64(address, value)) return nullptr;
  // The number is only returned as a stream after the registry confirms it below.
  auto* stream = reinterpret_cast<platform::TStream*>(static_cast<uintptr_t>(value));
  std::lock_guard guard(registryLock);
  return streams.count(stream) ? stream : nullptr;
}

int ReadPacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
  const int64_t read = static_cast<platform::TStream*>(AOpaque)->Read(ABuffer, ASize);
  if (read < 0) return AVERROR(EIO);
  // A zero-byte read is reported as end of file, a negative one as an I/O error.
  return read == 0 ? AVERROR_EOF : static_cast<int>(read);
}

int WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
  const int64_t written = static_cast<platform::TStream*>(AOpaque)->Write(ABuffer, ASize);
  return written == ASize ? ASize : AVERROR(EIO);
}

int64_t SeekStream(void* AOpaque, int64_t AOffset, int AWhence) {
  auto* stream = static_cast<platform::TStream*>(AOpaque);
  // AVSEEK_SIZE asks for the total size rather than a move.
  if (AWhence & AVSEEK_SIZE) return stream->Size();
  // The AVSEEK_FORCE bit is cleared so the stream sees a plain whence value.
  const int64_t position = stream->Seek(AOffset, AWhence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(EIO) : position;
}

bool TakeOwnContext(const AVIOContext* AContext) {
  std::lock_guard guard(registryLock);
  // Erasing both tests ownership and makes sure each context is freed only once.
  return contexts.erase(AContext) > 0;
}

void FreeHostStreamIO(AVIOContext*& AContext) {
  // Buffered output must reach the stream before the context goes away.
  if (AContext->write_flag) ff::avformat.avio_flush(AContext);
  // The buffer is freed through the context, which may hold a different one than was allocated.
  ff::avutil.av_freep(&AContext->buffer);
  ff::avformat.avio_context_free(&AContext);
}

}  // namespace

std::string HostStreamName(const platform::TStream& AStream, const std::string& APrivateData) {
  return std::string(kPrefix) + std::to_string(reinterpret_cast<uintptr_t>(&AStream)) + ":" + APrivateData;
}

bool IsHostStreamName(const std::string& AName) { return AName.compare(0, kPrefix.size(), kPrefix) == 0; }

void RegisterHostStream(platform::TStream& AStream) {
  std::lock_guard guard(registryLock);
  streams.insert(&AStream);
}

void UnregisterHostStream(platform::TStream& AStream) {
  std::lock_guard guard(registryLock);
  if (auto it = streams.find(&AStream); it != streams.end()) streams.erase(it);
}

AVIOContext* OpenHostStreamIO(const std::string& AName, bool AWrite, std::string& AError) {
  platform::TStream* stream = FindStream(AName);
  if (!stream) {
    AError = AName + ": no such stream object";
    return nullptr;
  }
  auto* buffer = static_cast<unsigned char*>(ff::avutil.av_malloc(kBufferSize));
  // A reading context gets only the read callback, a writing one only the write callback.
  AVIOContext* context = buffer ? ff::avformat.avio_alloc_context(buffer, kBufferSize, AWrite ? 1 : 0, stream,
                                                                  AWrite ? nullptr : ReadPacket,
                                                                  AWrite ? WritePacket : nullptr, SeekStream)
                                : nullptr;
  if (!context) {
    ff::avutil.av_free(buffer);
    AError = AName + ": out of memory";
    return nullptr;
  }
  std::lock_guard guard(registryLock);
  contexts.insert(context);
  return context;
}

void CloseAVIO(AVIOContext** APb) {
  if (!*APb) return;
  if (TakeOwnContext(*APb)) {
    FreeHostStreamIO(*APb);
    *APb = nullptr;
    return;
  }
  ff::avformat.avio_closep(APb);
}

void CloseInputContext(AVFormatContext* AContext) {
  // The context is taken before closing, because the closed format context is freed and the
  // library leaves custom I/O open.
  AVIOContext* pb = AContext && (AContext->flags & AVFMT_FLAG_CUSTOM_IO) ? AContext->pb : nullptr;
  ff::avformat.avformat_close_input(&AContext);
  if (pb && TakeOwnContext(pb)) FreeHostStreamIO(pb);
}

}  // namespace media

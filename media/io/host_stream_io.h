#pragma once

// Reading and writing a host program's stream object (platform::TStream)
// through the media libraries, under a name of the form
// "stream:<address>:<private data>" that the encoder component builds.
//
// Only registered streams resolve: a name is never taken as a pointer on
// its own, so a file named like a stream cannot make the process touch
// memory that is not a live stream object. Thread-safe.

#include <string>

#include "media/ffmpeg/ffmpeg_api.h"
#include "platform/stream.h"

namespace media {

// "stream:%d:%s" with the stream's address as a decimal number.
std::string HostStreamName(const platform::TStream& AStream, const std::string& APrivateData);
bool IsHostStreamName(const std::string& AName);

// While registered, AStream can be opened under its names.
void RegisterHostStream(platform::TStream& AStream);
void UnregisterHostStream(platform::TStream& AStream);

// An I/O context over the registered stream that AName names, for reading or
// (AWrite) writing. Null when AName names no registered stream, with the
// reason in AError.
AVIOContext* OpenHostStreamIO(const std::string& AName, bool AWrite, std::string& AError);

// Closes an I/O context: one over a host stream is flushed and freed (the
// stream stays open: it belongs to the host); any other is closed with
// avio_closep. *APb becomes null.
void CloseAVIO(AVIOContext** APb);

// avformat_close_input, then the freeing of a host-stream I/O context that
// the input read through (the library leaves such a context alone).
void CloseInputContext(AVFormatContext* AContext);

}  // namespace media

#pragma once

// The per-stream step of opening an input: a record and a decoder context for
// every stream of the opened file, set up by media type.

#include <memory>
#include <vector>

#include "engine/engine_options.h"
#include "engine/records.h"
#include "media/options/ff_options.h"

namespace engine {

// The records of one input file's streams and, parallel to them, the decoder
// of each (null for data, attachments and streams of no media type).
struct TNewInputStreams {
  std::vector<std::unique_ptr<TAVInputStream>> Streams;
  std::vector<const AVCodec*> Codecs;
};

// Makes the records of the streams of AContext (input file number
// AFileIndex), in stream order: file_index, st, discard = 1 and a decoder
// context filled from the stream, with the thread count, the generic options
// of its kind, reduced resolution and the discard level of the options. An
// audio stream passes its channel layout and sample format to the options.
// ALogSender is the engine that logs. Raises FFmpegException "invalid
// codec_type" for a stream of an unexpected media type.
TNewInputStreams SetUpInputStreams(AVFormatContext& AContext, int32_t AFileIndex, TEngineOptions& AOptions,
                                   media::TFFOptions& AGeneric, const void* ALogSender);

}  // namespace engine

#pragma once

// Small steps shared by the routines that create output streams (internal to
// the engine; output_streams.cpp).

#include <string>

#include "engine/records.h"

namespace engine {

// Gives AOst a fresh encoder context with the defaults of ACodec (generic
// defaults when ACodec is null); raises FFmpegException "Could not alloc
// stream" when there is no memory for it.
void ReplaceEncoderContext(TAVOutputStream& AOst, const AVCodec* ACodec);

// Stores a non-empty ALanguage as the stream's "language" metadata and
// empties it.
void StoreLanguage(AVStream& AStream, std::string& ALanguage);

// Fills the library stream's codec parameters from the record's encoder
// context, so that the stream shows its kind, codec and settings before the
// set-up completes them.
void SyncStreamParameters(const TAVOutputStream& AOst);

}  // namespace engine

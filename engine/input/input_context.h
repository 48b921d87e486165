#pragma once

// The steps of opening an input that prepare and check its format context:
// the forced format, the demuxer options of the open, the forced decoders,
// the program selection and telling local files from other inputs.

#include <string>

#include "engine/engine_options.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/options/ff_options.h"

namespace engine {

// The input format named by AFormatName, which is then cleared; null (and
// nothing cleared) when no format is forced. A name the library does not know
// raises FFmpegException "Unknown input format: "<name>"" and stays set.
const AVInputFormat* TakeForcedInputFormat(std::string& AFormatName);

// A fresh format context for an input, with the generic options for decoding
// applied, the interrupt callback of the interrupt registry and non-blocking
// reads. Raises FFmpegException "avformat_alloc_context failed".
media::OutputFormatContextPtr NewInputContext(media::TFFOptions& AGeneric);

// The options handed to the demuxer when the input opens: the picture and
// sound parameters of the options (frame rate, size, pixel format, sample
// rate, channels, video channel and standard, under the names that raw
// demuxers and capture devices take) and the recorded generic options that
// belong to a demuxer's private options. Null when there are none.
media::DictionaryPtr InputOpenOptions(const TEngineOptions& AOptions, const media::TFFOptions& AGeneric);

// Sets the forced video, audio and subtitle decoders of the options on the
// context (its codec ids), each checked by FindCodec with the strictness of
// its kind's default codec options. False with FindCodec's text in AErrMsg at
// the first that fails.
bool ForceInputDecoders(AVFormatContext& AContext, const TEngineOptions& AOptions, const media::TFFOptions& AGeneric,
                        std::string& AErrMsg);

// Keeps only the streams of the program AProgramId: every stream and every
// other program discards all, the streams of that program discard nothing.
// False when the input has no program of that id.
bool SelectProgram(AVFormatContext& AContext, int AProgramId);

// The loop flag of the input: demuxers that can loop (image sequences) loop
// when ALoop is set.
void SetInputLoop(AVFormatContext& AContext, bool ALoop);

// The path of the local file that the opened input AContext reads from the
// name AFileName; empty for devices, generated inputs and network URLs.
std::string LocalInputPath(const AVFormatContext& AContext, const std::string& AFileName);

}  // namespace engine

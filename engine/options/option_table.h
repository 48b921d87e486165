#pragma once

// The engine's option table (internal to the engine): the names that
// TCustomFFmpeg::SetExtOption knows, in dispatch order, and their handlers.
// Handlers get the engine, the option name and the value; they raise
// FFmpegException (or platform::EConvertError for numbers) to refuse.

#include <string>

#include "engine/custom_ffmpeg.h"

namespace engine {

class TOptionTable {
 public:
  using THandler = void (*)(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);

  // SetExtOption: the handler of AName, or the generic option setter.
  static void Apply(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);

  // The generic option setter of the engine's store; false when it refuses
  // (the reason is in media::LastOptionError()).
  static bool SetGeneric(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  // The same, raising the setter's reason when it refuses and the engine
  // halts on invalid options.
  static void SetGenericOrFail(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);

  // The codec choice of a kind ("acodec", "vcodec", "scodec", "dcodec"; any
  // other kind raises "Invalid parameter "%s""): "copy" turns stream copy on,
  // another value names the codec, an empty value changes nothing.
  static void CodecChoice(TCustomFFmpeg& AEngine, const std::string& AKind, const std::string& AValue);

  static TEngineOptions& Options(TCustomFFmpeg& AEngine) { return AEngine; }

  // Simple fields (option_table.cpp).
  template <bool TEngineOptions::*Field>
  static void Flag(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  template <typename Number, Number TEngineOptions::*Field>
  static void NumberField(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  template <int32_t TEngineOptions::*Field>
  static void PositiveInt(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  template <int Index>
  static void MaxFrames(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  template <int64_t TEngineOptions::*Field>
  static void Duration(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  template <std::string TEngineOptions::*Field>
  static void Text(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  template <std::string TEngineOptions::*Field>
  static void NonEmptyText(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);

  // Handlers of option_table.cpp.
  static void DoNothing(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void LogLevel(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void TimeLimit(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void RecordingTime(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Timestamp(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Target(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Threads(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Preset(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Codec(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void NewStream(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);

  // Video and audio values (value_options.cpp).
  static void BitRate(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void FrameRate(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void FrameSize(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Aspect(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void PixelFormat(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void SampleFormat(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void RemovedCrop(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void RemovedPad(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void QScale(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Pass(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void PassLogFile(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void TopFieldFirst(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Tag(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Matrix(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void VStats(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);

  // Filters and hooks (filter_options.cpp).
  static void BitstreamFilter(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void VideoHook(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);

  // Maps and other structured values (map_options.cpp).
  static void Map(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void MapMetaDataDeprecated(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void MapMetadata(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void MapChapters(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void ItsScale(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void Metadata(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
  static void StreamId(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue);
};

}  // namespace engine

#pragma once

// The set-up of a run (the first phase of TCustomFFmpeg::Transcode): checks
// the prepared inputs and outputs, builds the output stream table, maps every
// output stream to an input stream, derives the parameters of every output
// stream (stream copy or encoding), opens the encoders and decoders, sets the
// initial input time stamps, copies metadata and chapters, writes the output
// headers, prints the stream mapping and starts the clock of the loop.
//
// Every failure raises FFmpegException with the message the user sees; the
// caller releases the run state. Runs on the run's thread.

#include <string>

#include "engine/custom_ffmpeg.h"
#include "engine/run_state.h"

namespace engine {

// The media type of an output stream (its encoder context's) and of an input
// stream (its parameters').
AVMediaType OutputType(const TAVOutputStream& AOst);
AVMediaType InputType(const TAVInputStream& AIst);

class TTranscodeSetup {
 public:
  TTranscodeSetup(TCustomFFmpeg& AEngine, TRunState& ARun) : e_(AEngine), run_(ARun) {}

  // All steps in order (transcode_setup.cpp).
  void Run();

 private:
  // transcode_setup.cpp
  void StartRateEmulation();
  void CountOutputStreams();
  // ": <names> has no audio or video stream" for the inputs without any
  // stream, to end the message of an output left without streams; empty
  // when every input has one.
  std::string InputsWithoutStreams() const;
  void CheckStreamMaps() const;
  void BuildStreamTable();
  void AllocateOutputBuffer();
  void InitInputTimestamps();
  void WriteHeaders();
  void LogSdp();
  void StartClock();
  // The formats of the outputs (only output 0 in join mode) and the stream
  // mapping lines, as printed at the end of the set-up and before a failure.
  void DumpFormatsAndMapping() const;
  void DumpOutputFile(int AFileIndex) const;
  void LogStreamMapping() const;
  // Logs AMessage at llError after the dump and raises it.
  [[noreturn]] void FailDumped(const std::string& AMessage) const;

  // stream_mapping.cpp
  void MapStreams();
  void SearchFrameThresholds();
  bool ExcludedByProgram(const TAVInputStream& AIst) const;
  bool Selectable(const TAVInputStream& AIst, AVMediaType AType) const;
  int FindSource(const TAVOutputStream& AOst, AVMediaType AType);
  int FindReusableSource(const TAVOutputStream& AOst, AVMediaType AType);
  void MapOneStream(int AIndex);

  // codec_setup.cpp
  void SetStreamParameters(int AIndex);
  void SetStreamCopyParameters(TAVOutputStream& AOst, TAVInputStream& AIst);
  void CopyVideoParameters(TAVOutputStream& AOst, TAVInputStream& AIst);
  void CopyAudioParameters(TAVOutputStream& AOst, TAVInputStream& AIst);
  // Stream copy passes no decoded picture or sound: raise when something
  // that works on them is set.
  void CheckVideoCopyHooks() const;
  void CheckAudioCopyHooks() const;

  // encode_setup.cpp
  void SetEncodingParameters(TAVOutputStream& AOst, TAVInputStream& AIst);
  void SetAudioEncoding(TAVOutputStream& AOst, TAVInputStream& AIst);
  void SetVideoEncoding(TAVOutputStream& AOst, TAVInputStream& AIst);
  void SetVideoFrameRate(TAVOutputStream& AOst, TAVInputStream& AIst);
  static void CarryColourTags(AVCodecContext& ACodec, const AVCodecContext& AInput);
  // The turn AOst undoes: its input's display turn when the stream puts
  // pictures upright and the turn is a quarter-turn multiple, else none.
  // AName names the input stream in the log.
  void SetVideoTurn(TAVOutputStream& AOst, const TAVInputStream& AIst, const std::string& AName);
  void OpenTwoPassFile(TAVOutputStream& AOst, int AIndex);

  // open_codecs.cpp
  void OpenEncoders();
  void OpenEncoder(TAVOutputStream& AOst);
  void OpenDecoders();
  void OpenDecoder(TAVInputStream& AIst, size_t AIndex);

  // metadata_setup.cpp
  void ApplyMetadataMaps();
  AVDictionary** MetadataOf(AVFormatContext& AContext, const TAVMetaDataMap& AMap) const;
  void CopyGlobalMetadata();
  void ApplyChapterMaps();
  void CopyChapters(int AInputFile, int AOutputFile);

  TCustomFFmpeg& e_;  // the engine whose run this is
  TRunState& run_;    // the run's state, filled here
};

}  // namespace engine

#pragma once

// One conversion task of the encoder component: an engine with, per input,
// a probe attached to the opened input and a private copy of the option
// record the input was added with, and per output a copy of its record.

#include <memory>
#include <string>
#include <vector>

#include "encoder/option_records.h"
#include "encoder/option_text.h"
#include "engine/custom_ffmpeg.h"
#include "media/decode/ff_decoder.h"
#include "media/subtitles/side_file_reader.h"
#include "platform/stream.h"

namespace encoder {

class TCustomEncoder;

// name=value entries of the codec choices of an output (def_ entries and the
// codec lines of its option text), in order.
using TCodecList = std::vector<TOptionLine>;

class TFFmpeg : public engine::TCustomFFmpeg {
 public:
  // AMaxFiles: capacity of inputs and of outputs (1..512).
  TFFmpeg(int AMaxFiles, TCustomEncoder* AParent);
  ~TFFmpeg() override;

  TCustomEncoder* Parent() const { return FParent; }
  void SetVerbose(int AValue) { Fverbose = AValue; }
  // Lets this task open AStream under its "stream:" names, until the task
  // is freed.
  void UseHostStream(platform::TStream& AStream);

  int InputFileCount() const { return static_cast<int>(Finput_files.size()); }
  // The probe of input I, made at first use; owned by the task.
  TFFDecoder& GetDecoder(int I);
  // Attaches the probe of input I to that input's opened format context
  // (the probe does not close it).
  void AttachDecoder(int I);
  // Stores a copy of AOptions as the record of input (output) I, starting
  // from the record defaults; the caller keeps its own record.
  void SetInputOptions(int I, const TInputOptions& AOptions);
  void SetOutputOptions(int I, const TOutputOptions& AOptions);
  // The record of input (output) I back to the defaults, when there is one.
  void ResetInputOptions(int I);
  void ResetOutputOptions(int I);
  const TInputOptions* InputOptions(int I) const { return FInputOptions.at(static_cast<size_t>(I)).get(); }
  const TOutputOptions* OutputOptions(int I) const { return FOutputOptions.at(static_cast<size_t>(I)).get(); }

  // Applies option text: every line by name with SetExtOption, in order,
  // except the per-stream lines (newvideo, newaudio, newsubtitle, newdata)
  // and the filter lines (vf, vfilters), and, on the output side, the codec
  // and size lines (acodec, vcodec, scodec, dcodec, s), which an output
  // takes through its codec list.
  void ApplyExtOptions(const std::string& AText, bool AIsInput);
  // Applies an input record before its file opens: option text, forced
  // format, start time, program.
  void ApplyInputRecord(const TInputOptions& AOptions);
  // Applies an output record before its file opens: codec list, target,
  // codec defaults and preset file, option text, the record's fields, frame
  // size and filters, hooks. Returns the codec list for ApplyStreamLines.
  TCodecList ApplyOutputRecord(const TOutputOptions& AOptions);
  // After the output has opened: the streams that the option text adds,
  // each with its codec (and size and filters for video) from ACodecs.
  void ApplyStreamLines(const TOutputOptions& AOptions, TCodecList& ACodecs);
  // Opens the task's one input AInputName and one output AOutputName with
  // the records stored for them, as AddTask and SetOutputFile open them.
  // Runs where the task starts; a refused option or a file that cannot be
  // opened raises with the reason.
  // After the input: AExtraInputs (inputs 1, 2, ... of the records), each
  // opened with its record; one that cannot be opened is left out with a
  // note and its tracks go with it.
  void OpenRecordedFiles(const std::string& AInputName, const std::string& AOutputName);
  // The task's inputs after the first, for OpenRecordedFiles (task_tracks.cpp).
  void SetExtraInputs(std::vector<TInputOptions> AExtraInputs) { FExtraInputs = std::move(AExtraInputs); }

 private:
  void ApplyRecordFields(const TOutputOptions& AOptions);
  void ApplyAudioFields(const TOutputOptions& AOptions);
  void ApplyVideoFields(const TOutputOptions& AOptions);
  void ApplyStreamInfo(const TStreamInfo& AInfo);
  void ApplyHooks(const TOutputOptions& AOptions);
  // --- task_tracks.cpp: side inputs and the tracks an output lists ---
  // Opens FExtraInputs after the first input; for each, the engine's file
  // number, or -1 when it was left out (with a note).
  std::vector<int> OpenExtraInputs();
  // Opens one of them; the reason in words when it cannot be used.
  std::string OpenExtraInput(const TInputOptions& AOptions);
  // The file the engine reads for side file APath: a UTF-8 copy of a UTF-16
  // one (the text demuxers lose a character that starts a line of UTF-16),
  // kept until the task goes; else APath. AReason says why a copy failed.
  std::string ReadableSideFile(const std::string& APath, std::string& AReason);
  // The output record's tracks for the engine, their inputs counted as
  // AFiles numbers the engine's files (a track of an input left out goes).
  static std::vector<engine::TOutputTrack> EngineTracks(const std::vector<TTrackMap>& ATracks,
                                                         const std::vector<int>& AFiles);

  // A generic option whose refusal does not matter.
  void TrySetOption(const char* AName, int64_t AValue);
  // Applies the first AName entry of ACodecs and removes it, or else the
  // def_ entry of AName.
  void TakeCodecEntry(TCodecList& ACodecs, const std::string& AName);

  TCustomEncoder* const FParent;
  std::vector<std::unique_ptr<TFFDecoder>> FDecoders;          // per input; main thread
  std::vector<std::unique_ptr<TInputOptions>> FInputOptions;   // per input; main thread
  std::vector<std::unique_ptr<TOutputOptions>> FOutputOptions; // per output; main thread
  std::vector<platform::TStream*> FHostStreams;                // registered for this task; main thread
  std::vector<TInputOptions> FExtraInputs;                     // set on the main thread, opened on the task's
  std::vector<std::unique_ptr<media::TSideFileCopy>> FSideCopies;  // UTF-8 copies of UTF-16 side files; task's thread
};

}  // namespace encoder

/*
 * Builds a conversion task on the engine base. Probes and option records sit in vectors sized to
 * the capacity and are filled at first use. OpenRecordedFiles turns the stored records into engine
 * options and opens the input, the extra inputs and the output in a fixed order. Streams
 * registered with UseHostStream stay registered until the destructor, which stops the run, waits
 * on both events, clears callbacks and owned objects, releases the engine's files, and only then
 * unregisters the streams.
 */
#include "encoder/ffmpeg_task.h"

#include <stdexcept>

#include "media/io/host_stream_io.h"
#include "platform/event.h"
#include "platform/str_convert.h"

namespace encoder {

namespace {

// Exact, case-sensitive match; ApplyExtOptions lowercases names before calling.
bool IsOneOf(const std::string& AName, std::initializer_list<const char*> ANames) {
  for (const char* name : ANames) {
    if (AName == name) return true;
  }
  return false;
}

}  // namespace

TFFmpeg::TFFmpeg(int AMaxFiles, TCustomEncoder* AParent)
    : TCustomFFmpeg(AMaxFiles),
      FParent(AParent),
      FDecoders(static_cast<size_t>(AMaxFiles)),
      FInputOptions(static_cast<size_t>(AMaxFiles)),
      FOutputOptions(static_cast<size_t>(AMaxFiles)) {}

TFFmpeg::~TFFmpeg() {
  // A running conversion ends before the hooks go, so that the run thread
  // never calls a hook while it is being cleared.
  if (Converting()) Stop(true);
  platform::WaitPumping(FStopEvent);
  platform::WaitPumping(FTermEvent);
  SetOnProgress(nullptr);
  SetOnTerminate(nullptr);
  SetOnBeforeFindStreamInfo(nullptr);
  SetOnPreviewBitmap(nullptr);
  SetOnAudioHook(nullptr);
  SetOnInputVideoHook(nullptr);
  SetOnOutputVideoHook(nullptr);
  SetOnInputFrameHook(nullptr);
  SetOnOutputFrameHook(nullptr);
  // The probes go before ReleaseResources, while the format contexts they point at still exist.
  FDecoders.clear();
  FInputOptions.clear();
  FOutputOptions.clear();
  // The engine lets go of its files (and so of the host's streams) first.
  try {
    ReleaseResources();
  } catch (const std::exception&) {
    // What could not be released goes with the engine.
  }
  for (platform::TStream* stream : FHostStreams) media::UnregisterHostStream(*stream);
}

void TFFmpeg::UseHostStream(platform::TStream& AStream) {
  media::RegisterHostStream(AStream);
  FHostStreams.push_back(&AStream);
}

TFFDecoder& TFFmpeg::GetDecoder(int I) {
  std::unique_ptr<TFFDecoder>& decoder = FDecoders.at(static_cast<size_t>(I));
  if (!decoder) decoder = std::make_unique<TFFDecoder>();
  return *decoder;
}

void TFFmpeg::AttachDecoder(int I) { GetDecoder(I).SetFileHandle(Finput_files.at(static_cast<size_t>(I))->ctx.get()); }

void TFFmpeg::SetInputOptions(int I, const TInputOptions& AOptions) {
  std::unique_ptr<TInputOptions>& slot = FInputOptions.at(static_cast<size_t>(I));
  // The slot is allocated once and later calls overwrite the same object, so a pointer taken from
  // InputOptions(I) stays valid.
  if (!slot) slot = std::make_unique<TInputOptions>();
  *slot = AOptions;
}

void TFFmpeg::SetOutputOptions(int I, const TOutputOptions& AOptions) {
  std::unique_ptr<TOutputOptions>& slot = FOutputOptions.at(static_cast<size_t>(I));
  if (!slot) slot = std::make_unique<TOutputOptions>();
  *slot = AOptions;
}

void TFFmpeg::ResetInputOptions(int I) {
  // An input with no record stays without one; resetting never creates a record.
  if (auto& slot = FInputOptions.at(static_cast<size_t>(I))) InitInputOptions(*slot);
}

void TFFmpeg::ResetOutputOptions(int I) {
  if (auto& slot = FOutputOptions.at(static_cast<size_t>(I))) InitOutputOptions(*slot);
}

void TFFmpeg::ApplyExtOptions(const std::string& AText, bool AIsInput) {
  // Lines are applied in parsed order with their names lowercased, so "VF" is skipped just like
  // "vf"; the value passes unchanged.
  for (const auto& [name, value] : ParseOptionText(AText)) {
    const std::string lower = platform::LowerCase(name);
    if (IsOneOf(lower, {"newvideo", "newaudio", "newsubtitle", "newdata", "vfilters", "vf"})) continue;
    // On the output side, a line such as vcodec=libx264 is left for the codec list rather than set
    // here.
    if (!AIsInput && IsOneOf(lower, {"acodec", "vcodec", "scodec", "dcodec", "s"})) continue;
    SetExtOption(lower, value);
  }
}

void TFFmpeg::ApplyInputRecord(const TInputOptions& AOptions) {
  ApplyExtOptions(AOptions.ExtOptions, true);
  // These fields come after the option text, so they are set last.
  if (!AOptions.ForceFormat.empty()) SetExtOption("f", AOptions.ForceFormat);
  // The start time goes straight into the engine field, not through an option.
  if (AOptions.TimeStart != AV_NOPTS_VALUE) Fstart_time = AOptions.TimeStart;
  if (AOptions.ProgramID >= 0) SetExtOption("programid", std::to_string(AOptions.ProgramID));
}

void TFFmpeg::OpenRecordedFiles(const std::string& AInputName, const std::string& AOutputName) {
  // The record is dereferenced, so SetInputOptions(0, ...) and SetOutputOptions(0, ...) must have
  // run before this call.
  const TInputOptions input = *InputOptions(0);
  ApplyInputRecord(input);
  if (!OpenInputFile(AInputName)) throw std::runtime_error(LastErrMsg());
  AttachDecoder(0);
  std::vector<int> files = OpenExtraInputs();
  // Putting 0 first makes files[k] the engine number of task input k: for two extra inputs opened
  // as 1 and left out, {0, 1, -1}.
  files.insert(files.begin(), 0);
  const TOutputOptions output = *OutputOptions(0);
  // The codec list outlives the open: ApplyStreamLines takes entries from it once the output
  // exists.
  TCodecList codecs = ApplyOutputRecord(output);
  SetOutputTracks(EngineTracks(output.Tracks, files));
  if (OpenOutputFile(AOutputName, output.Join) < 0) throw std::runtime_error(LastErrMsg());
  ApplyStreamLines(output, codecs);
  if (output.Join) SetupJoin();
}

}  // namespace encoder

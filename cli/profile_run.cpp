#include "cli/profile_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/input_list.h"
#include "cli/input_names.h"
#include "cli/installed_profiles.h"
#include "cli/interrupt.h"
#include "cli/log_output.h"
#include "cli/profile_overrides.h"
#include "cli/raw_outputs.h"
#include "cli/program_folder.h"
#include "cli/progress_board.h"
#include "cli/result_lines.h"
#include "cli/terminal_text.h"
#include "encoder/ff_encoder.h"
#include "encoder/output_names.h"
#include "encoder/planned_run.h"
#include "encoder/profile_output_records.h"
#include "encoder/records_text.h"
#include "platform/language_codes.h"
#include "media/decode/ff_decoder.h"
#include "platform/event.h"

namespace cli {

namespace {

using encoder::TFileState;
using encoder::TPlannedAction;

// Files planned and converted together: enough to keep every slot busy but
// at the end of a part, few enough that a long list costs little memory.
constexpr size_t kFilesAPart = 64;

int UsageError(const std::string& AError) {
  std::fprintf(stderr, "error: %s\n%s", AError.c_str(), UsageText());
  return kExitUsage;
}

// The reason of a failed file as the user reads it: a refused existing
// output says how to replace or skip it.
std::string FailureText(const encoder::TPlannedFile& AFile, const std::string& AReason) {
  if (AFile.OutputExists && AFile.Existing == encoder::TExistingOutput::Refuse) {
    return RefusedExistingText(AReason);
  }
  return AReason;
}

// AReason without the input's name where it begins with it: the result line
// names the input already ("failed: a.mp4: Invalid data...", not
// "failed: a.mp4: a.mp4: Invalid data...").
std::string ReasonOf(const encoder::TPlannedFile& AFile, const std::string& AReason) {
  const std::string prefix = AFile.Input + ": ";
  return AReason.rfind(prefix, 0) == 0 ? AReason.substr(prefix.size()) : AReason;
}

// How a stream kind of AFile's output is made: "copied", "converted", or
// empty when the input has none (or the output leaves it out).
std::string StreamWay(bool AHas, bool ADisabled, const std::string& ACodec) {
  if (!AHas || ADisabled) return {};
  return ACodec == "copy" ? "copied" : "converted";
}

// The result of AFile with its outcome AOutcome.
TFileResult ResultOf(const encoder::TPlannedFile& AFile, const encoder::TFileOutcome& AOutcome) {
  TFileResult result;
  result.Input = AFile.Input;
  result.Output = AOutcome.Output;
  const std::string reason = ReasonOf(AFile, AOutcome.Reason);
  result.Reason = AOutcome.State == TFileState::Failed ? FailureText(AFile, reason) : reason;
  result.Seconds = AOutcome.Started ? AOutcome.Time.Elapsed() : 0;
  const encoder::TOutputOptions& output = AFile.Records.Output;
  result.Video = StreamWay(AFile.Records.HasVideo, output.DisableVideo, output.VideoCodec);
  result.Audio = StreamWay(AFile.Records.HasAudio, output.DisableAudio, output.AudioCodec);
  switch (AOutcome.State) {
    case TFileState::Done: {
      result.Status = "done";
      std::error_code error;
      const uintmax_t size = std::filesystem::file_size(AOutcome.Output, error);
      result.Bytes = error ? 0 : size;
      result.Damage = DamageNote(AOutcome.Damage);
      result.Tracks = ResultTracks(AFile.Records);
      result.TrackNotes = AFile.Records.TrackNotes;
      result.TrackNotes.insert(result.TrackNotes.end(), AOutcome.TrackNotes.begin(), AOutcome.TrackNotes.end());
      break;
    }
    case TFileState::Failed: result.Status = "failed"; break;
    case TFileState::Skipped: result.Status = "skipped"; break;
    default: result.Status = "stopped"; break;
  }
  if (result.Status != "done") result.Video = result.Audio = {};
  return result;
}

// The plan carried out: progress lines on standard error while converting
// (none with -q), each file's result on standard output as it ends.
class TProfileConversion {
 public:
  TProfileConversion(const encoder::TRunPlan& APlan, const TProfileCommand& ACommand)
      : FRun(FEncoder),
        FBoard(InputsOf(APlan), isatty(STDERR_FILENO) != 0),
        FQuiet(ACommand.Quiet),
        FJson(ACommand.Json) {}

  encoder::TCustomEncoder& Encoder() { return FEncoder; }
  // Converts until every task has ended; a signal stops them. Gives the exit code.
  int Convert(encoder::TRunPlan APlan, int ASlots);

 private:
  static std::vector<std::string> InputsOf(const encoder::TRunPlan& APlan) {
    std::vector<std::string> inputs;
    for (const encoder::TPlannedFile& file : APlan.Files()) inputs.push_back(TerminalSafe(file.Input));
    return inputs;
  }
  void Report(size_t AFile);

  encoder::TCustomEncoder FEncoder;
  encoder::TPlannedRun FRun;
  TProgressBoard FBoard;
  std::vector<bool> FReported;  // by file: its result is out
  bool FQuiet;
  bool FJson;
};

int TProfileConversion::Convert(encoder::TRunPlan APlan, int ASlots) {
  FEncoder.SetProgressInterval(500);
  FReported.assign(APlan.Files().size(), false);
  FRun.OnFileStarted = [this](size_t AFile) { FBoard.Started(static_cast<int>(AFile)); };
  FRun.OnProgress = [this](size_t AFile, const encoder::TProgressInfo& AInfo) {
    if (!FQuiet) FBoard.Report(static_cast<int>(AFile), AInfo.FrameNumber, AInfo.CurrentDuration, AInfo.TotalDuration);
  };
  FRun.OnFileEnded = [this](size_t AFile) { Report(AFile); };
  bool stopped = false;
  if (FRun.Start(std::move(APlan), ASlots)) {
    // A call a worker queues for this thread ends each wait at once; without
    // one, the interrupt flag is looked at every few milliseconds.
    constexpr auto kInterruptCheck = std::chrono::milliseconds(5);
    while (!platform::WaitPumping(FRun.Ended(), kInterruptCheck, kInterruptCheck)) {
      if (Interrupted() && !FRun.Stopping()) {
        stopped = true;
        FRun.Stop(false);
      }
    }
  }
  FBoard.Clear();
  // Files whose tasks never started end with the run.
  for (size_t file = 0; file < FRun.Plan().Files().size(); ++file) Report(file);
  if (stopped) return InterruptedExitCode();
  return FRun.Count(TFileState::Failed) > 0 ? kExitFailed : kExitSuccess;
}

void TProfileConversion::Report(size_t AFile) {
  if (AFile >= FReported.size() || FReported[AFile]) return;
  FReported[AFile] = true;
  FBoard.Ended(static_cast<int>(AFile));
  FBoard.Lift();
  const TFileResult result = ResultOf(FRun.Plan().Files()[AFile], FRun.Outcome(AFile));
  std::fputs((FJson ? ResultJson(result) : ResultLine(result)).c_str(), stdout);
  std::fflush(stdout);
}

// Each kind of stream the file has, copied or converted and why.
void PrintStreamWays(const encoder::TFileTaskRecords& ARecords) {
  if (ARecords.HasVideo) std::printf("%s\n", encoder::StreamWayLine("video", ARecords.Video).c_str());
  if (ARecords.HasAudio) std::printf("%s\n", encoder::StreamWayLine("audio", ARecords.Audio).c_str());
}

// --dry-run: each file's decision, and for a conversion its records. Opens
// nothing for writing. Gives the exit code.
int PrintPlan(const encoder::TRunPlan& APlan) {
  int exitCode = kExitSuccess;
  for (const encoder::TPlannedFile& file : APlan.Files()) {
    const std::string input = TerminalSafe(file.Input);
    switch (file.Action) {
      case TPlannedAction::Convert:
        if (file.OutputExists) std::printf("replace: %s\n", TerminalSafe(file.Output).c_str());
        std::printf("task: %s\n%s", input.c_str(),
                    TerminalSafe(encoder::RecordsText(file.Records.Input, file.Records.Output), "\n").c_str());
        if (!file.Records.Picture.empty()) std::printf("picture: %s\n", file.Records.Picture.c_str());
        PrintStreamWays(file.Records);
        if (!file.Records.Tracks.empty()) std::printf("tracks: %s\n", TerminalSafe(file.Records.Tracks).c_str());
        for (const std::string& note : file.Records.TrackNotes) std::printf("note: %s\n", TerminalSafe(note).c_str());
        break;
      case TPlannedAction::Skip:
        std::printf("skipped: %s: %s\n", input.c_str(), TerminalSafe(ReasonOf(file, file.Reason)).c_str());
        break;
      case TPlannedAction::Fail:
        std::printf("failed: %s: %s\n", input.c_str(),
                    TerminalSafe(FailureText(file, ReasonOf(file, file.Reason))).c_str());
        exitCode = kExitFailed;
        break;
    }
  }
  std::fflush(stdout);
  return exitCode;
}

// Tasks at once: -j, else one a core.
int SlotsOf(const TProfileCommand& ACommand) {
  if (ACommand.Jobs > 0) return ACommand.Jobs;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The request of the whole run; false with the reason when a profile value
// is no number.
bool MakeRequest(const TProfileCommand& ACommand, const TVideoProfile& AProfile, const TVideoProfile& AShipped,
                 std::vector<std::string> AInputs, encoder::TRunRequest& ARequest, std::string& AError) {
  ARequest.Inputs = std::move(AInputs);
  ARequest.Share = {ACommand.Shard.Index, ACommand.Shard.Count};
  ARequest.Folder = ACommand.OutputFolder;
  ARequest.Existing = ExistingChoice(ACommand.Existing);
  ARequest.Tracks = ACommand.Tracks;
  if (!ACommand.LanguagesGiven) {
    ARequest.Tracks.Languages = platform::LocaleLanguages([](const char* AName) { return std::getenv(AName); });
  }
  const int files = static_cast<int>(ARequest.Share.CountIn(0, ARequest.Inputs.size()));
  const int atOnce = std::min(SlotsOf(ACommand), files);
  ARequest.Threads = encoder::ThreadsPerTask(std::thread::hardware_concurrency(), atOnce);
  try {
    const encoder::TProfileOutputValues chosen = encoder::ProfileOutputValuesOf(AProfile);
    ARequest.Profile = encoder::ProfileOutputOptions(chosen, ARequest.Threads);
    ARequest.PassThrough =
        encoder::PassThroughOf(chosen, encoder::ProfileOutputValuesOf(AShipped), !ACommand.NoCopy);
  } catch (const std::exception& e) {
    AError = "profile \"" + AProfile.GetProfileName() + "\": " + e.what();
    return false;
  }
  return true;
}

// The result line (or object) of a file that no part of the run reached.
void ReportNeverStarted(const std::string& AInput, bool AJson) {
  TFileResult result;
  result.Input = AInput;
  result.Status = "stopped";
  std::fputs((AJson ? ResultJson(result) : ResultLine(result)).c_str(), stdout);
}

// Plans and converts the list a part at a time (the names are those of the
// whole list), so that a library of thousands of files holds the records
// and tasks of one part only; a signal stops the part under way, and the
// later files are reported stopped. Gives the exit code.
int ConvertInParts(TCustomDecoder& AProbe, encoder::TRunRequest& ARequest, const TProfileCommand& ACommand) {
  const int slots = SlotsOf(ACommand);
  const size_t part = std::max<size_t>(kFilesAPart, static_cast<size_t>(slots) * 8);
  ARequest.Outputs = encoder::DistinctOutputNames(ARequest.Inputs, ARequest.Folder, ARequest.Profile.FileExt);
  bool failed = false;
  for (size_t from = 0; from < ARequest.Inputs.size(); from += part) {
    ARequest.From = from;
    ARequest.To = from + part;
    encoder::TRunPlan plan = encoder::TRunPlan::Make(AProbe, ARequest);
    TProfileConversion conversion(plan, ACommand);
    const int code = conversion.Convert(std::move(plan), slots);
    if (code != kExitSuccess && code != kExitFailed) {
      for (size_t index = ARequest.To; index < ARequest.Inputs.size(); ++index) {
        if (ARequest.Share.Holds(index)) ReportNeverStarted(ARequest.Inputs[index], ACommand.Json);
      }
      std::fflush(stdout);
      return code;
    }
    failed = failed || code == kExitFailed;
  }
  return failed ? kExitFailed : kExitSuccess;
}

// The inputs and outputs of the whole run, which the log file must not be.
std::vector<std::string> RunFiles(const encoder::TRunRequest& ARequest) {
  std::vector<std::string> files = ARequest.Inputs;
  for (std::string& name : encoder::DistinctOutputNames(ARequest.Inputs, ARequest.Folder, ARequest.Profile.FileExt)) {
    files.push_back(std::move(name));
  }
  return files;
}

}  // namespace

int RunProfile(const TCliCommand& ACommand) {
  const TProfileCommand& command = ACommand.Conversion;
  std::string error;
  TVideoProfile profile;
  if (!LoadNamedProfile(command.Profile, profile, error)) return UsageError(error);
  const TVideoProfile shipped = profile;
  if (!ApplyProfileOverrides(command.Sets, profile, error)) return UsageError(error);
  std::vector<std::string> inputs;
  if (!GatherInputs(command, std::cin, inputs, error)) return UsageError(error);
  encoder::TRunRequest request;
  if (!MakeRequest(command, profile, shipped, std::move(inputs), request, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!ACommand.Log.FileName.empty() && LogFileIsAmong(ACommand.Log, RunFiles(request), error)) {
    return UsageError(error);
  }
  TLogOutput log;
  if (!log.Open(ACommand.Log, error)) return UsageError(error);
  if (!LoadMediaLibraries(error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  log.ApplyLevel();
  for (std::string& input : request.Inputs) input = LibraryName(input);

  TFFDecoder probe;
  if (command.DryRun) return PrintPlan(encoder::TRunPlan::Make(probe, request));
  std::error_code folderError;
  std::filesystem::create_directories(command.OutputFolder, folderError);
  if (folderError) {
    std::fprintf(stderr, "error: cannot create the output folder \"%s\": %s\n", command.OutputFolder.c_str(),
                 folderError.message().c_str());
    return kExitFailed;
  }
  return ConvertInParts(probe, request, command);
}

}  // namespace cli

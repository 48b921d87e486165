#include "cli/profile_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/input_list.h"
#include "cli/installed_profiles.h"
#include "cli/interrupt.h"
#include "cli/log_output.h"
#include "cli/profile_overrides.h"
#include "cli/program_folder.h"
#include "cli/progress_board.h"
#include "encoder/ff_encoder.h"
#include "encoder/output_names.h"
#include "encoder/planned_run.h"
#include "encoder/profile_output_records.h"
#include "encoder/records_text.h"
#include "media/ff_decoder.h"
#include "platform/event.h"

namespace cli {

namespace {

using encoder::TFileState;
using encoder::TPlannedAction;

int UsageError(const std::string& AError) {
  std::fprintf(stderr, "error: %s\n%s", AError.c_str(), UsageText());
  return kExitUsage;
}

encoder::TExistingOutput ExistingChoice(const TProfileCommand& ACommand) {
  if (ACommand.Overwrite) return encoder::TExistingOutput::Overwrite;
  if (ACommand.SkipExisting) return encoder::TExistingOutput::Skip;
  return encoder::TExistingOutput::Refuse;
}

// The reason of a failed file as the user reads it: a refused existing
// output says how to replace or skip it.
std::string FailureText(const encoder::TPlannedFile& AFile, const std::string& AReason) {
  if (AFile.OutputExists && AFile.Existing == encoder::TExistingOutput::Refuse) {
    return AReason + " (-y replaces it, -n skips it)";
  }
  return AReason;
}

// The number of files of AShare in a list of ACount.
int ShareSize(size_t ACount, const encoder::TListShare& AShare) {
  int size = 0;
  for (size_t index = 0; index < ACount; ++index) size += AShare.Holds(index) ? 1 : 0;
  return size;
}

// The plan carried out: progress lines while converting, one result line
// per file at the end.
class TProfileConversion {
 public:
  explicit TProfileConversion(const encoder::TRunPlan& APlan)
      : FRun(FEncoder), FBoard(InputsOf(APlan), isatty(STDOUT_FILENO) != 0) {}

  encoder::TCustomEncoder& Encoder() { return FEncoder; }
  // Converts until every task has ended; a signal stops them. Gives the exit code.
  int Convert(encoder::TRunPlan APlan, int ASlots);

 private:
  static std::vector<std::string> InputsOf(const encoder::TRunPlan& APlan) {
    std::vector<std::string> inputs;
    for (const encoder::TPlannedFile& file : APlan.Files()) inputs.push_back(file.Input);
    return inputs;
  }
  void Report(size_t AFile) const;

  encoder::TCustomEncoder FEncoder;
  encoder::TPlannedRun FRun;
  TProgressBoard FBoard;
};

int TProfileConversion::Convert(encoder::TRunPlan APlan, int ASlots) {
  FEncoder.SetProgressInterval(500);
  FRun.OnFileStarted = [this](size_t AFile) { FBoard.Started(static_cast<int>(AFile)); };
  FRun.OnProgress = [this](size_t AFile, const encoder::TProgressInfo& AInfo) {
    FBoard.Report(static_cast<int>(AFile), AInfo.FrameNumber, AInfo.CurrentDuration, AInfo.TotalDuration);
  };
  FRun.OnFileEnded = [this](size_t AFile) { FBoard.Ended(static_cast<int>(AFile)); };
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
  for (size_t file = 0; file < FRun.Plan().Files().size(); ++file) Report(file);
  std::fflush(stdout);
  if (stopped) return InterruptedExitCode();
  return FRun.Count(TFileState::Failed) > 0 ? kExitFailed : kExitSuccess;
}

void TProfileConversion::Report(size_t AFile) const {
  const encoder::TPlannedFile& file = FRun.Plan().Files()[AFile];
  const encoder::TFileOutcome& outcome = FRun.Outcome(AFile);
  const char* input = file.Input.c_str();
  switch (outcome.State) {
    case TFileState::Done: {
      std::error_code error;
      const uintmax_t size = std::filesystem::file_size(outcome.Output, error);
      std::printf("done: %s -> %s (%ju bytes)\n", input, outcome.Output.c_str(), error ? 0 : size);
      break;
    }
    case TFileState::Skipped:
      std::printf("skipped: %s: %s\n", input, outcome.Reason.c_str());
      break;
    case TFileState::Failed:
      std::fprintf(stderr, "failed: %s: %s\n", input, FailureText(file, outcome.Reason).c_str());
      break;
    default:
      if (outcome.Output.empty()) {
        std::fprintf(stderr, "stopped: %s\n", input);
      } else {
        std::fprintf(stderr, "stopped: %s -> %s\n", input, outcome.Output.c_str());
      }
      break;
  }
}

// --dry-run: each file's decision, and for a conversion its records. Opens
// nothing for writing. Gives the exit code.
int PrintPlan(const encoder::TRunPlan& APlan) {
  int exitCode = kExitSuccess;
  for (const encoder::TPlannedFile& file : APlan.Files()) {
    const char* input = file.Input.c_str();
    switch (file.Action) {
      case TPlannedAction::Convert:
        if (file.OutputExists) std::printf("replace: %s\n", file.Output.c_str());
        std::printf("task: %s\n%s", input, encoder::RecordsText(file.Records.Input, file.Records.Output).c_str());
        if (!file.Records.Picture.empty()) std::printf("picture: %s\n", file.Records.Picture.c_str());
        break;
      case TPlannedAction::Skip:
        std::printf("skipped: %s: %s\n", input, file.Reason.c_str());
        break;
      case TPlannedAction::Fail:
        std::fprintf(stderr, "failed: %s: %s\n", input, FailureText(file, file.Reason).c_str());
        exitCode = kExitFailed;
        break;
    }
  }
  std::fflush(stdout);
  return exitCode;
}

// The request of the whole run; false with the reason when a profile value
// is no number.
bool MakeRequest(const TProfileCommand& ACommand, const TVideoProfile& AProfile, std::vector<std::string> AInputs,
                 encoder::TRunRequest& ARequest, std::string& AError) {
  ARequest.Inputs = std::move(AInputs);
  ARequest.Share = {ACommand.Shard.Index, ACommand.Shard.Count};
  ARequest.Folder = ACommand.OutputFolder;
  ARequest.Existing = ExistingChoice(ACommand);
  const int files = ShareSize(ARequest.Inputs.size(), ARequest.Share);
  const int atOnce = ACommand.Jobs > 0 ? std::min(ACommand.Jobs, files) : files;
  ARequest.Threads = encoder::ThreadsPerTask(std::thread::hardware_concurrency(), atOnce);
  try {
    ARequest.Profile = encoder::ProfileOutputOptions(encoder::ProfileOutputValuesOf(AProfile), ARequest.Threads);
  } catch (const std::exception& e) {
    AError = "profile \"" + AProfile.GetProfileName() + "\": " + e.what();
    return false;
  }
  return true;
}

// Whether the log file would be one of the run's inputs or outputs.
bool LogIsARunFile(const TLogSettings& ALog, const encoder::TRunRequest& ARequest) {
  if (ALog.FileName.empty()) return false;
  std::vector<std::string> files = ARequest.Inputs;
  for (std::string& name : encoder::DistinctOutputNames(ARequest.Inputs, ARequest.Folder, ARequest.Profile.FileExt)) {
    files.push_back(std::move(name));
  }
  return encoder::IsOneOfFiles(ALog.FileName, files);
}

}  // namespace

int RunProfile(const TCliCommand& ACommand) {
  const TProfileCommand& command = ACommand.Conversion;
  std::string error;
  TVideoProfile profile;
  if (!LoadNamedProfile(command.Profile, profile, error)) return UsageError(error);
  if (!ApplyProfileOverrides(command.Sets, profile, error)) return UsageError(error);
  std::vector<std::string> inputs;
  if (!GatherInputs(command, std::cin, inputs, error)) return UsageError(error);
  encoder::TRunRequest request;
  if (!MakeRequest(command, profile, std::move(inputs), request, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  if (LogIsARunFile(ACommand.Log, request)) {
    return UsageError("the log file \"" + ACommand.Log.FileName + "\" is an input or an output of this run");
  }
  TLogOutput log;
  if (!log.Open(ACommand.Log, error)) return UsageError(error);
  if (!LoadMediaLibraries(error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  log.ApplyLevel();

  TFFDecoder probe;
  encoder::TRunPlan plan = encoder::TRunPlan::Make(probe, request);
  if (command.DryRun) return PrintPlan(plan);
  std::error_code folderError;
  std::filesystem::create_directories(command.OutputFolder, folderError);
  if (folderError) {
    std::fprintf(stderr, "error: cannot create the output folder \"%s\": %s\n", command.OutputFolder.c_str(),
                 folderError.message().c_str());
    return kExitFailed;
  }
  TProfileConversion conversion(plan);
  return conversion.Convert(std::move(plan), command.Jobs);
}

}  // namespace cli

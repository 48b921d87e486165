#include "cli/profile_run.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/input_list.h"
#include "cli/installed_profiles.h"
#include "cli/interrupt.h"
#include "cli/log_output.h"
#include "cli/profile_overrides.h"
#include "cli/program_folder.h"
#include "cli/progress_board.h"
#include "encoder/records_text.h"
#include "encoder/ff_encoder.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/profile_output_records.h"
#include "platform/event.h"

namespace cli {

namespace {

struct TFileResult {
  enum class TState { Pending, Done, Failed, Stopped };
  std::string Input;
  std::string Output;
  std::string Failure;  // Failed: the reason; before the run, an output the encoder refused
  TState State = TState::Pending;
};

int UsageError(const std::string& AError) {
  std::fprintf(stderr, "error: %s\n%s", AError.c_str(), UsageText());
  return kExitUsage;
}

// One run of the encoder over the files of a conversion.
class TProfileConversion {
 public:
  TProfileConversion(const std::vector<std::string>& AInputs, int AJobs)
      : FBoard(AInputs, isatty(STDOUT_FILENO) != 0) {
    for (const std::string& input : AInputs) FResults.push_back({input, {}, {}, TFileResult::TState::Pending});
    FRunning = AJobs > 0 ? std::min<int>(AJobs, static_cast<int>(AInputs.size())) : static_cast<int>(AInputs.size());
  }

  // Adds a task per file; false with the reason in AError when the
  // profile's values are no numbers or the output folder cannot be made.
  bool AddTasks(const TVideoProfile& AProfile, const std::string& AFolder, std::string& AError);
  // Converts until every task has ended; a signal stops them.
  void Convert();
  // Prints the line of every file; the exit code.
  int Report() const;
  // Prints the records of every task, and the files without one; the exit code.
  int PrintRecords();

 private:
  void AddTask(size_t AFile, const encoder::TOutputOptions& AProfileOptions, const std::string& AFolder, int AThreads);
  void Terminated(const encoder::TTerminateInfo& AInfo);
  // The input file (the board's line) of task ATask.
  int FileOf(int ATask) const { return static_cast<int>(FTaskFiles.at(static_cast<size_t>(ATask))); }

  encoder::TCustomEncoder FEncoder;
  std::vector<TFileResult> FResults;
  std::vector<size_t> FTaskFiles;  // the file of each task
  TProgressBoard FBoard;
  int FRunning = 0;                // tasks at once
  int FNextStart = 0;              // the task that starts when a running one ends
  platform::Event FEnded;
  bool FStopped = false;
};

bool TProfileConversion::AddTasks(const TVideoProfile& AProfile, const std::string& AFolder, std::string& AError) {
  encoder::TOutputOptions profileOptions;
  const int threads = encoder::ThreadsPerTask(std::thread::hardware_concurrency(), FRunning);
  try {
    profileOptions = encoder::ProfileOutputOptions(encoder::ProfileOutputValuesOf(AProfile), threads);
  } catch (const std::exception& e) {
    AError = "profile \"" + AProfile.GetProfileName() + "\": " + e.what();
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(AFolder, error);
  if (error) {
    AError = "cannot create the output folder \"" + AFolder + "\": " + error.message();
    return false;
  }
  for (size_t file = 0; file < FResults.size(); ++file) AddTask(file, profileOptions, AFolder, threads);
  return true;
}

void TProfileConversion::AddTask(size_t AFile, const encoder::TOutputOptions& AProfileOptions,
                                 const std::string& AFolder, int AThreads) {
  TFileResult& result = FResults[AFile];
  encoder::TFileTaskRecords records =
      encoder::FileTaskRecords(FEncoder.Decoder(), result.Input, AProfileOptions, AFolder, AThreads);
  const int task = FEncoder.AddTask(result.Input, &records.Input);
  if (task < 0) {
    result.State = TFileResult::TState::Failed;
    result.Failure = FEncoder.LastErrMsg().empty() ? "cannot be opened" : FEncoder.LastErrMsg();
    return;
  }
  FTaskFiles.resize(static_cast<size_t>(task) + 1);
  FTaskFiles[static_cast<size_t>(task)] = AFile;
  result.Output = records.Output.FileName;
  // A refused output makes the task fail when it starts, with this reason.
  if (!FEncoder.SetOutputFile(task, result.Output, &records.Output)) result.Failure = FEncoder.LastErrMsg();
}

void TProfileConversion::Terminated(const encoder::TTerminateInfo& AInfo) {
  if (AInfo.TaskIndex < 0) {
    FEnded.Set();
    return;
  }
  FBoard.Ended(FileOf(AInfo.TaskIndex));
  if (FNextStart < FEncoder.TasksCount()) FBoard.Started(FileOf(FNextStart++));
  TFileResult& result = FResults[static_cast<size_t>(FileOf(AInfo.TaskIndex))];
  if (AInfo.Finished) {
    result.State = TFileResult::TState::Done;
  } else if (AInfo.Exception) {
    result.State = TFileResult::TState::Failed;
    if (result.Failure.empty()) result.Failure = AInfo.ExceptionMsg;
  } else {
    result.State = TFileResult::TState::Stopped;
  }
}

void TProfileConversion::Convert() {
  if (FEncoder.TasksCount() == 0) return;
  FEncoder.SetProgressInterval(500);
  FEncoder.OnProgress = [this](encoder::TCustomEncoder*, encoder::PProgressInfo AInfo) {
    if (AInfo->TaskIndex < 0 || AInfo->TaskIndex >= FEncoder.TasksCount()) return;
    FBoard.Report(FileOf(AInfo->TaskIndex), AInfo->FrameNumber, AInfo->CurrentDuration, AInfo->TotalDuration);
  };
  FEncoder.OnTerminate = [this](encoder::TCustomEncoder*, const encoder::TTerminateInfo& AInfo) { Terminated(AInfo); };
  for (FNextStart = 0; FNextStart < std::min(FRunning, FEncoder.TasksCount()); ++FNextStart) {
    FBoard.Started(FileOf(FNextStart));
  }
  FEncoder.Start(FRunning);
  FStopped = ServeEventsUntil(FEnded, FEncoder);
  FBoard.Clear();
}

int TProfileConversion::Report() const {
  bool failed = false;
  for (const TFileResult& result : FResults) {
    switch (result.State) {
      case TFileResult::TState::Done: {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(result.Output, error);
        std::printf("done: %s -> %s (%ju bytes)\n", result.Input.c_str(), result.Output.c_str(), error ? 0 : size);
        break;
      }
      case TFileResult::TState::Failed:
        failed = true;
        std::fprintf(stderr, "failed: %s: %s\n", result.Input.c_str(), result.Failure.c_str());
        break;
      default:
        std::fprintf(stderr, "stopped: %s\n", result.Input.c_str());
        break;
    }
  }
  std::fflush(stdout);
  if (FStopped) return kExitInterrupted;
  return failed ? kExitFailed : kExitSuccess;
}

int TProfileConversion::PrintRecords() {
  int exitCode = kExitSuccess;
  std::vector<int> tasks(FResults.size(), -1);
  for (int task = 0; task < FEncoder.TasksCount(); ++task) tasks[static_cast<size_t>(FileOf(task))] = task;
  for (size_t file = 0; file < FResults.size(); ++file) {
    const int task = tasks[file];
    if (task < 0 || !FResults[file].Failure.empty()) {
      std::fprintf(stderr, "failed: %s: %s\n", FResults[file].Input.c_str(), FResults[file].Failure.c_str());
      exitCode = kExitFailed;
      continue;
    }
    const encoder::TFFmpeg& records = FEncoder.Task(task);
    std::printf("task: %s\n%s", FResults[file].Input.c_str(),
                encoder::RecordsText(*records.InputOptions(0), *records.OutputOptions(0)).c_str());
  }
  return exitCode;
}

}  // namespace

int RunProfile(const TCliCommand& ACommand) {
  const TProfileCommand& command = ACommand.Conversion;
  TLogOutput log;
  std::string error;
  if (!log.Open(ACommand.Log, error)) return UsageError(error);
  TVideoProfile profile;
  if (!LoadNamedProfile(command.Profile, profile, error)) return UsageError(error);
  if (!ApplyProfileOverrides(command.Sets, profile, error)) return UsageError(error);
  std::vector<std::string> inputs;
  if (!GatherInputs(command, std::cin, inputs, error)) return UsageError(error);
  inputs = ShareOf(inputs, command.Shard);

  if (!LoadMediaLibraries(error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  log.ApplyLevel();
  TProfileConversion conversion(inputs, command.Jobs);
  if (!conversion.AddTasks(profile, command.OutputFolder, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  if (command.DryRun) return conversion.PrintRecords();
  conversion.Convert();
  return conversion.Report();
}

}  // namespace cli

#include "cli/raw_run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/input_names.h"
#include "cli/interrupt.h"
#include "cli/log_output.h"
#include "cli/program_folder.h"
#include "cli/raw_outputs.h"
#include "cli/result_lines.h"
#include "encoder/ff_encoder.h"
#include "encoder/option_text.h"
#include "encoder/stale_parts.h"
#include "media/text/media_text.h"
#include "platform/event.h"
#include "platform/str_convert.h"

namespace cli {

namespace {

void PrintProgress(int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS, float ABitRate, int64_t ACurrentSize,
                   int64_t ACurrentDuration, int64_t ATotalDuration) {
  const std::string total = ATotalDuration < 0 ? std::string("N/A") : media::DurationText(ATotalDuration);
  std::fprintf(stderr, "progress: %s time=%s/%s size=%lld frame=%d fps=%d bitrate=%.1fkbits/s\n",
              AFileIndex < 0 ? "final" : "input", media::DurationText(ACurrentDuration).c_str(), total.c_str(),
              static_cast<long long>(ACurrentSize), AFrameNumber, AFPS, static_cast<double>(ABitRate));
}

// The engine options that an output record always assigns from its own
// fields: taken from the option text into the record, so that they keep the
// value the command line gave.
void TakeAssignedFields(encoder::TOutputOptions& AOptions) {
  std::string rest;
  for (const auto& [name, value] : encoder::ParseOptionText(AOptions.ExtOptions)) {
    if (name == "async") {
      AOptions.AudioSyncMethod = platform::StrToInt(value);
    } else if (name == "vsync") {
      AOptions.VideoSyncMethod = platform::StrToInt(value);
    } else if (name == "alang") {
      AOptions.AudioLanguage = value;
    } else if (name == "vlang") {
      AOptions.VideoLanguage = value;
    } else if (name == "slang") {
      AOptions.SubtitleLanguage = value;
    } else if (name == "isync") {
      AOptions.InputSync = true;
    } else {
      rest += name + "=" + value + "\n";
    }
  }
  AOptions.ExtOptions = rest;
}

// One file of the command line given to the component (an output under
// the name AOutputs writes it under); false (with the exit code in
// AExitCode) when it is refused.
bool AddFile(encoder::TCustomEncoder& AEncoder, const TCliStep& AStep, const std::string& AText,
             const TRawOutputs& AOutputs, size_t AOutputIndex, int& AExitCode) {
  bool added = false;
  try {
    if (AStep.Kind == TCliStep::TKind::Input) {
      const std::string name = LibraryName(AStep.Value);
      added = AEncoder.TasksCount() == 0 ? AEncoder.AddTask(name, AText) >= 0 : AEncoder.AddInputFile(0, name, AText);
    } else {
      encoder::TOutputOptions options = encoder::OutputOptionsFromText(AText);
      TakeAssignedFields(options);
      options.Join = AStep.Join;
      added = AEncoder.SetOutputFile(0, AOutputs.WrittenName(AOutputIndex), &options);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: option: %s\n", AOutputs.NamedAsFinal(e.what()).c_str());
    AExitCode = kExitUsage;
    return false;
  }
  if (added) return true;
  const bool option = AEncoder.LastErrWasOption();
  std::fprintf(stderr, option ? "error: option: %s\n" : "error: %s\n",
               AOutputs.NamedAsFinal(AEncoder.LastErrMsg()).c_str());
  // An option the engine does not take is the engine's refusal, not a
  // mistake in the command line's syntax.
  AExitCode = kExitFailed;
  return false;
}

// Hands the steps to the component in order: the options before a file
// become that file's option text.
bool AddFiles(const TCliCommand& ACommand, encoder::TCustomEncoder& AEncoder, const TRawOutputs& AOutputs,
              int& AExitCode) {
  std::string text;
  size_t output = 0;
  for (const TCliStep& step : ACommand.Steps) {
    if (step.Kind == TCliStep::TKind::Option) {
      text += step.Name + "=" + step.Value + "\n";
      continue;
    }
    if (!AddFile(AEncoder, step, text, AOutputs, output, AExitCode)) return false;
    if (step.Kind == TCliStep::TKind::Output) ++output;
    text.clear();
  }
  return true;
}

// The command line's files of kind AKind, in order.
std::vector<std::string> FilesOf(const TCliCommand& ACommand, TCliStep::TKind AKind) {
  std::vector<std::string> files;
  for (const TCliStep& step : ACommand.Steps) {
    if (step.Kind == AKind) files.push_back(step.Value);
  }
  return files;
}

// Puts the outputs in place as the task ended and tells what became of
// each that did not simply take its name. Gives the exit code.
int SettleOutputs(TRawOutputs& AOutputs, const encoder::TTerminateInfo& AResult, bool AStopping) {
  int exitCode = AResult.Finished ? kExitSuccess : kExitFailed;
  // Standard output may be an output of the run: the damage goes to
  // standard error, as the errors do.
  if (AResult.Finished && AResult.Damage.Any()) {
    std::fprintf(stderr, "warning: %s\n", DamageNote(AResult.Damage).c_str());
  }
  if (!AResult.Finished) {
    const std::string message =
        AResult.Exception ? AOutputs.NamedAsFinal(AResult.ExceptionMsg) : "the conversion was stopped";
    std::fprintf(stderr, "error: %s\n", message.c_str());
  }
  for (const encoder::TSettledOutput& settled : AOutputs.Settle(AResult)) {
    if (settled.State == encoder::TSettledState::Failed && AResult.Finished) {
      std::fprintf(stderr, "error: %s\n", settled.Reason.c_str());
      exitCode = kExitFailed;
    } else if (settled.State == encoder::TSettledState::Stopped) {
      if (!settled.Output.empty()) std::fprintf(stderr, "stopped: the cut output is %s\n", settled.Output.c_str());
      if (!settled.Reason.empty()) std::fprintf(stderr, "error: %s\n", settled.Reason.c_str());
    }
  }
  return AStopping ? InterruptedExitCode() : exitCode;
}

// Runs the task on its worker thread until the run has ended, serving the
// events on this thread; an interrupt signal asks it to stop. Gives the exit code.
int Convert(encoder::TCustomEncoder& AEncoder, TRawOutputs& AOutputs) {
  platform::Event ended;
  encoder::TTerminateInfo result;
  AEncoder.OnTerminate = [&](encoder::TCustomEncoder*, const encoder::TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == 0) result = AInfo;
    if (AInfo.TaskIndex == -1) ended.Set();
  };
  AEncoder.Start(1);
  const bool stopping = ServeEventsUntil(ended, AEncoder);
  return SettleOutputs(AOutputs, result, stopping);
}

// Checks the outputs against the inputs, each other and what exists, before
// anything is opened. Gives -1 to go on, else the exit code.
int PrepareOutputs(const TCliCommand& ACommand, TRawOutputs& AOutputs) {
  std::string message;
  switch (AOutputs.Prepare(FilesOf(ACommand, TCliStep::TKind::Input), FilesOf(ACommand, TCliStep::TKind::Output),
                           ExistingChoice(ACommand.Existing), message)) {
    case TRawOutputs::TCheck::Ready: return -1;
    case TRawOutputs::TCheck::Skip:
      std::fprintf(stderr, "skipped: %s\n", message.c_str());
      return kExitSuccess;
    case TRawOutputs::TCheck::Refused: break;
  }
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return kExitFailed;
}

}  // namespace

int RunRaw(const TCliCommand& ACommand) {
  std::string error;
  std::vector<std::string> files = FilesOf(ACommand, TCliStep::TKind::Input);
  for (std::string& output : FilesOf(ACommand, TCliStep::TKind::Output)) files.push_back(std::move(output));
  if (LogFileIsAmong(ACommand.Log, files, error)) {
    std::fprintf(stderr, "error: %s\n%s", error.c_str(), UsageText());
    return kExitUsage;
  }
  TLogOutput log;
  if (!log.Open(ACommand.Log, error)) {
    std::fprintf(stderr, "error: %s\n%s", error.c_str(), UsageText());
    return kExitUsage;
  }
  if (!LoadMediaLibraries(error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  log.ApplyLevel();
  TRawOutputs outputs;
  if (const int refused = PrepareOutputs(ACommand, outputs); refused >= 0) return refused;
  // What killed runs left beside the outputs.
  for (const std::string& folder : outputs.Folders()) encoder::RemoveStalePartialFiles(folder);

  encoder::TCustomEncoder encoder;
  encoder.SetCustomMaxFiles(
      std::clamp(std::max(ACommand.InputCount, ACommand.OutputCount), 1, engine::TCustomFFmpeg::kMaxFilesLimit));
  encoder.OnProgress = [](encoder::TCustomEncoder*, encoder::PProgressInfo AInfo) {
    PrintProgress(AInfo->FileIndex, AInfo->FrameNumber, AInfo->FPS, AInfo->BitRate, AInfo->CurrentSize,
                  AInfo->CurrentDuration, AInfo->TotalDuration);
  };
  int exitCode = kExitSuccess;
  if (!AddFiles(ACommand, encoder, outputs, exitCode)) {
    if (exitCode == kExitUsage) std::fputs(UsageText(), stderr);
    return exitCode;
  }
  return Convert(encoder, outputs);
}

}  // namespace cli

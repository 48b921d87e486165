#include "cli/raw_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "encoder/ff_encoder.h"
#include "encoder/option_text.h"
#include "media/library_id.h"
#include "media/loader.h"
#include "media/logger.h"
#include "media/media_text.h"
#include "platform/dispatch.h"
#include "platform/str_convert.h"

namespace cli {

namespace {

volatile std::sig_atomic_t GInterrupted = 0;  // set by the signal handler, read by the waiting thread

void OnInterrupt(int) { GInterrupted = 1; }

// The folder of the running program, ending in "/".
std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return "./";
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

void PrintProgress(int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS, float ABitRate, int64_t ACurrentSize,
                   int64_t ACurrentDuration, int64_t ATotalDuration) {
  const std::string total = ATotalDuration < 0 ? std::string("N/A") : media::DurationText(ATotalDuration);
  std::printf("progress: %s time=%s/%s size=%lld frame=%d fps=%d bitrate=%.1fkbits/s\n",
              AFileIndex < 0 ? "final" : "input", media::DurationText(ACurrentDuration).c_str(), total.c_str(),
              static_cast<long long>(ACurrentSize), AFrameNumber, AFPS, static_cast<double>(ABitRate));
  std::fflush(stdout);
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

// One file of the command line given to the component; false (with the
// exit code in AExitCode) when it is refused.
bool AddFile(encoder::TCustomEncoder& AEncoder, const TCliStep& AStep, const std::string& AText, int& AExitCode) {
  bool added = false;
  try {
    if (AStep.Kind == TCliStep::TKind::Input) {
      added = AEncoder.TasksCount() == 0 ? AEncoder.AddTask(AStep.Value, AText) >= 0
                                         : AEncoder.AddInputFile(0, AStep.Value, AText);
    } else {
      encoder::TOutputOptions options = encoder::OutputOptionsFromText(AText);
      TakeAssignedFields(options);
      options.Join = AStep.Join;
      added = AEncoder.SetOutputFile(0, AStep.Value, &options);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: option: %s\n", e.what());
    AExitCode = kExitUsage;
    return false;
  }
  if (added) return true;
  const bool option = AEncoder.LastErrWasOption();
  std::fprintf(stderr, option ? "error: option: %s\n" : "error: %s\n", AEncoder.LastErrMsg().c_str());
  AExitCode = option ? kExitUsage : kExitFailed;
  return false;
}

// Hands the steps to the component in order: the options before a file
// become that file's option text.
bool AddFiles(const TCliCommand& ACommand, encoder::TCustomEncoder& AEncoder, int& AExitCode) {
  std::string text;
  for (const TCliStep& step : ACommand.Steps) {
    if (step.Kind == TCliStep::TKind::Option) {
      text += step.Name + "=" + step.Value + "\n";
      continue;
    }
    if (!AddFile(AEncoder, step, text, AExitCode)) return false;
    text.clear();
  }
  return true;
}

// Runs the task on its worker thread until the run has ended, serving the
// events on this thread; an interrupt signal asks it to stop.
bool Convert(encoder::TCustomEncoder& AEncoder) {
  bool ended = false;
  encoder::TTerminateInfo result;
  AEncoder.OnTerminate = [&](encoder::TCustomEncoder*, const encoder::TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == 0) result = AInfo;
    if (AInfo.TaskIndex == -1) ended = true;
  };
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  AEncoder.Start(1);
  bool stopping = false;
  while (!ended) {
    platform::CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (GInterrupted && !stopping) {
      stopping = true;
      AEncoder.Stop(false);
    }
  }
  if (result.Finished) return true;
  const std::string message = result.Exception ? result.ExceptionMsg : "the conversion was stopped";
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return false;
}

}  // namespace

int RunRaw(const TCliCommand& ACommand) {
  media::TFFLogger logger;
  try {
    logger.OptLogLevel(ACommand.LogLevel);
  } catch (const std::exception&) {
    std::fprintf(stderr, "error: unknown log level \"%s\"\n%s", ACommand.LogLevel.c_str(), UsageText());
    return kExitUsage;
  }
  // Lines are printed on the thread that logs them: this thread only waits.
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog([](const void*, uint32_t, media::TLogLevel, const std::string& AText) {
    std::fprintf(stderr, "%s\n", AText.c_str());
  });
  std::string error;
  if (!media::LoadAVLib(ProgramFolder() + "lib/", media::EncoderLibraries, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitFailed;
  }
  logger.SetLogLevel(logger.LogLevel());

  encoder::TCustomEncoder encoder;
  encoder.SetCustomMaxFiles(
      std::clamp(std::max(ACommand.InputCount, ACommand.OutputCount), 1, engine::TCustomFFmpeg::kMaxFilesLimit));
  encoder.OnProgress = [](encoder::TCustomEncoder*, encoder::PProgressInfo AInfo) {
    PrintProgress(AInfo->FileIndex, AInfo->FrameNumber, AInfo->FPS, AInfo->BitRate, AInfo->CurrentSize,
                  AInfo->CurrentDuration, AInfo->TotalDuration);
  };
  int exitCode = kExitSuccess;
  if (!AddFiles(ACommand, encoder, exitCode)) {
    if (exitCode == kExitUsage) std::fputs(UsageText(), stderr);
    return exitCode;
  }
  return Convert(encoder) ? kExitSuccess : kExitFailed;
}

}  // namespace cli

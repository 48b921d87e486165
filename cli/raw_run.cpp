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

#include "engine/custom_ffmpeg.h"
#include "media/library_id.h"
#include "media/loader.h"
#include "media/logger.h"
#include "media/media_text.h"
#include "platform/event.h"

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

// Applies the steps in order; false (with the exit code in AExitCode) when one fails.
bool ApplySteps(const TCliCommand& ACommand, engine::TCustomFFmpeg& AEngine, int& AExitCode) {
  for (const TCliStep& step : ACommand.Steps) {
    try {
      switch (step.Kind) {
        case TCliStep::TKind::Option:
          AEngine.SetExtOption(step.Name, step.Value);
          break;
        case TCliStep::TKind::Input:
          if (!AEngine.OpenInputFile(step.Value)) {
            std::fprintf(stderr, "error: %s\n", AEngine.LastErrMsg().c_str());
            AExitCode = kExitFailed;
            return false;
          }
          break;
        case TCliStep::TKind::Output:
          if (AEngine.OpenOutputFile(step.Value, step.Join) < 0) {
            std::fprintf(stderr, "error: %s\n", AEngine.LastErrMsg().c_str());
            AExitCode = kExitFailed;
            return false;
          }
          if (step.Join) AEngine.SetupJoin();
          break;
      }
    } catch (const std::exception& e) {
      // A refused option is the command line's fault; anything else the conversion's.
      const bool option = step.Kind == TCliStep::TKind::Option;
      std::fprintf(stderr, option ? "error: option \"%s\": %s\n" : "error: %s%s\n", option ? step.Name.c_str() : "",
                   e.what());
      AExitCode = option ? kExitUsage : kExitFailed;
      return false;
    }
  }
  return true;
}

// Runs the configured engine on its worker thread until it has ended; an
// interrupt signal asks it to stop.
void Convert(engine::TCustomFFmpeg& AEngine) {
  platform::Event ended;
  AEngine.SetOnTerminate([&ended](engine::TCustomFFmpeg*) { ended.Set(); });
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  AEngine.StartConvert(true);
  bool stopping = false;
  while (!ended.WaitFor(std::chrono::milliseconds(50))) {
    if (GInterrupted && !stopping) {
      stopping = true;
      AEngine.Stop(false);
    }
  }
  // The worker may still be leaving its run body.
  AEngine.Stop(true);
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

  const int capacity = std::clamp(ACommand.InputCount + ACommand.OutputCount, 1, engine::TCustomFFmpeg::kMaxFilesLimit);
  auto engine = std::make_unique<engine::TCustomFFmpeg>(capacity);
  engine->SetOnProgress([](engine::TCustomFFmpeg*, int32_t AFileIndex, int32_t AFrameNumber, int32_t AFPS, float,
                           float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration) {
    PrintProgress(AFileIndex, AFrameNumber, AFPS, ABitRate, ACurrentSize, ACurrentDuration, ATotalDuration);
  });
  int exitCode = kExitSuccess;
  if (!ApplySteps(ACommand, *engine, exitCode)) {
    if (exitCode == kExitUsage) std::fputs(UsageText(), stderr);
    return exitCode;
  }
  Convert(*engine);
  if (engine->Finished()) return kExitSuccess;
  const std::string message = engine->FatalException() ? engine->FatalMessage() : "the conversion was stopped";
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return kExitFailed;
}

}  // namespace cli

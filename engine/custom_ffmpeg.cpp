#include "engine/custom_ffmpeg.h"

#include <stdexcept>

#include "engine/output/open_file_registry.h"
#include "media/loader/ff_loader.h"

namespace engine {

namespace {

// Rejects capacities outside 1..512 before any per-file vector is sized.
int CheckedMaxFiles(int AMaxFiles) {
  if (AMaxFiles < 1 || AMaxFiles > TCustomFFmpeg::kMaxFilesLimit) {
    throw std::invalid_argument("TCustomFFmpeg: the capacity of files must lie in 1..512");
  }
  return AMaxFiles;
}

}  // namespace

// FMaxFiles is declared before both vectors, so they are sized from the checked value.
TCustomFFmpeg::TCustomFFmpeg(int AMaxFiles)
    : FMaxFiles(CheckedMaxFiles(AMaxFiles)),
      Finput_files_ts_scale(static_cast<size_t>(FMaxFiles)),
      Foutput_streams_for_file(static_cast<size_t>(FMaxFiles)) {
  ResetOptions();
}

TCustomFFmpeg::~TCustomFFmpeg() {
  // The running task is stopped and resources released before the engine's file registrations are
  // dropped.
  Destroy();
  UnregisterFiles(this);
}

void TCustomFFmpeg::ResetOptions() {
  if (!media::FFLoaderInstance().Loaded(media::EncoderLibraries)) return;
  // Assigning a fresh base object resets every option field at once.
  static_cast<TEngineOptions&>(*this) = TEngineOptions{};
  // Each file's stream scales are cleared, but the FMaxFiles entries remain.
  for (std::vector<double>& scales : Finput_files_ts_scale) scales.clear();
  // The scaler options start from bicubic scaling, the transcoder's default.
  media::init_opts(FOptions, SWS_BICUBIC);
}

}  // namespace engine

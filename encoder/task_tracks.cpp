// A task's side inputs (subtitle files beside the film), opened after the
// film with their own records, and the tracks an output record lists,
// turned into the engine's: a side input that cannot be opened is left out
// with a note, and the tracks it would have given go with it. A UTF-16 side
// file is read from a UTF-8 copy that lives as long as the task.

#include <cctype>
#include <filesystem>
#include <utility>

#include "encoder/ffmpeg_task.h"
#include "platform/format.h"

namespace encoder {

namespace {

// The reason of a failed open in words: the engine's text without the file
// name it starts with, from a small letter.
std::string ReasonOf(const std::string& AText, const std::string& AFileName) {
  std::string reason = AText;
  const std::string prefix = AFileName + ": ";
  if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
  if (reason.empty()) return "it cannot be opened";
  const bool word = reason.size() < 2 || !std::isupper(static_cast<unsigned char>(reason[1]));
  if (word) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

}  // namespace

std::vector<int> TFFmpeg::OpenExtraInputs() {
  std::vector<int> files;
  for (const TInputOptions& options : FExtraInputs) {
    const std::string reason = OpenExtraInput(options);
    if (reason.empty()) {
      files.push_back(InputFileCount() - 1);
      continue;
    }
    files.push_back(-1);
    const std::string name = std::filesystem::path(options.FileName).filename().string();
    AddTrackNote(platform::Format("%s left out: %s", name, reason));
    Log(media::llWarning, TrackNotes().back());
  }
  return files;
}

std::string TFFmpeg::OpenExtraInput(const TInputOptions& AOptions) {
  const int slot = InputFileCount();
  if (slot >= MaxFiles()) return platform::Format("the task takes no more than %d inputs", MaxFiles());
  std::string path;
  try {
    SetInputOptions(slot, AOptions);
    ApplyInputRecord(AOptions);
    path = ReadableSideFile(AOptions.FileName, FLastErrMsg);
    if (!path.empty() && OpenInputFile(path)) {
      AttachDecoder(slot);
      // A side file's times are the film's: it moves with the film.
      Finput_files_ts_offset[static_cast<size_t>(slot)] = Finput_files_ts_offset[0];
      return {};
    }
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
  }
  // What the record set must not reach the next file.
  Flast_asked_format.clear();
  Fstart_time = 0;
  TCustomFFmpeg::ResetInputOptions();
  return ReasonOf(FLastErrMsg, path.empty() ? AOptions.FileName : path);
}

std::string TFFmpeg::ReadableSideFile(const std::string& APath, std::string& AReason) {
  const media::TByteOrderMark mark = media::TSideFileReader(APath).Mark();
  if (mark != media::TByteOrderMark::UTF16LE && mark != media::TByteOrderMark::UTF16BE) return APath;
  auto copy = std::make_unique<media::TSideFileCopy>(APath);
  if (copy->Path().empty()) {
    AReason = "its UTF-8 copy cannot be made: " + copy->Reason();
    return {};
  }
  FSideCopies.push_back(std::move(copy));
  return FSideCopies.back()->Path();
}

std::vector<engine::TOutputTrack> TFFmpeg::EngineTracks(const std::vector<TTrackMap>& ATracks,
                                                         const std::vector<int>& AFiles) {
  std::vector<engine::TOutputTrack> tracks;
  for (const TTrackMap& track : ATracks) {
    if (track.Input < 0 || static_cast<size_t>(track.Input) >= AFiles.size()) continue;
    const int file = AFiles[static_cast<size_t>(track.Input)];
    if (file < 0) continue;
    const int disposition = (track.Default ? AV_DISPOSITION_DEFAULT : 0) | (track.Forced ? AV_DISPOSITION_FORCED : 0);
    tracks.push_back({track.Kind, file, track.Stream, track.Codec, track.Language, disposition});
  }
  return tracks;
}

}  // namespace encoder

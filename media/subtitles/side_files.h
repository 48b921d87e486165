#pragma once

// The subtitle files that sit beside a film and belong to it by name:
// "NAME.srt", "NAME.LANG.srt", "NAME.LANG.forced.srt" (and ".ass", ".ssa",
// ".vtt"), NAME being the film's file name without its extension. Found
// without opening anything. Qt-free; needs no library loaded.

#include <string>
#include <string_view>
#include <vector>

namespace media {

enum class TSubtitleFormat { Srt, Ass, Ssa, Vtt };

struct TSideFile {
  std::string Path;       // the folder of the film + the side file's name
  std::string Language;   // the raw tag of its name ("en", "eng", "English"); empty without one
  bool Forced = false;    // its name ends in ".forced" before the extension
  TSubtitleFormat Format = TSubtitleFormat::Srt;
  // Why it cannot be used, as far as the folder entry tells: "is a folder",
  // "is a named pipe", "cannot be read: permission denied", ...; empty for
  // a regular file (whose contents CheckSideFile judges).
  std::string Refusal;

  bool operator==(const TSideFile&) const = default;
};

// "srt", "ass", "ssa" or "vtt".
std::string SubtitleFormatName(TSubtitleFormat AFormat);

// The demuxer that reads the format: "srt", "ass" (also for SSA), "webvtt".
const char* SubtitleDemuxerName(TSubtitleFormat AFormat);

// The side files of AFilmPath in its folder, sorted by name (byte order).
// NAME must match exactly, letter case included; the extension's case does
// not count. The part between NAME and the extension is empty, a language
// tag (letters only, 2 to 20 of them), "forced", or a tag then "forced"
// ("forced" in any case); a name with any other middle part ("film.part2",
// "film.2019.en" for film.mkv) is not a side file of the film. An entry that
// is no regular file is listed with its Refusal; nothing is opened.
std::vector<TSideFile> FindSideFiles(const std::string& AFilmPath);

// Whether AName (a file name) is a subtitle file of any kind the system
// knows: .srt .ass .ssa .vtt .sub .idx .sup, letter case aside. The window
// never lists these as films.
bool IsSubtitleFileName(std::string_view AName);

}  // namespace media

/*
 * Finds the subtitle files that belong to a film by name alone. FindSideFiles lists the film's
 * folder and hands each name to SideFileOfName. That function matches the extension against a
 * fixed table, checks the film's stem, and parses the part between them into a language tag and a
 * forced flag. Each match then gets its path and the refusal its folder entry gives. The same
 * table names formats, and IsSubtitleFileName adds extensions that are only recognised.
 */
#include "media/subtitles/side_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "media/subtitles/side_file_reason.h"

namespace media {

namespace {

struct TExtension {
  std::string_view Text;
  TSubtitleFormat Format;
};
// Each format appears once, so SubtitleFormatName finds its own extension here.
constexpr std::array<TExtension, 4> kSideExtensions{{
    {"srt", TSubtitleFormat::Srt}, {"ass", TSubtitleFormat::Ass},
    {"ssa", TSubtitleFormat::Ssa}, {"vtt", TSubtitleFormat::Vtt}}};
// Subtitle files the system does not read beside a film but never takes for films.
constexpr std::array<std::string_view, 3> kOtherSubtitleExtensions{"sub", "idx", "sup"};

bool EqualWithoutCase(std::string_view a, std::string_view b) {
  // Sizes must match, then bytes compare after tolower on unsigned char, so only single-byte
  // letters fold.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The text after the last dot: "film.en.srt" gives "srt"; no dot, or a trailing dot, gives an
// empty extension.
std::string_view ExtensionOf(std::string_view AName) {
  const size_t dot = AName.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : AName.substr(dot + 1);
}

// A digit, dot or dash makes the middle part no tag.
bool IsLanguageTag(std::string_view AText) {
  return AText.size() >= 2 && AText.size() <= 20 &&
         std::all_of(AText.begin(), AText.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// The side file that AName is for a film named AStem ("film" of "film.mkv"),
// without its path and refusal; nothing when it is none.
std::optional<TSideFile> SideFileOfName(std::string_view AName, std::string_view AStem) {
  const std::string_view ext = ExtensionOf(AName);
  const auto known = std::find_if(kSideExtensions.begin(), kSideExtensions.end(),
                                  [ext](const TExtension& e) { return EqualWithoutCase(e.Text, ext); });
  if (known == kSideExtensions.end()) return std::nullopt;
  // The name must start with the stem and a dot and be long enough for stem, dot and extension;
  // letter case counts here.
  if (AName.size() < AStem.size() + 1 + ext.size() || AName.substr(0, AStem.size()) != AStem ||
      AName[AStem.size()] != '.') {
    return std::nullopt;
  }
  // What lies between "NAME." and ".ext" (AName[middleEnd] is the dot before
  // the extension); "NAME.ext" has no middle part, "NAME..ext" an empty one.
  const size_t middleStart = AStem.size() + 1;
  const size_t middleEnd = AName.size() - ext.size() - 1;
  // "film.en.forced.srt" with stem "film" gives middleStart 5, middleEnd 14 and middle
  // "en.forced". "film.srt" gives middleEnd 4, so an empty middle. "film..srt" gives 5 equal to 5
  // and is refused.
  if (middleEnd == middleStart) return std::nullopt;
  std::string_view middle = middleEnd > middleStart ? AName.substr(middleStart, middleEnd - middleStart) : "";
  TSideFile side;
  side.Format = known->Format;
  constexpr std::string_view kForced = "forced";
  const size_t lastDot = middle.rfind('.');
  const std::string_view last = lastDot == std::string_view::npos ? middle : middle.substr(lastDot + 1);
  // Only the last dotted part can be "forced". What stays ("en", or empty for "film.forced.srt")
  // must be one tag, so "2019.en" is refused below.
  if (EqualWithoutCase(last, kForced)) {
    side.Forced = true;
    middle = lastDot == std::string_view::npos ? std::string_view{} : middle.substr(0, lastDot);
  }
  if (!middle.empty() && !IsLanguageTag(middle)) return std::nullopt;
  side.Language = std::string(middle);
  return side;
}

}  // namespace

std::string SubtitleFormatName(TSubtitleFormat AFormat) {
  for (const TExtension& e : kSideExtensions) {
    if (e.Format == AFormat) return std::string(e.Text);
  }
  return {};
}

const char* SubtitleDemuxerName(TSubtitleFormat AFormat) {
  switch (AFormat) {
    case TSubtitleFormat::Srt: return "srt";
    case TSubtitleFormat::Ass:
    // SSA files are read by the ass demuxer.
    case TSubtitleFormat::Ssa: return "ass";
    case TSubtitleFormat::Vtt: return "webvtt";
  }
  return "";
}

std::vector<TSideFile> FindSideFiles(const std::string& AFilmPath) {
  namespace fs = std::filesystem;
  const fs::path film(AFilmPath);
  const std::string stem = film.stem().string();
  // Without a folder the current one is listed, while Path stays the bare name, built from the
  // empty parent path.
  const fs::path folder = film.parent_path().empty() ? fs::path(".") : film.parent_path();
  std::vector<TSideFile> found;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // An error opening or advancing the listing ends the loop quietly, keeping what was found.
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::optional<TSideFile> side = SideFileOfName(name, stem);
    if (!side) continue;
    side->Path = (film.parent_path() / name).string();
    side->Refusal = EntryRefusal(side->Path);
    found.push_back(std::move(*side));
  }
  // Sorted because the listing order is not fixed by the file system.
  std::sort(found.begin(), found.end(), [](const TSideFile& a, const TSideFile& b) { return a.Path < b.Path; });
  return found;
}

bool IsSubtitleFileName(std::string_view AName) {
  const std::string_view ext = ExtensionOf(AName);
  // No dot, or a trailing dot, means no subtitle file.
  if (ext.empty()) return false;
  return std::any_of(kSideExtensions.begin(), kSideExtensions.end(),
                     [ext](const TExtension& e) { return EqualWithoutCase(e.Text, ext); }) ||
         std::any_of(kOtherSubtitleExtensions.begin(), kOtherSubtitleExtensions.end(),
                     [ext](std::string_view e) { return EqualWithoutCase(e, ext); });
}

}  // namespace media

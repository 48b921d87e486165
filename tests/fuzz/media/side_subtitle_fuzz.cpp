// Subtitle files beside a film: any bytes, under each of the four formats'
// names, through the encoding reading and the check with the demuxers. A
// file is usable or left out with a reason; a usable one has a cue, an
// unusable one none counted, and a UTF-16 one reads the same in any pieces
// and as its UTF-8 copy.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/subtitles/side_file_check.h"
#include "media/loader/ff_loader.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

std::string ReadAll(const std::string& APath, int APiece) {
  media::TSideFileReader reader(APath);
  std::string text;
  std::vector<uint8_t> buffer(static_cast<size_t>(APiece));
  int count = 0;
  while ((count = reader.Read(buffer.data(), APiece)) > 0) text.append(buffer.begin(), buffer.begin() + count);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  media::TFFLoader& loader = media::FFLoaderInstance();
  loader.SetLibraryPath("");
  if (!loader.Load(media::EncoderLibraries)) {
    std::fprintf(stderr, "the media libraries did not load: %s\n", loader.LastErrMsg().c_str());
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the format and the language; the rest is the file.
  static const char* const kLanguages[] = {"", "chi", "jpn", "kor", "rus", "ger"};
  const auto format = static_cast<media::TSubtitleFormat>(data[0] % 4);
  const char* language = kLanguages[(data[0] >> 2) % 6];
  const std::string& path = vask_fuzz::WriteInputFile(data + 1, size - 1);
  const media::TSideFile side{path, language, false, format, ""};
  const media::TSideFileCheck check = media::CheckSideFile(side, language);
  if (check.Usable() != (check.CueCount > 0)) std::abort();
  if (check.Encoding.Mark == media::TByteOrderMark::UTF16LE || check.Encoding.Mark == media::TByteOrderMark::UTF16BE) {
    const std::string text = ReadAll(path, 4096);
    if (ReadAll(path, 3) != text) std::abort();
    const media::TSideFileCopy copy(path);
    if (!copy.Reason().empty() || ReadAll(copy.Path(), 4096) != text) std::abort();
  }
  return 0;
}

#pragma once

// How the subtitle decoders must read the text of a side file: as it is
// (UTF-8, or UTF-16 with its byte-order mark, which a task reads from a
// UTF-8 copy: the SRT and ASS demuxers convert it themselves but lose a
// character that starts a line), from a UTF-8 copy the plan does not make
// yet (UTF-16 WebVTT, which its demuxer does not read), or through the decoders' "sub_charenc" option
// naming the legacy encoding of the file's language. Needs no library loaded.

#include <string>

#include "media/subtitles/side_file_reader.h"
#include "media/subtitles/side_files.h"

namespace media {

struct TSideFileEncoding {
  // Why the file cannot be read (side_file_reason.h); the other fields are
  // only meaningful when it is empty.
  std::string Reason;
  TByteOrderMark Mark = TByteOrderMark::None;
  // The decoders' "sub_charenc" value: empty for UTF-8 and UTF-16 text.
  std::string CharEnc;
  // The text is UTF-16 in a format whose demuxer reads only UTF-8: it is
  // read from a copy made with WriteUTF8Copy.
  bool NeedsUTF8Copy = false;
  // What the reading saw, for judging the file: nothing but white space
  // (and a byte-order mark); the mark of a cue of its format ("-->" in
  // SRT and WebVTT, "Dialogue:" in ASS and SSA) somewhere in the text.
  bool Blank = true;
  bool HasCueMark = false;
};

// Reads the side file APath once, a piece at a time (kSideFileSizeLimit at
// most), and tells how its text must be read. ALanguage is the normalised
// language code (ISO 639-2, "chi", "jpn", ...) of the file, used when the
// text is neither UTF-8 nor marked UTF-16.
TSideFileEncoding ReadSideFileEncoding(const std::string& APath, TSubtitleFormat AFormat,
                                       const std::string& ALanguage);

// The usual legacy encoding of subtitles in ALanguage, named as the
// decoders' iconv knows it: "GB18030" for chi/zho, "CP932" for jpn,
// "CP949" for kor, "CP1251" for rus, ukr, bel, bul, srp and mac/mkd,
// "CP1252" for any other code (letter case aside) and for none.
std::string LegacyCharEnc(const std::string& ALanguage);

}  // namespace media

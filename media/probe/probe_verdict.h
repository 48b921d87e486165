#pragma once

// Why a file cannot be converted, in words for people rather than the media
// libraries' own ("Invalid data found when processing input" stays in the
// log). The window and the run plan (so both hosts) give these reasons.

#include <string>

#include "media/probe/custom_decoder.h"

namespace media {

enum class TUnconvertible {
  None,      // no reason known here: the file may convert, or the probe's own text says why not
  NotVideo,  // no demuxer recognises the file, or it holds no audio or video stream
  CutShort,  // a recognised container that ends (or breaks off) before its first picture
  Unreadable,  // the file cannot be read (ErrorNumber says why)
};

struct TProbeVerdict {
  TUnconvertible Kind = TUnconvertible::None;
  int ErrorNumber = 0;  // Unreadable: the errno (EACCES, ENOENT, ...)

  bool Convertible() const { return Kind == TUnconvertible::None; }
  bool operator==(const TProbeVerdict&) const = default;
};

// The verdict on AFileName after AProbe.LoadFile(AFileName) failed, from
// how far it got (TCustomDecoder::LastFailure). A file the library could
// not open is read once more, only its head, to learn whether any demuxer
// recognises it. None for an entry that is no file (a folder, a named
// pipe: the probe's text names it), an unknown forced format or a read
// that was given up.
TProbeVerdict FailedLoadVerdict(const TCustomDecoder& AProbe, const std::string& AFileName);

// The verdict on a loaded file: NotVideo when it has no audio and no video
// stream; None otherwise (an audio-only file converts).
TProbeVerdict LoadedVerdict(const TCustomDecoder& AProbe);

// "not a video file", "cut short before its first picture" or "cannot be
// read: permission denied" (the error number's text in lower case); empty
// for None.
std::string VerdictText(const TProbeVerdict& AVerdict);

// Whether a demuxer recognises AFileName's head with more than a guess from
// its name. Reads at most the library's probing size; false when the file
// cannot be opened.
bool FormatRecognised(const std::string& AFileName);

}  // namespace media

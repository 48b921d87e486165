#pragma once

#include <string>

namespace media {

// Why AFileName must not be opened as an input, or "" when it may be.
//
// Only regular files are opened: a named pipe without a writer would block
// inside the open call itself, where no interrupt callback reaches, and a
// folder, socket or device is no media file. Such an entry, and a regular
// file that cannot be opened for reading, give "<name>: <reason>". A name
// that is no entry on disk passes: a URL ("http:...", a host's
// "stream:..."), an input a forced device format opens itself, or a missing
// file whose open then names the error. A "file:" prefix is checked as the
// path it holds. Needs no library loaded; does not block.
std::string InputFileCheck(const std::string& AFileName);

// InputFileCheck's finding, with the error number of a refusal that is no
// kind of entry: ErrorNumber is the errno of the look-up or of the open
// (EACCES, ...) when the entry is, or may be, a file that cannot be read,
// and 0 for a refused entry that is no regular file (a named pipe, a
// folder, a socket, a device) and for an input that may be opened.
struct TInputFileCheck {
  std::string Refusal;  // InputFileCheck's text; empty when the input may be opened
  int ErrorNumber = 0;
};
TInputFileCheck CheckInputFile(const std::string& AFileName);

}  // namespace media

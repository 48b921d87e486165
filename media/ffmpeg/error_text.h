#pragma once

#include <string>

namespace media {

// The message for an error code of the media libraries: their own tagged
// codes ("End of file", "Decoder not found", ...), negated error numbers in
// the Linux numbering, negated Windows Sockets codes (the ones that match an
// error number give that number's message, the others their symbolic name),
// and "Error number %d occurred" for anything else. Needs no library loaded.
std::string ErrorMessage(int errorCode);

// prefix + ": " + ErrorMessage(errorCode), e.g. "a.avi: No such file or directory".
std::string ErrorText(const std::string& prefix, int errorCode);

}  // namespace media

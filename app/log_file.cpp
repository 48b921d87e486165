/*
 * Writes log lines to a file kept open between calls. Append reopens only when the name changes or
 * the stream is closed, and Empty truncates the file. A failure to open or write throws
 * platform::Exception with the file's name.
 */
#include "app/log_file.h"

#include "platform/exceptions.h"

namespace app {

void LogFile::Open(const std::string& AFileName, std::ios::openmode AMode, const char* AFailure) {
  if (out_.is_open()) out_.close();
  // The name is cleared before opening, so after a failed open the next Append sees no match and
  // tries again.
  fileName_.clear();
  out_.clear();
  out_.open(AFileName, AMode | std::ios::out | std::ios::binary);
  if (!out_) throw platform::Exception(std::string(AFailure) + " \"" + AFileName + "\".");
  fileName_ = AFileName;
}

void LogFile::Empty(const std::string& AFileName) { Open(AFileName, std::ios::trunc, "Cannot create file"); }

void LogFile::Append(const std::string& AFileName, const std::string& ALine) {
  if (AFileName != fileName_ || !out_.is_open()) Open(AFileName, std::ios::app, "Cannot open file");
  out_ << ALine << '\n';
  if (!out_.flush()) {
    // A failed stream stays failed: reopen for the next line.
    out_.close();
    fileName_.clear();
    throw platform::Exception("Cannot write file \"" + AFileName + "\".");
  }
}

}  // namespace app

#include "app/program/log_file.h"

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace app {

namespace {

// ": " and the system's text for the last failure, when it set one.
std::string Reason() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }

}  // namespace

void LogFile::Open(const std::string& AFileName, std::ios::openmode AMode, const char* AFailure) {
  if (out_.is_open()) out_.close();
  fileName_.clear();
  out_.clear();
  errno = 0;
  out_.open(AFileName, AMode | std::ios::out | std::ios::binary);
  if (!out_) throw platform::Exception(std::string(AFailure) + " \"" + AFileName + "\"" + Reason() + ".");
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
    throw platform::Exception("Cannot write file \"" + AFileName + "\"" + Reason() + ".");
  }
}

}  // namespace app

#pragma once

#include <fstream>
#include <string>

namespace app {

// The window's log file (log.txt). It stays open from the first line to the
// end of the program; each line is flushed as it is written, so nothing is
// lost when the program is killed. Main thread only.
class LogFile {
 public:
  // Empties AFileName (creating it when missing) and keeps it open for the
  // lines that follow. Raises platform::Exception naming the file and the
  // system's reason when it cannot be created.
  void Empty(const std::string& AFileName);
  // Appends ALine and a line end to AFileName and flushes it. The file is
  // (re)opened for appending when it is not the one open. Raises
  // platform::Exception when it cannot be opened or written.
  void Append(const std::string& AFileName, const std::string& ALine);

 private:
  void Open(const std::string& AFileName, std::ios::openmode AMode, const char* AFailure);

  std::string fileName_;  // the file open in out_, empty when none
  std::ofstream out_;
};

}  // namespace app

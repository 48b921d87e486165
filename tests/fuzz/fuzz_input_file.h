#pragma once

// Shared by the fuzz targets whose product function reads a file: the input
// is written to one file of this process (in memory under /dev/shm when there
// is one), rewritten for every input and removed when the process exits.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vask_fuzz {

// The file of this process, removed again when the process ends.
class InputFile {
 public:
  InputFile() {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    path_ = (folder / ("vask-fuzz-" + std::to_string(::getpid()))).string();
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline const std::string& WriteInputFile(const uint8_t* data, size_t size) {
  static const InputFile file;
  std::ofstream(file.Path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file.Path();
}

}  // namespace vask_fuzz

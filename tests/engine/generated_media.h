#pragma once

// Media files that engine tests make with the ffmpeg program, in a temporary
// folder of the test process that is removed when the process ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine::testing {

class TGeneratedMediaFolder {
 public:
  TGeneratedMediaFolder()
      : path_(std::filesystem::temp_directory_path() / ("vask-engine-media-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TGeneratedMediaFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TGeneratedMediaFolder(const TGeneratedMediaFolder&) = delete;
  TGeneratedMediaFolder& operator=(const TGeneratedMediaFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file AName of the folder, made on first use by the ffmpeg program with
// AArguments (everything between the program name and the output file).
inline std::string GeneratedMedia(const std::string& AName, const std::string& AArguments) {
  static TGeneratedMediaFolder folder;
  const std::filesystem::path path = folder.Path() / AName;
  if (!std::filesystem::exists(path)) {
    const std::string command = "ffmpeg -nostdin -v error " + AArguments + " -y '" + path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  return path.string();
}

}  // namespace engine::testing

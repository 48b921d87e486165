#pragma once

// Shared by the tests of output files: a temporary folder, an engine that
// shows its output tables, and a fixture that opens inputs and outputs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace engine::testing {

// A folder of its own under the system's temporary folder, removed with
// everything in it.
class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vask-output-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& AName) const { return (path_ / AName).string(); }

 private:
  std::filesystem::path path_;
};

inline std::vector<char> FileBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TOutputTestEngine : public TTestEngine {
 public:
  using TTestEngine::TTestEngine;
  using TCustomFFmpeg::check_inputs;
  using TCustomFFmpeg::FEnableFilter;
  using TCustomFFmpeg::Foutput_streams_for_file;
  using TCustomFFmpeg::WriteFrame;

  AVFormatContext& Output(int AFile) { return *Foutput_files.at(static_cast<size_t>(AFile)); }
  TAVOutputStream& Stream(int AFile, int AIndex) {
    return *Foutput_streams_for_file.at(static_cast<size_t>(AFile)).at(static_cast<size_t>(AIndex));
  }
  size_t StreamCount(int AFile) const { return Foutput_streams_for_file.at(static_cast<size_t>(AFile)).size(); }
};

class OutputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = std::make_unique<TOutputTestEngine>(4);
    ASSERT_FALSE(folder_.Path().empty());
  }

  TOutputTestEngine& Engine() { return static_cast<TOutputTestEngine&>(*engine_); }

  void OpenInput(const std::string& AFixture) {
    ASSERT_TRUE(engine_->OpenInputFile(Fixture(AFixture))) << engine_->LastErrMsg();
  }

  // Applies the options in order (name, value).
  void Set(const std::vector<std::pair<std::string, std::string>>& AOptions) {
    for (const auto& [name, value] : AOptions) engine_->SetExtOption(name, value);
  }

  // The media types of output AFile's streams, as the library streams show them.
  std::vector<AVMediaType> StreamTypes(int AFile) {
    std::vector<AVMediaType> types;
    const AVFormatContext& context = Engine().Output(AFile);
    for (unsigned i = 0; i < context.nb_streams; ++i) types.push_back(context.streams[i]->codecpar->codec_type);
    return types;
  }

  TTempFolder folder_;
};

}  // namespace engine::testing

#pragma once

// Shared by the tests of whole runs: a task built from the steps a host
// takes (options, inputs, outputs, in order), and ffprobe, the independent
// checker of what a run wrote.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"
#include "tests/engine/output_test_support.h"

namespace engine::testing {

// One step of preparing a task, applied in order like the host applies them.
struct TTaskStep {
  enum class TKind { Option, Input, Output, JoinOutput };
  TKind Kind;
  std::string Name;   // option name
  std::string Value;  // option value or file name
};

inline TTaskStep Opt(const std::string& AName, const std::string& AValue) {
  return {TTaskStep::TKind::Option, AName, AValue};
}
inline TTaskStep In(const std::string& APath) { return {TTaskStep::TKind::Input, {}, APath}; }
inline TTaskStep Out(const std::string& APath) { return {TTaskStep::TKind::Output, {}, APath}; }
inline TTaskStep JoinOut(const std::string& APath) { return {TTaskStep::TKind::JoinOutput, {}, APath}; }

// The output of a shell command and its exit status.
struct TCommandResult {
  int status = -1;
  std::string output;
};

inline TCommandResult RunCommand(const std::string& ACommand) {
  TCommandResult result;
  FILE* pipe = popen(ACommand.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, read);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// What ffprobe reports about a media file.
struct TProbe {
  bool opened = false;
  double duration = -1;    // of the container, seconds; -1 when not shown
  double start_time = -1;  // of the container, seconds
  // By stream index: "video:h264", "audio:aac", ...
  std::map<int, std::string> streams;
  std::map<int, int> packets;  // packets read, by stream index

  std::vector<std::string> StreamList() const {
    std::vector<std::string> list;
    for (const auto& entry : streams) list.push_back(entry.second);
    return list;
  }
};

inline std::map<std::string, std::string> CompactFields(const std::string& ALine) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= ALine.size()) {
    const size_t end = std::min(ALine.find('|', start), ALine.size());
    const std::string field = ALine.substr(start, end - start);
    const size_t equals = field.find('=');
    if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
    start = end + 1;
  }
  return fields;
}

// Calls AEach with each line of AText and its "name=value" fields (the
// compact output of ffprobe: "section|name=value|...").
template <typename Each>
void ForEachCompactLine(const std::string& AText, Each&& AEach) {
  size_t start = 0;
  while (start < AText.size()) {
    const size_t end = std::min(AText.find('\n', start), AText.size());
    const std::string line = AText.substr(start, end - start);
    start = end + 1;
    std::map<std::string, std::string> fields = CompactFields(line);
    AEach(line, fields);
  }
}

inline TProbe Probe(const std::string& APath) {
  const TCommandResult run = RunCommand(
      "ffprobe -v error -count_packets -show_entries "
      "format=duration,start_time:stream=index,codec_type,codec_name,nb_read_packets -of compact '" +
      APath + "' 2>/dev/null");
  TProbe probe;
  probe.opened = run.status == 0;
  ForEachCompactLine(run.output, [&](const std::string& ALine, std::map<std::string, std::string>& AFields) {
    if (AFields.count("codec_type") && AFields.count("index")) {
      const int index = std::stoi(AFields["index"]);
      probe.streams[index] = AFields["codec_type"] + ":" + AFields["codec_name"];
      if (AFields.count("nb_read_packets")) probe.packets[index] = std::stoi(AFields["nb_read_packets"]);
    } else if (ALine.rfind("format|", 0) == 0) {
      if (AFields.count("duration") && AFields["duration"] != "N/A") probe.duration = std::stod(AFields["duration"]);
      if (AFields.count("start_time") && AFields["start_time"] != "N/A") {
        probe.start_time = std::stod(AFields["start_time"]);
      }
    }
  });
  return probe;
}

// Writes a copy of clip.avi with 20000 bytes in its middle overwritten, so
// that its video cannot be decoded without errors there.
inline void WriteCorruptClip(const std::string& APath) {
  std::vector<char> bytes = FileBytes(Fixture("clip.avi"));
  uint32_t state = 12345;
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 20000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  std::ofstream(APath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An engine whose run-time parts a test may reach.
class TRunTestEngine : public TTestEngine {
 public:
  using TTestEngine::TTestEngine;
  using TCustomFFmpeg::BrokenInterrupt;
  using TCustomFFmpeg::FReadingPacket;
  using TCustomFFmpeg::ScaleSamples;
};

// Loads the libraries, gives each test a temporary folder and builds tasks.
class RunTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = std::make_unique<TRunTestEngine>(8);
    ASSERT_FALSE(folder_.Path().empty());
  }

  TRunTestEngine& Engine() { return static_cast<TRunTestEngine&>(*engine_); }

  // Applies the steps in order; a step that fails fails the test.
  void Prepare(const std::vector<TTaskStep>& ASteps) {
    for (const TTaskStep& step : ASteps) {
      switch (step.Kind) {
        case TTaskStep::TKind::Option:
          engine_->SetExtOption(step.Name, step.Value);
          break;
        case TTaskStep::TKind::Input:
          ASSERT_TRUE(engine_->OpenInputFile(step.Value)) << step.Value << ": " << engine_->LastErrMsg();
          break;
        case TTaskStep::TKind::Output:
        case TTaskStep::TKind::JoinOutput: {
          const bool join = step.Kind == TTaskStep::TKind::JoinOutput;
          ASSERT_GT(engine_->OpenOutputFile(step.Value, join), 0) << step.Value << ": " << engine_->LastErrMsg();
          if (join) engine_->SetupJoin();
          break;
        }
      }
    }
  }

  // Prepares the task and runs it on this thread; the run must end normally.
  void Convert(const std::vector<TTaskStep>& ASteps) {
    Prepare(ASteps);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    engine_->StartConvert(false);
    ASSERT_TRUE(engine_->Finished()) << engine_->FatalMessage();
    EXPECT_FALSE(engine_->FatalException()) << engine_->FatalMessage();
  }

  // A fresh engine for a second task in the same test.
  void RenewEngine() { engine_ = std::make_unique<TRunTestEngine>(8); }

  std::string File(const std::string& AName) const { return folder_.File(AName); }

  TTempFolder folder_;
};

}  // namespace engine::testing

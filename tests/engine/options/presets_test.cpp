// Preset files applied through the options apre, vpre, spre and fpre.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ffmpeg_exception.h"
#include "platform/format.h"
#include "tests/engine/engine_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Fixture that gives every test a scratch folder for preset files, created in SetUp and removed in
// TearDown, and a fresh engine reachable as engine_.
class PresetsTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The folder name holds the process id, so test processes running at the same time do not
    // share files; tests within one process reuse the folder, and Preset overwrites a file of the
    // same name.
    folder_ = fs::temp_directory_path() / ("vask-presets-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The error_code overload of remove_all reports failure through ignored instead of throwing,
    // so a folder that cannot be removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Preset(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    // Binary mode writes the text byte for byte, so the "\r\n" and "\r" line ends of the first
    // test reach the preset reader unchanged on platforms that translate newlines in text mode.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Generic preset lines such as g and b land in this video codec context as gop_size and
  // bit_rate.
  AVCodecContext* VideoDefaults() { return engine_->FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO].get(); }

  fs::path folder_;
};

TEST_F(PresetsTest, CommentsAndBlankLinesAreSkippedAndCodecLinesChooseCodecs) {
  // The same preset runs under each line-end style, with a new engine each pass so no value
  // carries over from the pass before.
  for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
    engine_ = std::make_unique<testing::TTestEngine>(4);
    // The text mixes an indented comment, empty and whitespace-only lines, a commented-out b=1
    // that must not apply, and lines padded with spaces or a tab. vcodec and acodec choose codecs
    // (copy turns on audio stream copy) without entering opt_names, which records only g then b in
    // file order.
    const std::string text =
        platform::Format("  # a comment%s%s  %svcodec=mpeg4%sg=120%s# b=1%s b=300000 %s\tacodec=copy%s%s", lineEnd,
                         lineEnd, lineEnd, lineEnd, lineEnd, lineEnd, lineEnd, lineEnd, lineEnd);
    engine_->SetExtOption("vpre", Preset("mixed.preset", text));
    EXPECT_EQ(Opts().Fvideo_codec_name, "mpeg4");
    EXPECT_EQ(Opts().Faudio_stream_copy, 1);
    EXPECT_EQ(VideoDefaults()->gop_size, 120);
    EXPECT_EQ(VideoDefaults()->bit_rate, 300000);
    EXPECT_EQ(engine_->FOptions.opt_names, (std::vector<std::string>{"g", "b"}));
  }
}

TEST_F(PresetsTest, MalformedLinesStopThePresetAfterTheLinesBefore) {
  // The three malformed forms are a line with no '=', an empty key and an empty value.
  const struct { const char* line; } kCases[] = {{"gop"}, {"=120"}, {"g="}};
  for (const auto& c : kCases) {
    engine_ = std::make_unique<testing::TTestEngine>(4);
    const std::string path = Preset("bad.preset", std::string("bf=2\n") + c.line + "\ng=9\n");
    try {
      engine_->ApplyPreset("fpre", path);
      ADD_FAILURE() << c.line << " was taken";
    } catch (const FFmpegException& e) {
      EXPECT_EQ(e.Message(), platform::Format("%s: Invalid syntax: \"%s\"", path, c.line));
    }
    // Lines apply one at a time: bf=2 before the bad line stays set, and g=9 after it is never
    // reached.
    EXPECT_EQ(VideoDefaults()->max_b_frames, 2) << "the line before stays applied";
    EXPECT_NE(VideoDefaults()->gop_size, 9);
  }
}

// With halting on invalid options, the unknown key raises and g=33 on the next line is not
// applied. After SetHaltOnInvalidOption(false) the same file runs through, so the unknown line is
// skipped and g=33 takes effect.
TEST_F(PresetsTest, RefusedOptionsRaiseWithTheLineOrAreIgnored) {
  const std::string path = Preset("unknown.preset", "nosuch=1\ng=33\n");
  try {
    engine_->ApplyPreset("apre", path);
    ADD_FAILURE() << "nosuch was taken";
  } catch (const FFmpegException& e) {
    // The message joins the option's own error and the file error with "\r\n"; the second part
    // names the path, the raw line and how it split into key and value.
    EXPECT_EQ(e.Message(), platform::Format("Unrecognized option \"nosuch\"\r\n%s: Invalid option or argument: "
                                            "\"nosuch=1\", parsed as \"nosuch\" = \"1\"",
                                            path));
  }
  EXPECT_NE(VideoDefaults()->gop_size, 33);
  engine_->SetHaltOnInvalidOption(false);
  engine_->ApplyPreset("apre", path);
  EXPECT_EQ(VideoDefaults()->gop_size, 33);
}

// Uppercase VCODEC is taken as a codec line, since it never reaches the generic setter and
// opt_names stays empty, but it raises instead of choosing a codec.
TEST_F(PresetsTest, CodecNamesAreFoundInAnyCaseButChosenOnlyInLowerCase) {
  const std::string path = Preset("upper.preset", "VCODEC=mpeg4\n");
  try {
    engine_->ApplyPreset("vpre", path);
    ADD_FAILURE() << "VCODEC was taken";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), "Invalid parameter \"VCODEC\"");
  }
  EXPECT_EQ(Opts().Fvideo_codec_name, "");
  EXPECT_TRUE(engine_->FOptions.opt_names.empty()) << "a codec line reached the generic setter";
}

TEST_F(PresetsTest, MissingFilesAndEmptyArgumentsAreHandled) {
  const std::string missing = (folder_ / "missing.preset").string();
  // A missing file and a directory both give the same "not found" message.
  for (const std::string& path : {missing, folder_.string()}) {
    try {
      engine_->ApplyPreset("spre", path);
      ADD_FAILURE() << path;
    } catch (const FFmpegException& e) {
      EXPECT_EQ(e.Message(), platform::Format("Preset file \"%s\" not found", path));
    }
  }
  // Nothing to apply.
  EXPECT_NO_THROW(engine_->ApplyPreset("", missing));
  EXPECT_NO_THROW(engine_->ApplyPreset("fpre", ""));
  EXPECT_NO_THROW(engine_->SetExtOption("vpre", ""));
  EXPECT_NO_THROW(engine_->ApplyPreset("vpre", Preset("empty.preset", " \r\n\n# nothing\n")));
}

}  // namespace
}  // namespace engine

#pragma once

// Shared by the engine tests: an engine whose inner tables a test may fill
// and inspect, a fixture that loads the media libraries and records the log,
// and opening real media files for input records.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/media/media_libraries.h"

namespace engine::testing {

// Opens a media file and reads its stream parameters; null when that fails.
inline media::InputFormatContextPtr OpenMediaFile(const std::string& APath) {
  AVFormatContext* context = nullptr;
  if (media::ff::avformat.avformat_open_input(&context, APath.c_str(), nullptr, nullptr) < 0) return nullptr;
  media::InputFormatContextPtr owned(context);
  if (media::ff::avformat.avformat_find_stream_info(context, nullptr) < 0) return nullptr;
  return owned;
}

inline std::string Fixture(const std::string& AName) { return std::string(VASK_FIXTURES_DIR) + "/" + AName; }

class TTestEngine : public TCustomFFmpeg {
 public:
  using TCustomFFmpeg::FFirstHook;
  using TCustomFFmpeg::Finput_codecs;
  using TCustomFFmpeg::Finput_files;
  using TCustomFFmpeg::Finput_files_ts_scale;
  using TCustomFFmpeg::Finput_streams;
  using TCustomFFmpeg::FLastRead;
  using TCustomFFmpeg::FOptions;
  using TCustomFFmpeg::Foutput_files;
  using TCustomFFmpeg::ReadTimeoutInterrupt;
  using TCustomFFmpeg::TCustomFFmpeg;
  using TCustomFFmpeg::TReadTimeoutWatch;

  // Registers an opened input the way opening an input does: one record per
  // stream (file_index, st, discard = 1, a decoder context filled from the
  // stream's parameters), then the file record.
  void AddInputFile(media::InputFormatContextPtr AContext) {
    auto file = std::make_unique<TAVInputFile>();
    file->ist_index = static_cast<int32_t>(Finput_streams.size());
    file->nb_streams = static_cast<int32_t>(AContext->nb_streams);
    for (unsigned i = 0; i < AContext->nb_streams; ++i) {
      auto stream = std::make_unique<TAVInputStream>();
      stream->file_index = static_cast<int32_t>(Finput_files.size());
      stream->st = AContext->streams[i];
      stream->discard = 1;
      stream->dec_ctx.reset(media::ff::avcodec.avcodec_alloc_context3(nullptr));
      media::ff::avcodec.avcodec_parameters_to_context(stream->dec_ctx.get(), stream->st->codecpar);
      Finput_streams.push_back(std::move(stream));
      Finput_codecs.push_back(nullptr);
    }
    file->ctx = std::move(AContext);
    Finput_files.push_back(std::move(file));
  }
};

// Loads the media libraries, records what is logged (level llInfo, so
// verbose lines are delivered too) and makes a fresh engine for each test.
class EngineTest : public media::testing::MediaLibrariesTest {
 protected:
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    media::ClearLibraryLogState();
    log_.Logger().SetLogLevel(media::llInfo);
    engine_ = std::make_unique<TTestEngine>(4);
  }

  void TearDown() override { engine_.reset(); }

  const TEngineOptions& Opts() const { return engine_->Options(); }

  std::vector<std::string> LoggedTexts() {
    std::vector<std::string> texts;
    for (const auto& line : log_.Take()) texts.push_back(line.text);
    return texts;
  }

  // Whether a line with exactly this text was logged since the last check;
  // the lines are taken either way.
  bool Logged(const std::string& AText) {
    const auto texts = LoggedTexts();
    return std::find(texts.begin(), texts.end(), AText) != texts.end();
  }

  // The message of the FFmpegException that SetExtOption raises ("<none>"
  // when it raises nothing; other exceptions pass).
  std::string Refusal(const std::string& AName, const std::string& AValue) {
    try {
      engine_->SetExtOption(AName, AValue);
    } catch (const FFmpegException& e) {
      return e.Message();
    }
    return "<none>";
  }

  media::testing::RecordingLogger log_;
  std::unique_ptr<TTestEngine> engine_;  // made after the logger, gone before it
};

}  // namespace engine::testing

#pragma once

// Shared by the video output tests: an engine that shows its video path,
// pictures made by hand, an input record with a decoder geometry, an output
// file with one encoded video stream prepared the way the set-up prepares it,
// and reading such a file back (its packets, or its decoded pictures).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/records.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/ffmpeg_ptr.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/output_test_support.h"

namespace engine::testing {

class TVideoTestEngine : public TTestEngine {
 public:
  using TTestEngine::TTestEngine;
  using TCustomFFmpeg::ConfigureVideoFilters;
  using TCustomFFmpeg::DrainVideoEncoder;
  using TCustomFFmpeg::FBroken;
  using TCustomFFmpeg::Fdo_deinterlace;
  using TCustomFFmpeg::FEnableFilter;
  using TCustomFFmpeg::Fmax_frames;
  using TCustomFFmpeg::Fme_threshold;
  using TCustomFFmpeg::Fnb_frames_drop;
  using TCustomFFmpeg::Fnb_frames_dup;
  using TCustomFFmpeg::FShowDupOrDrop;
  using TCustomFFmpeg::Fstart_time;
  using TCustomFFmpeg::Fusing_vhook;
  using TCustomFFmpeg::Fverbose;
  using TCustomFFmpeg::Fvideo_size;
  using TCustomFFmpeg::Fvideo_sync_method;
  using TCustomFFmpeg::Fvstats_filename;
  using TCustomFFmpeg::OpenVideoFilters;
  using TCustomFFmpeg::OutputVideoFrame;
  using TCustomFFmpeg::PrepareInputPicture;
  using TCustomFFmpeg::PullFilterPicture;
  using TCustomFFmpeg::PushFilterPicture;
  using TCustomFFmpeg::ReleaseVideoOutput;
  using TCustomFFmpeg::RunPostHooks;
  using TCustomFFmpeg::WriteVideoStats;
};

using TShade = std::function<uint8_t(int AX, int AY)>;

// A picture of AWidth x AHeight in AFormat (planar YUV) whose luma at (x, y)
// is AShade(x, y) and whose chroma is neutral.
inline media::FramePtr MakePicture(int AWidth, int AHeight, const TShade& AShade,
                                   AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
  media::FramePtr picture = media::MakeFrame();
  picture->width = AWidth;
  picture->height = AHeight;
  picture->format = AFormat;
  EXPECT_GE(media::ff::avutil.av_frame_get_buffer(picture.get(), 0), 0);
  for (int y = 0; y < AHeight; ++y) {
    for (int x = 0; x < AWidth; ++x) picture->data[0][y * picture->linesize[0] + x] = AShade(x, y);
  }
  int chromaShiftX = 0;
  int chromaShiftY = 0;
  media::ff::avutil.av_pix_fmt_get_chroma_sub_sample(AFormat, &chromaShiftX, &chromaShiftY);
  const int chromaHeight = -((-AHeight) >> chromaShiftY);
  for (int plane = 1; plane < 3; ++plane) {
    for (int y = 0; y < chromaHeight; ++y) {
      std::fill_n(picture->data[plane] + y * picture->linesize[plane], picture->linesize[plane], uint8_t{128});
    }
  }
  return picture;
}

inline media::FramePtr FlatPicture(int AWidth, int AHeight, uint8_t ALuma) {
  return MakePicture(AWidth, AHeight, [ALuma](int, int) { return ALuma; });
}

// Bright (235) left of the middle, dark (16) right of it.
inline media::FramePtr HalfBrightPicture(int AWidth, int AHeight) {
  return MakePicture(AWidth, AHeight, [AWidth](int AX, int) { return AX < AWidth / 2 ? uint8_t{235} : uint8_t{16}; });
}

inline uint8_t Luma(const AVFrame& APicture, int AX, int AY) { return APicture.data[0][AY * APicture.linesize[0] + AX]; }

// Mean luma of the columns [AFrom, ATo) of the whole picture.
inline double MeanLuma(const AVFrame& APicture, int AFrom, int ATo) {
  double sum = 0;
  for (int y = 0; y < APicture.height; ++y) {
    for (int x = AFrom; x < ATo; ++x) sum += Luma(APicture, x, y);
  }
  return sum / (static_cast<double>(ATo - AFrom) * APicture.height);
}

// An input video stream as the input side holds it: a decoder context with
// the pictures' geometry, without a demuxer stream.
struct TVideoInput {
  TVideoInput(int AWidth, int AHeight, AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
    stream.dec_ctx.reset(media::ff::avcodec.avcodec_alloc_context3(nullptr));
    SetGeometry(AWidth, AHeight, AFormat);
  }
  void SetGeometry(int AWidth, int AHeight, AVPixelFormat AFormat = AV_PIX_FMT_YUV420P) {
    stream.dec_ctx->width = AWidth;
    stream.dec_ctx->height = AHeight;
    stream.dec_ctx->pix_fmt = AFormat;
  }
  TAVInputStream stream;
};

struct TVideoEncoding {
  int width = 64;
  int height = 48;
  AVPixelFormat format = AV_PIX_FMT_YUV420P;
  int flags = 0;          // extra encoder flags (AV_CODEC_FLAG_*)
  bool open = true;       // open the encoder and the file at once
  std::string muxer = "nut";
};

// An output file with one mpeg4 stream of 25 frames per second whose record
// is prepared as the set-up prepares it for AInput: one key frame at the
// start (a group of pictures longer than any test and no scene-change key
// frames), no delayed frames, one thread.
class TVideoOutput {
 public:
  TVideoOutput(const std::string& APath, const TVideoEncoding& AEncoding, TVideoInput& AInput) : path_(APath) {
    using media::ff::avcodec;
    using media::ff::avformat;
    AVFormatContext* raw = nullptr;
    avformat.avformat_alloc_output_context2(&raw, nullptr, AEncoding.muxer.c_str(), APath.c_str());
    context_.reset(raw);
    if (!context_) {
      ADD_FAILURE() << "no muxer " << AEncoding.muxer;
      return;
    }
    const AVCodec* codec = avcodec.avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    ost.enc_ctx.reset(avcodec.avcodec_alloc_context3(codec));
    AVCodecContext& enc = *ost.enc_ctx;
    enc.width = AEncoding.width;
    enc.height = AEncoding.height;
    enc.pix_fmt = AEncoding.format;
    enc.time_base = AVRational{1, 25};
    enc.gop_size = 100000;
    enc.max_b_frames = 0;
    enc.thread_count = 1;
    enc.flags |= AEncoding.flags | AV_CODEC_FLAG_BITEXACT;
    if (context_->oformat->flags & AVFMT_GLOBALHEADER) enc.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    media::ff::avutil.av_opt_set(enc.priv_data, "sc_threshold", "1000000000", 0);
    ost.st = avformat.avformat_new_stream(context_.get(), nullptr);
    ost.st->time_base = enc.time_base;
    ost.encoding_needed = 1;
    ost.sync_ist = &AInput.stream;
    ost.sws_flags = SWS_BICUBIC;
    const AVCodecContext& dec = *AInput.stream.dec_ctx;
    ost.resample_width = dec.width;
    ost.resample_height = dec.height;
    ost.resample_pix_fmt = dec.pix_fmt;
    if (AEncoding.open) Open();
  }

  // Opens the encoder and the file and writes the header (done by the
  // constructor unless the encoder is to be changed first).
  void Open() {
    using media::ff::avformat;
    ASSERT_GE(media::ff::avcodec.avcodec_open2(ost.enc_ctx.get(), ost.enc_ctx->codec, nullptr), 0)
        << "cannot open the mpeg4 encoder";
    media::ff::avcodec.avcodec_parameters_from_context(ost.st->codecpar, ost.enc_ctx.get());
    ASSERT_GE(avformat.avio_open2(&context_->pb, path_.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), 0);
    ASSERT_GE(avformat.avformat_write_header(context_.get(), nullptr), 0);
  }

  // Drains the encoder through the engine and closes the file.
  void Finish(TVideoTestEngine& AEngine) {
    AEngine.DrainVideoEncoder(context_.get(), ost);
    EXPECT_EQ(media::ff::avformat.av_write_trailer(context_.get()), 0);
    context_.reset();
  }

  AVFormatContext* Context() { return context_.get(); }

  TAVOutputStream ost;

 private:
  std::string path_;
  media::OutputFormatContextPtr context_;
};

// A packet of a written file: its time in frames of 1/25 s, key flag, size.
struct TWrittenPacket {
  int64_t pts;
  bool key;
  int size;
};

inline std::vector<TWrittenPacket> ReadVideoPackets(const std::string& APath) {
  std::vector<TWrittenPacket> packets;
  media::InputFormatContextPtr input = OpenMediaFile(APath);
  if (!input) {
    ADD_FAILURE() << "cannot open " << APath;
    return packets;
  }
  media::PacketPtr packet = media::MakePacket();
  while (media::ff::avformat.av_read_frame(input.get(), packet.get()) >= 0) {
    const AVRational timeBase = input->streams[packet->stream_index]->time_base;
    packets.push_back({media::ff::avutil.av_rescale_q(packet->pts, timeBase, AVRational{1, 25}),
                       (packet->flags & AV_PKT_FLAG_KEY) != 0, packet->size});
    media::ff::avcodec.av_packet_unref(packet.get());
  }
  return packets;
}

inline std::vector<int64_t> PtsOf(const std::vector<TWrittenPacket>& APackets) {
  std::vector<int64_t> pts;
  for (const TWrittenPacket& packet : APackets) pts.push_back(packet.pts);
  return pts;
}

// Every picture of the first stream of a file, decoded.
inline std::vector<media::FramePtr> DecodeVideo(const std::string& APath) {
  using media::ff::avcodec;
  std::vector<media::FramePtr> pictures;
  media::InputFormatContextPtr input = OpenMediaFile(APath);
  if (!input) {
    ADD_FAILURE() << "cannot open " << APath;
    return pictures;
  }
  const AVCodecParameters& parameters = *input->streams[0]->codecpar;
  const AVCodec* codec = avcodec.avcodec_find_decoder(parameters.codec_id);
  media::CodecContextPtr decoder(avcodec.avcodec_alloc_context3(codec));
  avcodec.avcodec_parameters_to_context(decoder.get(), &parameters);
  decoder->thread_count = 1;
  if (avcodec.avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    ADD_FAILURE() << "cannot open the decoder of " << APath;
    return pictures;
  }
  media::PacketPtr packet = media::MakePacket();
  auto receive = [&] {
    for (media::FramePtr picture = media::MakeFrame();
         avcodec.avcodec_receive_frame(decoder.get(), picture.get()) >= 0; picture = media::MakeFrame()) {
      pictures.push_back(std::move(picture));
    }
  };
  while (media::ff::avformat.av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == 0) avcodec.avcodec_send_packet(decoder.get(), packet.get());
    avcodec.av_packet_unref(packet.get());
    receive();
  }
  avcodec.avcodec_send_packet(decoder.get(), nullptr);
  receive();
  return pictures;
}

// Base of the video tests: the libraries, the log, a temporary folder and a
// video engine.
class VideoTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    video_ = std::make_unique<TVideoTestEngine>(4);
  }
  void TearDown() override {
    video_.reset();
    EngineTest::TearDown();
  }

  // Sends APicture to AOutput as decoded at AFrames output frame periods.
  // Outputs APicture at AFrames frame periods of 25 per second, lasting
  // ADuration periods (0: unknown, as without a next picture's time).
  int Output(TVideoOutput& AOutput, TVideoInput& AInput, AVFrame& APicture, double AFrames, double ADuration = 0) {
    AInput.stream.pts = static_cast<int64_t>(AFrames * 40000.0 + 0.5);
    AInput.stream.next_pts = AInput.stream.pts + static_cast<int64_t>(ADuration * 40000.0 + 0.5);
    return video_->OutputVideoFrame(AOutput.Context(), AOutput.ost, AInput.stream, APicture);
  }

  TTempFolder folder_;
  std::unique_ptr<TVideoTestEngine> video_;
};

}  // namespace engine::testing

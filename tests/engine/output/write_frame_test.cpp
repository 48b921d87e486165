// WriteFrame: packets go through the stream's bitstream filters into the
// output; failing filters are logged or raised, failing writes raised with
// the output's path.

#include <array>

#include "media/ffmpeg/error_text.h"
#include "tests/engine/output_test_support.h"

namespace engine::testing {
namespace {

using media::ff::avcodec;
using media::ff::avformat;

const std::string kAnnexBFailure =
    "h264_mp4toannexb failed for stream 0, codec copy: " + media::ErrorMessage(AVERROR(EINVAL));

class WriteFrameTest : public OutputTest {
 protected:
  // Output 0 copies both streams of clip.avi, with the video filters AVideoFilters.
  void OpenCopyOutput(const std::vector<std::string>& AVideoFilters) {
    OpenInput("clip.avi");
    Set({{"vcodec", "copy"}, {"acodec", "copy"}});
    for (const std::string& filter : AVideoFilters) Set({{"vbsf", filter}});
    output_ = folder_.File("copy.mkv");
    ASSERT_EQ(engine_->OpenOutputFile(output_, false), 1) << engine_->LastErrMsg();
    // What the set-up does for copied streams: the input's parameters and time base.
    AVFormatContext& in = Input();
    AVFormatContext& out = Engine().Output(0);
    ASSERT_EQ(out.nb_streams, in.nb_streams);
    for (unsigned i = 0; i < out.nb_streams; ++i) {
      ASSERT_GE(avcodec.avcodec_parameters_copy(out.streams[i]->codecpar, in.streams[i]->codecpar), 0);
      out.streams[i]->codecpar->codec_tag = 0;
      out.streams[i]->time_base = in.streams[i]->time_base;
    }
    ASSERT_GE(avformat.avformat_write_header(&out, nullptr), 0);
    LoggedTexts();
  }

  AVFormatContext& Input() { return *engine_->Finput_files[0]->ctx; }

  // Every packet of the input through WriteFrame; the packets read per stream.
  std::array<int, 2> CopyPackets() {
    AVFormatContext& in = Input();
    AVFormatContext& out = Engine().Output(0);
    std::array<int, 2> read{};
    const media::PacketPtr packet = media::MakePacket();
    while (avformat.av_read_frame(&in, packet.get()) >= 0) {
      const int index = packet->stream_index;
      ++read.at(static_cast<size_t>(index));
      avcodec.av_packet_rescale_ts(packet.get(), in.streams[index]->time_base, out.streams[index]->time_base);
      TAVOutputStream& ost = Engine().Stream(0, index);
      Engine().WriteFrame(&out, packet.get(), ost.EncoderContext(), ost.bitstream_filters);
      EXPECT_EQ(packet->data, nullptr);
    }
    return read;
  }

  // The packets per stream of the finished output.
  std::array<int, 2> WrittenPackets() {
    EXPECT_GE(avformat.av_write_trailer(&Engine().Output(0)), 0);
    engine_.reset();  // closes the output
    std::array<int, 2> written{};
    const media::InputFormatContextPtr check = OpenMediaFile(output_);
    if (!check) return written;
    const media::PacketPtr packet = media::MakePacket();
    while (avformat.av_read_frame(check.get(), packet.get()) >= 0) {
      ++written.at(static_cast<size_t>(packet->stream_index));
      avcodec.av_packet_unref(packet.get());
    }
    return written;
  }

  std::string output_;
};

TEST_F(WriteFrameTest, PacketsPassTheFilterChainIntoTheFile) {
  OpenCopyOutput({"null", "null"});
  ASSERT_EQ(Engine().Stream(0, 0).bitstream_filters.size(), 2u);
  const std::array<int, 2> read = CopyPackets();
  EXPECT_GT(read[0], 0);
  EXPECT_GT(read[1], 0);
  for (const std::string& text : LoggedTexts()) EXPECT_EQ(text.find("failed for stream"), std::string::npos) << text;
  EXPECT_EQ(WrittenPackets(), read);
}

TEST_F(WriteFrameTest, AFailingFilterIsLoggedAndItsPacketsStillWritten) {
  // The filter takes only H.264; the clip's video is MPEG-4.
  OpenCopyOutput({"h264_mp4toannexb"});
  const std::array<int, 2> read = CopyPackets();
  EXPECT_TRUE(Logged(kAnnexBFailure));
  EXPECT_EQ(WrittenPackets(), read);
}

TEST_F(WriteFrameTest, AFailingFilterIsRaisedWhenExitOnErrorIsSet) {
  OpenCopyOutput({"h264_mp4toannexb"});
  Set({{"xerror", ""}});
  const media::PacketPtr packet = media::MakePacket();
  do {
    avcodec.av_packet_unref(packet.get());
    ASSERT_GE(avformat.av_read_frame(&Input(), packet.get()), 0);
  } while (packet->stream_index != 0);
  TAVOutputStream& ost = Engine().Stream(0, 0);
  try {
    Engine().WriteFrame(&Engine().Output(0), packet.get(), ost.EncoderContext(), ost.bitstream_filters);
    FAIL() << "no exception";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), kAnnexBFailure);
  }
}

TEST_F(WriteFrameTest, AFailingWriteRaisesTheOutputAndTheLibrarysReason) {
  OpenCopyOutput({});
  const media::PacketPtr packet = media::MakePacket();
  ASSERT_GE(avformat.av_read_frame(&Input(), packet.get()), 0);
  packet->stream_index = 7;  // the output has two streams
  try {
    Engine().WriteFrame(&Engine().Output(0), packet.get(), nullptr, {});
    FAIL() << "no exception";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), output_ + ": " + media::ErrorMessage(AVERROR(EINVAL)));
  }
}

}  // namespace
}  // namespace engine::testing

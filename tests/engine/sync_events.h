#pragma once

// Where the sync clip's events are in a file: the sync clip flashes white
// exactly when a click sounds, so after a conversion every flash must be
// shown within 40 ms (one picture at 25 fps) of its click, by the time
// stamps a player goes by.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/audio_test_support.h"
#include "tests/engine/video_test_support.h"

namespace engine::testing {

inline constexpr double kSyncTolerance = 0.040;      // seconds between a flash and its click
inline constexpr double kFlashLuma = 128;        // mean luma of a white picture is far above, black far below
inline constexpr double kClickLevel = 0.25;      // the click's amplitude is 0.8, the rest silence
inline constexpr double kQuietBeforeClick = 0.2;  // seconds without sound that set one click apart from the next

// When the pictures turn white and when the clicks start, in seconds of the
// streams' time stamps.
struct TEvents {
  std::vector<double> flashes;
  std::vector<double> clicks;
};

// Follows the decoded frames of one stream and notes its events.
class TEventFinder {
 public:
  TEventFinder(const AVStream& AStream, TEvents& AEvents) : stream_(AStream), events_(AEvents) {}

  void Frame(const AVFrame& AFrame) {
    const double start = static_cast<double>(AFrame.best_effort_timestamp) * av_q2d(stream_.time_base);
    if (stream_.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      const bool white = MeanLuma(AFrame, 0, AFrame.width) > kFlashLuma;
      if (white && !white_) events_.flashes.push_back(start);
      white_ = white;
      return;
    }
    for (int i = 0; i < AFrame.nb_samples; ++i) {
      const double time = start + static_cast<double>(i) / AFrame.sample_rate;
      if (std::fabs(SampleAt(AFrame, 0, i)) < kClickLevel) continue;
      if (time - lastLoud_ > kQuietBeforeClick) events_.clicks.push_back(time);
      lastLoud_ = time;
    }
  }

 private:
  const AVStream& stream_;
  TEvents& events_;
  bool white_ = false;
  double lastLoud_ = -1e9;
};

// Decodes the video and audio streams of a file and finds their events.
inline TEvents FindEvents(const std::string& APath) {
  TEvents events;
  media::InputFormatContextPtr input = OpenMediaFile(APath);
  if (!input) {
    ADD_FAILURE() << "cannot open " << APath;
    return events;
  }
  std::vector<media::CodecContextPtr> decoders(input->nb_streams);
  std::vector<TEventFinder> finders;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream& stream = *input->streams[i];
    finders.emplace_back(stream, events);
    const AVCodec* codec = media::ff::avcodec.avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) continue;
    decoders[i].reset(media::ff::avcodec.avcodec_alloc_context3(codec));
    media::ff::avcodec.avcodec_parameters_to_context(decoders[i].get(), stream.codecpar);
    decoders[i]->pkt_timebase = stream.time_base;
    if (media::ff::avcodec.avcodec_open2(decoders[i].get(), codec, nullptr) < 0) ADD_FAILURE() << "cannot decode " << APath;
  }
  media::FramePtr frame = media::MakeFrame();
  auto send = [&](unsigned AStream, const AVPacket* APacket) {
    if (!decoders[AStream]) return;
    media::ff::avcodec.avcodec_send_packet(decoders[AStream].get(), APacket);
    while (media::ff::avcodec.avcodec_receive_frame(decoders[AStream].get(), frame.get()) >= 0) {
      finders[AStream].Frame(*frame);
      media::ff::avutil.av_frame_unref(frame.get());
    }
  };
  media::PacketPtr packet = media::MakePacket();
  while (media::ff::avformat.av_read_frame(input.get(), packet.get()) >= 0) {
    send(static_cast<unsigned>(packet->stream_index), packet.get());
    media::ff::avcodec.av_packet_unref(packet.get());
  }
  for (unsigned i = 0; i < input->nb_streams; ++i) send(i, nullptr);
  return events;
}

// Three flashes, three clicks, each pair within the tolerance.
inline void ExpectInSync(const TEvents& AEvents) {
  ASSERT_EQ(AEvents.flashes.size(), 3u);
  ASSERT_EQ(AEvents.clicks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(AEvents.flashes[i], AEvents.clicks[i], kSyncTolerance)
        << "flash " << i << " at " << AEvents.flashes[i] << " s, click at " << AEvents.clicks[i] << " s";
  }
}

}  // namespace engine::testing

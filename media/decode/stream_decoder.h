#pragma once

#include <deque>
#include <functional>
#include <string>

#include "media/ffmpeg/ffmpeg_ptr.h"

namespace media {

// Reads the next packet of stream AStreamIndex into APacket: 0 when there is
// one, AVERROR_EOF when the input has no more.
using TPacketSource = std::function<int(int AStreamIndex, AVPacket* APacket)>;

// The decoder of one stream of an input: its codec context and the packets
// already read for it. It receives frames one at a time, asking its packet
// source for more whenever the codec wants input, and drains the codec once
// the input ends. Packets the codec refuses (damaged data) are skipped.
class TStreamDecoder {
 public:
  // Opens the decoder of AStream. False with AError set when the stream has
  // no decoder or it cannot be opened.
  bool Open(const AVStream& AStream, std::string& AError);
  void Close();
  bool IsOpen() const { return FContext != nullptr; }
  int StreamIndex() const { return FStreamIndex; }
  AVRational TimeBase() const { return FTimeBase; }

  // Keeps a packet read for this stream while another stream was wanted.
  void Queue(AVPacket* APacket);
  // The next frame into AFrame: 0, AVERROR_EOF once everything is decoded,
  // or another negative error code.
  int ReceiveFrame(AVFrame* AFrame, const TPacketSource& ASource);
  // After a seek: forgets the codec's buffered pictures or samples, the
  // queued packets and the end of the input.
  void Flush();

 private:
  int NextPacket(AVPacket* APacket, const TPacketSource& ASource);

  // Packets kept for a stream that the host does not read would grow
  // without end; beyond this many the oldest are dropped.
  static constexpr size_t kMaxQueuedPackets = 4096;

  CodecContextPtr FContext;
  int FStreamIndex = -1;
  AVRational FTimeBase{0, 1};
  std::deque<PacketPtr> FQueue;
  bool FDraining = false;  // the end of the input was sent to the codec
};

}  // namespace media

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/decode/format_converter.h"
#include "media/decode/stream_decoder.h"
#include "media/probe/custom_decoder.h"

// The last picture a TFFDecoder decoded.
struct TFrameInfo {
  int StreamIndex = -1;
  int Width = 0;
  int Height = 0;
  AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
  int64_t PTS = AV_NOPTS_VALUE;  // in the stream's time base
  int64_t Position = -1;         // in microseconds from the start of the file
  bool KeyFrame = false;
  int PictureType = 0;  // AV_PICTURE_TYPE_I, ...
};

// The audio that ReadAudio hands out: interleaved samples of this shape.
struct TWaveInfo {
  int StreamIndex = -1;
  int Channels = 0;
  int SampleRate = 0;
  AVSampleFormat SampleFormat = AV_SAMPLE_FMT_S16;
  int BytesPerSample = 2;  // of one channel
};

// The probe component, with facilities to decode the pictures of a video
// stream into a bitmap and the sound of an audio stream into interleaved
// signed 16-bit samples at a chosen rate and channel count.
//
// Positions are microseconds from the start of the file (the start time of
// the first video stream, else of the first audio stream, else of the
// container). Decoding pictures and reading sound may be mixed: packets read
// for one are kept for the other while it is open.
class TFFDecoder : public TCustomDecoder {
 public:
  TFFDecoder();
  ~TFFDecoder() override;

  // Also resets the decoding state and closes the codecs.
  void CloseFile() override;

  // Decodes the next picture of video stream AStreamIndex (negative: the
  // first video stream). False at the end of the stream (EOF) or on failure
  // (LastErrMsg).
  bool Decode(int AStreamIndex = -1);
  // The next picture that is a key frame.
  bool DecodeNextKeyFrame(int AStreamIndex = -1);
  // The picture just before the last decoded one; the next Decode gives that
  // one again.
  bool DecodePreviousFrame(int AStreamIndex = -1);
  // The key frame before the last decoded picture; the next Decode gives the
  // picture after it.
  bool DecodePreviousKeyFrame(int AStreamIndex = -1);
  // Moves to APTS microseconds from the start of the file, in the stream the
  // probe seeks in (AVSEEK_FLAG_BACKWARD: to the key frame at or before it).
  // The next Decode or ReadAudio continues from there.
  bool Seek(int64_t APTS, int ASeekFlags = AVSEEK_FLAG_BACKWARD);

  // Converts the last decoded picture into the bitmap (BitmapBitsPixel).
  bool CopyToBitmap();
  // The bitmap of the last CopyToBitmap; null before one succeeded.
  const platform::Bitmap* GetBitmapPtr() const;

  // Decodes the next sound of audio stream AStreamIndex (negative: the first
  // audio stream) into the wave buffer: the bytes added, 0 at the end of the
  // stream, -1 on failure (LastErrMsg).
  int DecodeAudio(int AStreamIndex = -1);
  // Copies up to ACount bytes of sound (WaveInfo) into ABuffer, decoding as
  // much as needed: the bytes copied, fewer than ACount only at the end of
  // the stream, -1 on failure.
  int ReadAudio(uint8_t* ABuffer, int ACount, int AStreamIndex = -1);

  int BitmapBitsPixel() const { return FConverter.BitsPixel(); }
  void SetBitmapBitsPixel(int AValue) { FConverter.SetBitsPixel(AValue); }
  // End of the stream reached by the last Decode, DecodeAudio or ReadAudio.
  bool Eof() const { return FVideoEOF || FAudioEOF; }
  const TFrameInfo& FrameInfo() const { return FFrameInfo; }
  // Time of the last decoded picture or sound, -1 before any.
  int64_t Position() const { return FPosition; }
  const TWaveInfo& WaveInfo() const { return FWaveInfo; }
  int DesireAudioChannels() const { return FDesireAudioChannels; }
  void SetDesireAudioChannels(int AValue) { FDesireAudioChannels = AValue; }
  int DesireAudioSampleRate() const { return FDesireAudioSampleRate; }
  void SetDesireAudioSampleRate(int AValue) { FDesireAudioSampleRate = AValue; }

 protected:
  // Also chooses the stream to seek in and its start time.
  void RefreshFileInfo() override;

 private:
  void ResetDecodingState();
  // The stream decoder of stream AStreamIndex of kind AType, opened when
  // needed; null with the message logged when it cannot be.
  media::TStreamDecoder* OpenDecoder(media::TStreamDecoder& ADecoder, int AStreamIndex, AVMediaType AType);
  media::TStreamDecoder* VideoDecoder(int AStreamIndex);
  media::TStreamDecoder* AudioDecoder(int AStreamIndex);
  // The packet source of the stream decoders.
  int ReadPacket(int AStreamIndex, AVPacket* APacket);
  int64_t PositionOf(int64_t APTS, AVRational ATimeBase) const;
  // Receives the next picture into FFrame (or the one a step back left).
  int ReceivePicture(media::TStreamDecoder& ADecoder);
  void TakePicture(const media::TStreamDecoder& ADecoder);
  bool DecodeBefore(int AStreamIndex, bool AKeyFrame);
  bool DecodeKeyFrameAt(media::TStreamDecoder& ADecoder, media::FramePtr AKeyFrame);
  bool SeekStream(const media::TStreamDecoder& ADecoder, int64_t APTS);
  void FlushDecoders();
  bool ConvertAudio(const AVFrame* AFrame);
  bool MakeResampler(const AVFrame& AFrame);

  media::TFormatConverter FConverter;
  media::TStreamDecoder FVideo;
  media::TStreamDecoder FAudio;
  media::FramePtr FFrame;         // the last decoded picture
  media::FramePtr FPendingFrame;  // a picture a step back read ahead
  media::FramePtr FAudioFrame;
  media::SwrContextPtr FResampler;
  std::vector<uint8_t> FWaveBuffer;  // converted sound not yet read
  size_t FWaveRead = 0;              // bytes of FWaveBuffer already read
  bool FHasBitmap = false;
  int FSeekStream = -1;
  int64_t FStartTime = 0;  // microseconds
  int64_t FPosition = -1;
  bool FVideoEOF = false;
  bool FAudioEOF = false;
  bool FResamplerFlushed = false;
  int FResamplerChannels = 0;  // the sound the resampler was made for
  int FResamplerFormat = AV_SAMPLE_FMT_NONE;
  int FResamplerRate = 0;
  TFrameInfo FFrameInfo;
  TWaveInfo FWaveInfo;
  int FDesireAudioChannels = 2;
  int FDesireAudioSampleRate = 44100;
  AVSampleFormat FDesireAudioSampleFormat = AV_SAMPLE_FMT_S16;
};

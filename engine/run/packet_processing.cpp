// ProcessInputPacket: one packet of an input stream (or, without a packet,
// the end of that stream) through its decoder to every output stream fed by
// it. Decoding is the library's send/receive loop: a packet goes in, every
// frame it completes comes out, and a missing packet drains the decoder.
// Copied streams get the packet itself (stream_copy.cpp).
//
// Time-stamp bookkeeping, all in microseconds: a packet's dts sets the
// stream's pts and next_pts; each decoded chunk of audio takes pts from
// next_pts and moves next_pts on by its duration; a decoded picture takes its
// best-effort time and moves next_pts on by one frame period.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "media/ffmpeg/error_text.h"

namespace engine {

using media::ff::avcodec;
using media::ff::avutil;

namespace {

// Takes every frame the decoder has ready into AFrame and hands it to AEach
// with its count since the packet went in (1 for the first); the frame's
// contents go back after each. 0 once the decoder wants more input or is
// drained, -1 on a decoding error.
template <typename Each>
int ReceiveFrames(AVCodecContext& ADecoder, AVFrame& AFrame, Each&& AEach) {
  for (int frames = 1;; ++frames) {
    const int result = avcodec.avcodec_receive_frame(&ADecoder, &AFrame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
    if (result < 0) return -1;
    const media::FrameContentsHold release(&AFrame);
    AEach(frames);
  }
}

// One frame period of a video stream in microseconds, from the decoder's
// frame rate, else from its time base and ticks per frame; 0 when neither
// is known.
int64_t VideoFrameStep(const AVCodecContext& ADec) {
  if (ADec.framerate.num > 0 && ADec.framerate.den > 0) {
    return int64_t{AV_TIME_BASE} * ADec.framerate.den / ADec.framerate.num;
  }
  if (ADec.time_base.num == 0 || ADec.time_base.den == 0) return 0;
  return int64_t{AV_TIME_BASE} * ADec.time_base.num * ADec.ticks_per_frame / ADec.time_base.den;
}

// Scales ACount samples of AFormat at AData by AVolume / 256. Integer
// samples are rounded and limited to their range: (sample * volume + 128)
// shifted right by 8, around the middle value for unsigned 8-bit samples.
template <typename Sample, typename Wide>
void ScaleIntegers(uint8_t* AData, size_t ACount, int AVolume, Wide AMiddle) {
  auto* samples = reinterpret_cast<Sample*>(AData);
  const Wide low = static_cast<Wide>(std::numeric_limits<Sample>::min()) - AMiddle;
  const Wide high = static_cast<Wide>(std::numeric_limits<Sample>::max()) - AMiddle;
  for (size_t i = 0; i < ACount; ++i) {
    const Wide scaled = ((static_cast<Wide>(samples[i]) - AMiddle) * AVolume + 128) >> 8;
    samples[i] = static_cast<Sample>(std::clamp(scaled, low, high) + AMiddle);
  }
}

template <typename Sample>
void ScaleReals(uint8_t* AData, size_t ACount, int AVolume) {
  auto* samples = reinterpret_cast<Sample*>(AData);
  const Sample factor = static_cast<Sample>(AVolume) / static_cast<Sample>(256);
  for (size_t i = 0; i < ACount; ++i) samples[i] *= factor;
}

}  // namespace

void TCustomFFmpeg::ScaleSamples(uint8_t* AData, size_t ACount, AVSampleFormat AFormat, int AVolume) {
  switch (AFormat) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
      ScaleIntegers<uint8_t, int32_t>(AData, ACount, AVolume, 128);
      break;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      ScaleIntegers<int16_t, int32_t>(AData, ACount, AVolume, 0);
      break;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      ScaleIntegers<int32_t, int64_t>(AData, ACount, AVolume, 0);
      break;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      ScaleReals<float>(AData, ACount, AVolume);
      break;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      ScaleReals<double>(AData, ACount, AVolume);
      break;
    default:
      break;
  }
}

namespace {

// The time one chunk of decoded audio lasts, in microseconds, from its size
// in bytes (integer arithmetic as the byte count suggests).
int64_t AudioChunkDuration(const AVFrame& AFrame) {
  const int bps = avutil.av_get_bytes_per_sample(static_cast<AVSampleFormat>(AFrame.format));
  const int channels = AFrame.ch_layout.nb_channels;
  if (bps <= 0 || channels <= 0 || AFrame.sample_rate <= 0) return 0;
  const int64_t decodedSize = int64_t{AFrame.nb_samples} * channels * bps;
  return (AV_TIME_BASE / bps * decodedSize) / (int64_t{AFrame.sample_rate} * channels);
}

}  // namespace

int TCustomFFmpeg::ProcessInputPacket(TAVInputStream& AIst, int AIstIndex,
                                      const std::vector<TAVOutputStream*>& AOstTable, const AVPacket* APacket) {
  if (AIst.next_pts == AV_NOPTS_VALUE) AIst.next_pts = AIst.pts;
  if (APacket && APacket->dts != AV_NOPTS_VALUE) {
    AIst.pts = AIst.next_pts = avutil.av_rescale_q(APacket->dts, AIst.st->time_base, kMicroseconds);
  }
  const AVCodecContext& dec = *AIst.dec_ctx;
  if (APacket) {
    AIst.pts = AIst.next_pts;
    if (!AIst.decoding_needed) {
      // Not decoded: the next packet is one frame later.
      if (dec.codec_type == AVMEDIA_TYPE_AUDIO && dec.sample_rate > 0) {
        AIst.next_pts += int64_t{AV_TIME_BASE} * dec.frame_size / dec.sample_rate;
      } else if (dec.codec_type == AVMEDIA_TYPE_VIDEO) {
        AIst.next_pts += VideoFrameStep(dec);
      }
      EmulateRate(AIst);
    }
    CopyToOutputs(AIst, AIstIndex, AOstTable, *APacket);
  }
  if (!AIst.decoding_needed) return 0;

  int result = 0;
  switch (dec.codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      result = DecodeAudio(AIst, AIstIndex, AOstTable, APacket);
      break;
    case AVMEDIA_TYPE_VIDEO:
      result = DecodeVideo(AIst, AIstIndex, AOstTable, APacket);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      result = DecodeSubtitle(AIst, AIstIndex, AOstTable, APacket);
      break;
    default:
      return -1;
  }
  if (result < 0) return -1;
  if (!APacket) DrainEncoders(AIstIndex, AOstTable);
  return 0;
}

AVFrame& TCustomFFmpeg::DecodedFrame() {
  if (!FDecodedFrame) {
    FDecodedFrame = media::MakeFrame();
    if (!FDecodedFrame) throw FFmpegException(media::ErrorText("av_frame_alloc()", AVERROR(ENOMEM)));
  }
  return *FDecodedFrame;
}

int TCustomFFmpeg::SendToDecoder(AVCodecContext& ADec, const AVPacket* APacket) {
  // An empty packet would read as the end of the stream: nothing to decode.
  if (APacket && APacket->size == 0) return 0;
  const int result = avcodec.avcodec_send_packet(&ADec, APacket);
  return result == AVERROR_EOF ? 0 : result;
}

void TCustomFFmpeg::NoteMultipleFrames(TAVInputStream& AIst, const AVPacket& APacket) {
  if ((AIst.showed_multi_packet_warning == 0 && Fverbose > 0) || Fverbose > 1) {
    Log(media::llError, "Multiple frames in a packet from stream %d", APacket.stream_index);
    AIst.showed_multi_packet_warning = 1;
  }
}

int TCustomFFmpeg::DecodeAudio(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                               const AVPacket* APacket) {
  AVCodecContext& dec = *AIst.dec_ctx;
  if (SendToDecoder(dec, APacket) < 0) return -1;
  AVFrame& frame = DecodedFrame();
  return ReceiveFrames(dec, frame, [&](int AFrames) {
    if (APacket && AFrames > 1) NoteMultipleFrames(AIst, *APacket);
    AIst.pts = AIst.next_pts;
    AIst.next_pts += AudioChunkDuration(frame);
    OutputDecodedAudio(AIst, AIstIndex, AOstTable, frame);
  });
}

int TCustomFFmpeg::DecodeVideo(TAVInputStream& AIst, int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable,
                               const AVPacket* APacket) {
  AVCodecContext& dec = *AIst.dec_ctx;
  const AVRational timeBase = AIst.st->time_base;
  int sent = 0;
  if (APacket) {
    // The decoder gets the packet's pts and, as its dts, the stream's clock.
    if (!FDecodePacket) FDecodePacket = media::MakePacket();
    if (!FDecodePacket || avcodec.av_packet_ref(FDecodePacket.get(), APacket) < 0) {
      throw FFmpegException(media::ErrorText("av_packet_ref()", AVERROR(ENOMEM)));
    }
    FDecodePacket->dts = avutil.av_rescale_q(AIst.pts, kMicroseconds, timeBase);
    sent = SendToDecoder(dec, FDecodePacket.get());
    avcodec.av_packet_unref(FDecodePacket.get());
  } else {
    sent = SendToDecoder(dec, nullptr);
  }
  // A packet the decoder refuses, or fails on, is a picture lost to damage;
  // so is one it repaired (concealed lost parts) or marks corrupt.
  if (sent < 0) {
    if (APacket) ++AIst.damaged_pictures;
    return -1;
  }
  AVFrame& picture = DecodedFrame();
  const int received = ReceiveFrames(dec, picture, [&](int AFrames) {
    if (APacket && AFrames > 1) NoteMultipleFrames(AIst, *APacket);
    if ((picture.flags & AV_FRAME_FLAG_CORRUPT) || picture.decode_error_flags != 0) ++AIst.damaged_pictures;
    AIst.pts = AIst.next_pts;
    if (picture.best_effort_timestamp != AV_NOPTS_VALUE) {
      AIst.pts = AIst.next_pts = avutil.av_rescale_q(picture.best_effort_timestamp, timeBase, kMicroseconds);
    }
    AIst.next_pts += VideoFrameStep(dec);
    PrepareInputPicture(AIst, picture);
    OutputDecodedPicture(AIst, AIstIndex, AOstTable, picture);
  });
  if (received < 0) ++AIst.damaged_pictures;
  return received;
}

int TCustomFFmpeg::DecodeSubtitle(TAVInputStream& AIst, int AIstIndex,
                                  const std::vector<TAVOutputStream*>& AOstTable, const AVPacket* APacket) {
  // Subtitle decoders keep nothing back: there is nothing to drain.
  if (!APacket) return 0;
  media::SubtitlePtr subtitle = media::MakeSubtitle();
  if (!subtitle) throw FFmpegException(media::ErrorText("avcodec_decode_subtitle2()", AVERROR(ENOMEM)));
  int gotSubtitle = 0;
  // The library takes the packet as changeable but does not change it.
  AVPacket* packet = const_cast<AVPacket*>(APacket);
  const int decoded = avcodec.avcodec_decode_subtitle2(AIst.dec_ctx.get(), subtitle.get(), &gotSubtitle, packet);
  const bool burned = BurnsBitmapsFrom(AIstIndex);
  if (decoded < 0) {
    if (burned) StopBitmapBurnIn(AIst, BurnTimesOf(AIst, *APacket, AVSubtitle{}).start, media::ErrorMessage(decoded));
    DropSubtitleOutputs(AIst, AIstIndex, AOstTable, decoded);
    return 0;
  }
  if (!gotSubtitle) subtitle.reset();
  // The outputs put the subtitle on their own clocks: the burned one is
  // timed first.
  const TShownTimes burnTimes = burned && subtitle ? BurnTimesOf(AIst, *APacket, *subtitle) : TShownTimes{};
  if (subtitle) {
    EmulateRate(AIst);
    // Each output keeps what is left of a subtitle shown across its start.
    for (TAVOutputStream* ost : AOstTable) {
      if (ost->source_index != AIstIndex || !ost->encoding_needed) continue;
      OutputSubtitle(Foutput_files[static_cast<size_t>(ost->file_index)].get(), *ost, AIst, *subtitle, APacket->pts);
    }
  }
  if (burned) {
    BurnDecodedSubtitle(AIst, *APacket, std::move(subtitle), burnTimes);
    if (!BurnsBitmapsFrom(AIstIndex)) DiscardUnlessFeeding(AIst, AIstIndex, AOstTable);
  }
  return 0;
}

void TCustomFFmpeg::DropSubtitleOutputs(TAVInputStream& AIst, int AIstIndex,
                                        const std::vector<TAVOutputStream*>& AOstTable, int AError) {
  for (TAVOutputStream* ost : AOstTable) {
    if (ost->source_index == AIstIndex && ost->encoding_needed) DropSubtitleTrack(*ost, AIst.pts, AError);
  }
  DiscardUnlessFeeding(AIst, AIstIndex, AOstTable);
}

void TCustomFFmpeg::DiscardUnlessFeeding(TAVInputStream& AIst, int AIstIndex,
                                         const std::vector<TAVOutputStream*>& AOstTable) {
  bool fed = BurnsBitmapsFrom(AIstIndex);
  for (TAVOutputStream* ost : AOstTable) fed = fed || (ost->source_index == AIstIndex && !ost->dropped);
  // A stream that feeds nothing more is no longer read.
  if (!fed) AIst.discard = 1;
}

void TCustomFFmpeg::OutputDecodedAudio(TAVInputStream& AIst, int AIstIndex,
                                       const std::vector<TAVOutputStream*>& AOstTable, AVFrame& AFrame) {
  if (FOnAudioHook) ApplyAudioHook(AIst, AFrame);
  if (Faudio_volume != 256) ApplyAudioVolume(AFrame);
  EmulateRate(AIst);
  if (!ReachedStartTime(AIst)) return;
  for (TAVOutputStream* ost : AOstTable) {
    if (ost->source_index != AIstIndex || !ost->encoding_needed) continue;
    do_audio_out(Foutput_files[static_cast<size_t>(ost->file_index)].get(), *ost, AIst, AFrame);
  }
}

void TCustomFFmpeg::OutputDecodedPicture(TAVInputStream& AIst, int AIstIndex,
                                         const std::vector<TAVOutputStream*>& AOstTable, AVFrame& APicture) {
  EmulateRate(AIst);
  if (!ReachedStartTime(AIst)) return;
  const int64_t decodedPts = AIst.pts;
  for (TAVOutputStream* ost : AOstTable) {
    if (ost->source_index != AIstIndex || !ost->encoding_needed) continue;
    // Each stream gets the picture at the decoder's time; the time of what
    // comes out of a filter graph is the graph's.
    AIst.pts = decodedPts;
    if (FiltersVideo(*ost) && ost->input_video_filter) {
      if (PushFilterPicture(AIst, *ost, APicture) >= 0) OutputFilteredPictures(*ost, AIst);
    } else {
      EncodePicture(*ost, AIst, APicture);
    }
  }
}

void TCustomFFmpeg::OutputFilteredPictures(TAVOutputStream& AOst, TAVInputStream& AIst) {
  while (PullFilterPicture(AIst, AOst) > 0) {
    EncodePicture(AOst, AIst, *AOst.picref);
    avutil.av_frame_unref(AOst.picref.get());
  }
}

void TCustomFFmpeg::EncodePicture(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame& APicture) {
  AVFormatContext* context = Foutput_files[static_cast<size_t>(AOst.file_index)].get();
  const int frameSize = OutputVideoFrame(context, AOst, AIst, APicture);
  if (!Fvstats_filename.empty() && frameSize != 0) WriteVideoStats(context, AOst, frameSize);
}

void TCustomFFmpeg::ApplyAudioHook(const TAVInputStream& AIst, AVFrame& AFrame) {
  const auto format = static_cast<AVSampleFormat>(AFrame.format);
  const AVSampleFormat packed = avutil.av_get_packed_sample_fmt(format);
  const int channels = AFrame.ch_layout.nb_channels;
  const int size = avutil.av_samples_get_buffer_size(nullptr, channels, AFrame.nb_samples, packed, 1);
  if (size <= 0 || avutil.av_frame_make_writable(&AFrame) < 0) return;
  // The hook sees interleaved samples: planar audio passes through Fsamples.
  const bool planar = avutil.av_sample_fmt_is_planar(format) != 0 && channels > 1;
  const int bps = avutil.av_get_bytes_per_sample(packed);
  uint8_t* samples = AFrame.extended_data[0];
  if (planar) {
    if (Fsamples.size() < static_cast<size_t>(size)) Fsamples.resize(static_cast<size_t>(size));
    samples = Fsamples.data();
    CopyInterleaved(AFrame.extended_data, samples, AFrame.nb_samples, channels, bps, TInterleave::kFromPlanes);
  }
  FOnAudioHook(this, AIst.pts, samples, size, AFrame.sample_rate, channels, packed);
  if (planar) CopyInterleaved(AFrame.extended_data, samples, AFrame.nb_samples, channels, bps, TInterleave::kToPlanes);
}

void TCustomFFmpeg::ApplyAudioVolume(AVFrame& AFrame) const {
  if (avutil.av_frame_make_writable(&AFrame) < 0) return;
  const auto format = static_cast<AVSampleFormat>(AFrame.format);
  const bool planar = avutil.av_sample_fmt_is_planar(format) != 0;
  const int channels = AFrame.ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  const size_t perPlane = static_cast<size_t>(AFrame.nb_samples) * static_cast<size_t>(planar ? 1 : channels);
  for (int p = 0; p < planes; ++p) ScaleSamples(AFrame.extended_data[p], perPlane, format, Faudio_volume);
}

void TCustomFFmpeg::EmulateRate(const TAVInputStream& AIst) const {
  if (!Frate_emu || AIst.pts == AV_NOPTS_VALUE) return;
  const int64_t pts = avutil.av_rescale(AIst.pts, 1000000, AV_TIME_BASE);
  const int64_t now = avutil.av_gettime() - AIst.start;
  if (pts - now > 1000) std::this_thread::sleep_for(std::chrono::milliseconds((pts - now) / 1000));
}

bool TCustomFFmpeg::ReachedStartTime(const TAVInputStream& AIst) const {
  return Fstart_time == 0 || AIst.pts >= Fstart_time;
}

}  // namespace engine

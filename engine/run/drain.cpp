// The ends of input: draining the encoders fed by a stream whose decoder
// has given its last frames, and, in join mode, moving from one input file
// to the next: the decoders of the finished file are drained and reset, the
// shared encoders are drained and opened afresh (an encoder that has been
// drained takes no more frames), and the next file's time stamps continue
// where the output has got to.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/custom_ffmpeg.h"
#include "engine/ffmpeg_exception.h"
#include "media/ffmpeg/codec_lock.h"
#include "media/ffmpeg/error_text.h"
#include "media/text/media_text.h"
#include "platform/format.h"

namespace engine {

using media::ff::avcodec;
using media::ff::avutil;

namespace {

// A copy of AFrom's ACount elements of T in memory of the media libraries
// (null for none); raises when there is no memory.
template <typename T>
T* CopyArray(const T* AFrom, size_t ACount) {
  if (!AFrom || ACount == 0) return nullptr;
  auto* copy = static_cast<T*>(avutil.av_malloc(ACount * sizeof(T)));
  if (!copy) throw FFmpegException(media::ErrorText("av_malloc()", AVERROR(ENOMEM)));
  std::memcpy(copy, AFrom, ACount * sizeof(T));
  return copy;
}

// Gives ATo (a fresh context of the same encoder) the settings of AFrom,
// which must still be open: its options, its encoder's private options and
// the fields that are not options.
void CopyEncoderSettings(AVCodecContext& ATo, const AVCodecContext& AFrom) {
  if (avutil.av_opt_copy(&ATo, &AFrom) < 0) throw FFmpegException(media::ErrorText("av_opt_copy()", AVERROR(ENOMEM)));
  if (ATo.priv_data && AFrom.priv_data && avutil.av_opt_copy(ATo.priv_data, AFrom.priv_data) < 0) {
    throw FFmpegException(media::ErrorText("av_opt_copy()", AVERROR(ENOMEM)));
  }
  ATo.codec_type = AFrom.codec_type;
  ATo.time_base = AFrom.time_base;
  ATo.framerate = AFrom.framerate;
  ATo.width = AFrom.width;
  ATo.height = AFrom.height;
  ATo.pix_fmt = AFrom.pix_fmt;
  ATo.sample_aspect_ratio = AFrom.sample_aspect_ratio;
  ATo.sample_fmt = AFrom.sample_fmt;
  ATo.sample_rate = AFrom.sample_rate;
  if (avutil.av_channel_layout_copy(&ATo.ch_layout, &AFrom.ch_layout) < 0) {
    throw FFmpegException(media::ErrorText("av_channel_layout_copy()", AVERROR(ENOMEM)));
  }
  ATo.intra_matrix = CopyArray(AFrom.intra_matrix, 64);
  ATo.inter_matrix = CopyArray(AFrom.inter_matrix, 64);
  ATo.rc_override = CopyArray(AFrom.rc_override, static_cast<size_t>(std::max(AFrom.rc_override_count, 0)));
  ATo.rc_override_count = ATo.rc_override ? AFrom.rc_override_count : 0;
  ATo.subtitle_header = CopyArray(AFrom.subtitle_header, static_cast<size_t>(std::max(AFrom.subtitle_header_size, 0)));
  ATo.subtitle_header_size = ATo.subtitle_header ? AFrom.subtitle_header_size : 0;
  if (AFrom.stats_in) {
    ATo.stats_in = avutil.av_strdup(AFrom.stats_in);
    if (!ATo.stats_in) throw FFmpegException(media::ErrorText("av_strdup()", AVERROR(ENOMEM)));
  }
}

// Where the output of an audio encoder ends, in samples, once it has taken
// AInput samples and been drained: its input and its delay, rounded up to
// whole frames.
int64_t DrainedAudioEnd(int64_t AInput, int ADelay, int AFrameSize) {
  const int64_t end = AInput + std::max(ADelay, 0);
  if (AFrameSize <= 1) return end;
  return (end + AFrameSize - 1) / AFrameSize * AFrameSize;
}

// An audio encoder stamps its packets with the time of their input less its
// delay, and its drain puts out the delay's worth of frames past the input:
// the encoded audio streams of group AGroup have got to where those end.
void PassDrainedAudio(const TRunState& ARun, int AGroup) {
  const size_t size = static_cast<size_t>(ARun.group_size);
  const size_t first = static_cast<size_t>(AGroup) * size;
  for (size_t i = first; i < std::min(ARun.ost_table.size(), first + size); ++i) {
    TAVOutputStream& ost = *ARun.ost_table[i];
    const AVCodecContext* enc = ost.EncoderContext();
    if (!ost.encoding_needed || !enc || enc->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    ost.sync_opts = DrainedAudioEnd(ost.sync_opts, enc->initial_padding, enc->frame_size);
  }
}

// The groups after AGroup continue from its output position.
void InheritPositions(const TRunState& ARun, int AGroup) {
  const size_t size = static_cast<size_t>(ARun.group_size);
  for (size_t i = (static_cast<size_t>(AGroup) + 1) * size; i < ARun.ost_table.size(); ++i) {
    TAVOutputStream& ost = *ARun.ost_table[i];
    const TAVOutputStream& previous = *ARun.ost_table[i - size];
    ost.sync_opts = previous.sync_opts;
    ost.frame_number = previous.frame_number;
    ost.last_packet_end = previous.last_packet_end;
  }
}

// The furthest output position of the streams of group AGroup that have a
// next group, in seconds; those streams stop providing the frame counter.
double GroupEnd(const TRunState& ARun, int AGroup) {
  const size_t size = static_cast<size_t>(ARun.group_size);
  const size_t first = static_cast<size_t>(AGroup) * size;
  double end = 0;
  for (size_t i = first; i < first + size && i + size < ARun.ost_table.size(); ++i) {
    TAVOutputStream& ost = *ARun.ost_table[i];
    end = std::max(end, TCustomFFmpeg::OutputPosition(ost));
    ost.show_fps = 0;
  }
  return end;
}

}  // namespace

void TCustomFFmpeg::DrainEncoders(int AIstIndex, const std::vector<TAVOutputStream*>& AOstTable) {
  for (TAVOutputStream* ost : AOstTable) {
    if (ost->source_index != AIstIndex || !ost->encoding_needed) continue;
    AVFormatContext* context = Foutput_files[static_cast<size_t>(ost->file_index)].get();
    const AVCodecContext& enc = *ost->EncoderContext();
    if (enc.codec_type == AVMEDIA_TYPE_AUDIO) {
      FlushAudioOutput(context, *ost);
    } else if (enc.codec_type == AVMEDIA_TYPE_VIDEO) {
      FlushVideoFilters(*Finput_streams[static_cast<size_t>(AIstIndex)], *ost);
      DrainVideoEncoder(context, *ost);
    }
  }
}

bool TCustomFFmpeg::JoinEndOfFile(TRunState& ARun) {
  const int file = ARun.file_index;
  const TAVInputFile& input = *Finput_files[static_cast<size_t>(file)];
  for (int i = input.ist_index; i < input.ist_index + input.nb_streams; ++i) {
    TAVInputStream& ist = *Finput_streams[static_cast<size_t>(i)];
    if (!ist.decoding_needed) continue;
    ProcessInputPacket(ist, i, ARun.ost_table, nullptr);
    avcodec.avcodec_flush_buffers(ist.dec_ctx.get());
    ist.decoder_flushed = 1;
  }
  const size_t group = static_cast<size_t>(ARun.group_size);
  const size_t count = ARun.ost_table.size();
  for (size_t i = 0; i < std::min(group, count); ++i) {
    TAVOutputStream& ost = *ARun.ost_table[i];
    // Only encoders that can be flushed take it; the others are opened afresh.
    AVCodecContext* enc = ost.EncoderContext();
    if (ost.encoding_needed && enc && enc->codec && (enc->codec->capabilities & AV_CODEC_CAP_ENCODER_FLUSH)) {
      avcodec.avcodec_flush_buffers(enc);
    }
  }
  PassDrainedAudio(ARun, file);
  const bool last = file + 1 >= static_cast<int>(Finput_files.size());
  if (!last) ReopenJoinEncoders(ARun);

  InheritPositions(ARun, file);
  const double end = GroupEnd(ARun, file);
  if (last) return true;
  Finput_files_ts_offset[static_cast<size_t>(file) + 1] += std::llround(1000000.0 * end);
  ARun.file_index = file + 1;
  return false;
}

void TCustomFFmpeg::SaveJoinEncoderSettings(TAVOutputStream& AOst) {
  if (!AOst.enc_ctx) return;
  media::CodecContextPtr settings(avcodec.avcodec_alloc_context3(AOst.enc));
  if (!settings) throw FFmpegException(media::ErrorText("avcodec_alloc_context3()", AVERROR(ENOMEM)));
  CopyEncoderSettings(*settings, *AOst.enc_ctx);
  AOst.join_settings = std::move(settings);
}

void TCustomFFmpeg::ReopenJoinEncoders(const TRunState& ARun) {
  const size_t group = std::min(static_cast<size_t>(ARun.group_size), ARun.ost_table.size());
  for (size_t i = 0; i < group; ++i) {
    TAVOutputStream& ost = *ARun.ost_table[i];
    if (!ost.encoding_needed || !ost.enc_ctx) continue;
    // The settings kept before the first opening, else those of the old
    // context (taken before it is closed, which drops its private options).
    media::CodecContextPtr fresh(avcodec.avcodec_alloc_context3(ost.enc));
    if (!fresh) throw FFmpegException(media::ErrorText("avcodec_alloc_context3()", AVERROR(ENOMEM)));
    CopyEncoderSettings(*fresh, ost.join_settings ? *ost.join_settings : *ost.enc_ctx);
    fresh->codec_id = static_cast<AVCodecID>(ost.codec_id);
    if (FiltersVideo(ost)) fresh->sample_aspect_ratio = avutil.av_d2q(av_q2d(ost.st->sample_aspect_ratio), 255);

    FEncoderList.Remove(&ost);
    CloseEncoder(ost);
    ost.enc_ctx = std::move(fresh);
    int result = AVERROR(EINVAL);
    {
      media::TCodecLock lock;
      if (lock.Obtained()) result = avcodec.avcodec_open2(ost.enc_ctx.get(), ost.enc, nullptr);
    }
    if (result < 0) {
      throw FFmpegException(platform::Format(
          "Error while opening codec for output stream #%d.%d (%s) - maybe incorrect parameters such as bit_rate, "
          "rate, width or height",
          ost.file_index, ost.index, media::MediaTypeName(ost.enc_ctx->codec_type)));
    }
    FEncoderList.Add(&ost);
  }
}

}  // namespace engine

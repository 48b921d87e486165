#pragma once

// Plain descriptions of a probed file and of its streams, as the probe
// component (media/probe/custom_decoder.h) hands them out. Times are in
// microseconds unless named otherwise; -1 means that the libraries report no
// value (or that no file is loaded).

#include <cstdint>
#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

struct TFileStreamInfo {
  int64_t StartTime = -1;  // the container's start time
  int64_t Duration = -1;   // the container's duration
  int32_t BitRate = -1;    // total bit rate in bits per second
  int64_t TimeStamp = -1;  // creation time in seconds since 1970-01-01 UTC, 0 when the file has none
  int32_t Year = -1;       // metadata "year"; 0 when absent or not a number
  int32_t Track = -1;      // metadata "track"; 0 when absent or not a number
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;
};

// What audio, video and subtitle streams have in common.
struct TStreamInfoCommon {
  std::string Language;   // stream metadata "language"
  std::string CodecName;  // decoder name text, e.g. "mpeg4(MPEG-4 part 2)"
  AVCodecID CodecId = AV_CODEC_ID_NONE;
  int32_t Profile = -99;  // the codec's profile number (FF_PROFILE_*), -99 when unknown
};

// Start and duration of a stream, in its own time base and in microseconds.
struct TStreamTimes {
  int64_t StartTime = -1;
  int64_t StartTimeScaled = -1;
  int64_t Duration = -1;
  int64_t DurationScaled = -1;
};

// What tells sound and subtitle tracks apart when one is chosen: where the
// stream is, how the file marks it, and its name.
struct TTrackInfo {
  int32_t Index = -1;            // the stream's index in the file
  bool Default = false;          // disposition "default"
  bool Forced = false;           // "forced"
  bool Comment = false;          // "comment": a commentary
  bool VisualImpaired = false;   // "visual_impaired": audio description
  bool HearingImpaired = false;  // "hearing_impaired"
  std::string Title;             // stream metadata "title"
};

struct TAudioStreamInfo : TStreamInfoCommon, TStreamTimes, TTrackInfo {
  int32_t BitRate = -1;
  int32_t Channels = -1;
  int32_t SampleRate = -1;
  AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE;  // -1
};

struct TVideoStreamInfo : TStreamInfoCommon, TStreamTimes {
  int32_t BitRate = -1;
  int32_t Height = -1;
  int32_t Width = -1;
  float AspectRatio = -1.0f;  // display aspect ratio
  AVPixelFormat PixFmt = AV_PIX_FMT_NONE;  // -1
  AVRational FrameRate{-1, -1};      // the average rate (the base rate when there is no average)
  AVRational BaseFrameRate{-1, -1};  // the lowest rate all time stamps fit; differs from the average when the rate varies
  int32_t Level = -99;               // the codec's level (H.264: 31 for 3.1; HEVC: 30 times it), -99 when unknown
  // Clockwise degrees in [0, 360) by which the picture is turned for display
  // (its display matrix); 0 when it is shown as stored.
  int32_t Rotation = 0;
  AVRational SampleAspect{0, 1};  // shape of a stored pixel; 0/1 when unknown
  int32_t BitsPerComponent = -1;  // of the pixel format; -1 when unknown
  AVColorPrimaries ColorPrimaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic ColorTransfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace ColorSpace = AVCOL_SPC_UNSPECIFIED;
  AVColorRange ColorRange = AVCOL_RANGE_UNSPECIFIED;
};

struct TSubtitleStreamInfo : TStreamInfoCommon, TTrackInfo {};

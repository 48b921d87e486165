#pragma once

// The option records through which a host describes one input or one output
// of a conversion task, field by field, with their defaults. The encoder
// component turns a record into engine options, in a fixed order, right
// before it opens the file (task_input_options.cpp, task_output_options.cpp).

#include <cstdint>
#include <string>
#include <vector>

#include "media/ffmpeg/ffmpeg_api.h"

namespace encoder {

// Time stamp and metadata of an output file.
struct TStreamInfo {
  // Days since 1899-12-30, local time: 0 stamps the output with the current
  // time, > 0 with this time, < 0 leaves the stamp alone.
  double TimeStamp = -1.0;
  int32_t Year = -1;   // metadata "year" when > 0
  int32_t Track = -1;  // metadata "track" when > 0
  std::string Title, Author, Copyright, Comment, Album, Genre;  // when not empty
};

enum TOptionTargetType { ttIgnore, ttVCD, ttSVCD, ttDVD };
enum TOptionNormType { ntAuto, ntPAL, ntNTSC };
// The norm assumed when the target's norm cannot be detected.
using TOptionNormDefault = TOptionNormType;

struct TInputOptions {
  std::string FileName;                 // filled from the call's argument when empty
  std::string ForceFormat;              // demuxer instead of detection (f)
  int64_t TimeStart = AV_NOPTS_VALUE;   // microseconds (ss of this input)
  int32_t ProgramID = -1;               // programid when >= 0
  std::string ExtOptions;               // option text applied before the open
  int32_t Tag = 0;                      // free for the host
  void* Data = nullptr;                 // free for the host
};

// One sound or subtitle stream of an output, taken from a stream of one of
// the task's inputs. When an output lists its tracks (TOutputOptions::Tracks),
// its sound and subtitle streams are exactly these, in this order; the
// video stream keeps its own rules.
struct TTrackMap {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;  // AVMEDIA_TYPE_AUDIO or AVMEDIA_TYPE_SUBTITLE
  int32_t Input = 0;                        // the task's input: 0 the film, then the files added after it
  int32_t Stream = 0;                       // the stream's index in that input
  // "copy", an encoder's name, or empty: for sound the output's AudioCodec
  // with its rate, channels and bit rate; for subtitles the text kind the
  // output's container holds.
  std::string Codec;
  std::string Language;  // ISO 639-2 code for the stream's "language" tag; empty: none
  bool Default = false;  // the stream's "default" disposition
  bool Forced = false;   // its "forced" disposition
};

struct TOutputOptions {
  std::string FileName;  // filled from the call's argument when empty
  std::string FileExt;   // free for the host
  std::string ForceFormat;
  int32_t PacketSize = -1;
  int32_t MuxRate = -1;
  float MuxDelay = -1.0f;    // seconds
  float MuxPreload = -1.0f;  // seconds
  std::string AudioCodec;
  bool DisableAudio = false;
  int32_t AudioVolume = -1;  // 256 = unchanged
  int32_t AudioChannels = -1;
  int32_t AudioSampleRate = -1;
  int32_t AudioBitrate = -1;  // bits per second
  int32_t AudioBitRateTolerance = -1;
  std::string AudioLanguage;
  int32_t AudioSyncMethod = 0;
  std::string AudioTag;
  std::string VideoCodec;
  bool DisableVideo = false;
  std::string FrameRate;
  std::string FrameSize;
  std::string FrameAspectRatio;
  int32_t GroupPictureSize = -1;
  int32_t VideoBitrate = -1;  // bits per second
  int32_t VideoMaxRate = -1;
  int32_t VideoMinRate = -1;
  int32_t VideoBitRateTolerance = -1;
  int32_t VideoBufSize = -1;
  int32_t VideoSyncMethod = -1;
  std::string VideoTag;
  std::string VideoFilters;
  std::string VideoLanguage;
  std::string SubtitleCodec;
  bool DisableSubtitle = false;
  std::string SubtitleLanguage;
  // The sound and subtitle streams, chosen by the host; empty: the engine's
  // own choice (the first stream of each kind).
  std::vector<TTrackMap> Tracks;
  // A subtitle stream drawn into the picture after it is fitted (Kind
  // AVMEDIA_TYPE_SUBTITLE); Kind AVMEDIA_TYPE_UNKNOWN: none. Its Codec,
  // Language and flags are not used.
  TTrackMap BurnIn;
  std::string DataCodec;
  std::string FilePreset;
  bool InputSync = false;
  bool CopyTimestamp = false;
  int64_t TimeStart = AV_NOPTS_VALUE;   // microseconds
  int64_t TimeLength = AV_NOPTS_VALUE;  // microseconds
  TStreamInfo Info;
  TOptionTargetType TargetType = ttIgnore;
  TOptionNormType NormType = ntAuto;
  TOptionNormDefault NormDefault = ntPAL;
  bool AudioHook = false;
  bool VideoInputHook = false;
  bool VideoOutputHook = false;
  int32_t VideoHookBitsPixel = 24;
  bool FrameInputHook = false;
  bool FrameOutputHook = false;
  bool Join = false;
  std::string ExtOptions;
  int32_t Tag = 0;
  void* Data = nullptr;
};

using PInputOptions = TInputOptions*;
using POutputOptions = TOutputOptions*;

// Fill a record with the defaults above.
void InitInputOptions(TInputOptions& AOptions);
void InitOutputOptions(TOutputOptions& AOptions);

}  // namespace encoder

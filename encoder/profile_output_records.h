#pragma once

// How a host turns a device profile and one input file into the option
// records of an encoder task: the window's conversion driver and
// vaskconverter-cli both build their tasks here. Independent of the profile
// class: a host fills TProfileOutputValues from its profile.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/option_records.h"
#include "encoder/pass_through.h"
#include "encoder/track_preferences.h"
#include "media/probe/custom_decoder.h"

namespace encoder {

// The profile values a conversion uses, as the profile holds them (text).
struct TProfileOutputValues {
  std::string VideoCodec;
  std::string VideoBitrate;
  std::string FrameRate;
  std::string FrameSize;  // "auto" or "-1": the input's own size
  std::string AudioCodec;
  std::string AudioChannels;
  std::string AudioSampleRate;
  std::string AudioBitrate;
  std::string Ext;         // output file extension, without the point
  std::string ExtOptions;  // extra output option text of the profile
  std::string AudioSampleRates;  // the sample rates the profile lists ("44100;48000")
};

// The values of a device profile (any type with the profile class's getters:
// its Default values, extension and extra option text), so that every host
// takes the same ones without this layer knowing the profile class.
template <typename TProfile>
TProfileOutputValues ProfileOutputValuesOf(const TProfile& AProfile) {
  return {AProfile.GetVideoCodecDefault(),
          AProfile.GetVideoBirateDefault(),
          AProfile.GetVideoFrameRateDefault(),
          AProfile.GetVideoSizeDefault(),
          AProfile.GetAudioCodecDefault(),
          AProfile.GetAudioChannelDefault(),
          AProfile.GetAudioSampleRateDefault(),
          AProfile.GetAudioBitrateDefault(),
          AProfile.GetProfileExt(),
          AProfile.GetExtOptions(),
          AProfile.GetAudioSampleRateAll()};
}

// A rate text (platform/rate_text.h), or one behind a minus sign: "128k"
// and "128K" give 128000, "44100" gives 44100, "-1" gives -1. Anything else
// (blanks, "+", a fraction), or a value beyond 32 bits, raises
// EConvertError naming the text.
int32_t KKStrToInt(std::string_view AText);

// ALine appended to the option text AText as a line of its own.
std::string AppendOptionLine(const std::string& AText, const std::string& ALine);

// The codec thread count of each task when ARows files convert at once on
// ACores cores: the cores shared out, at least one per task.
int ThreadsPerTask(unsigned ACores, int ARows);

// "threads=N": the option text that gives a task's decoders or encoders N threads.
std::string ThreadsOptionText(int AThreads);

// The output record every task of a run starts from: the profile's codecs,
// rates and sizes (the frame rate as the fraction it stands for, "29.97"
// as "30000/1001"), "strict=experimental" for the codec "aac" (exactly that
// text), then the thread count, then the profile's extra option text (last,
// so that a profile may override what comes before). Raises EConvertError
// for a rate or channel count that is not a number.
TOutputOptions ProfileOutputOptions(const TProfileOutputValues& AProfile, int AThreads);

// Whether a profile's frame size stands for the input's own picture size.
bool IsSourceFrameSize(std::string_view ASize);

// AProfileSize, or for "auto" and "-1" the size of the first video stream of
// AFileName as "<width>x<height>", as the picture is displayed (width and
// height swapped for a stream tagged to be shown a quarter turn round);
// unchanged when the probe cannot open the file or finds no video stream
// with a size. Closes the probe's file.
std::string SourceFrameSize(TCustomDecoder& AProbe, const std::string& AFileName, const std::string& AProfileSize);

// The output file of AInputPath: its file name in AFolder, with the
// extension (from the last point of the file name on) replaced by "." +
// AExt, or "." + AExt appended when the name has no point.
std::string OutputFileName(const std::string& AFolder, const std::string& AInputPath, const std::string& AExt);

// Pass-through for a run whose profile values are AChosen, the profile
// being AProfile as it was loaded: on when AEnabled, a kind of stream
// forced to be converted when the user changed one of its values (sizes,
// rates, bit rates and channel counts compared as values, so that "auto"
// and "-1", "2000k" and "2000000" or "29.97" and "30000/1001" are the same).
TPassThrough PassThroughOf(const TProfileOutputValues& AChosen, const TProfileOutputValues& AProfile, bool AEnabled);

// The two records of one input file's task.
struct TFileTaskRecords {
  TInputOptions Input;    // the probe's file name and forced format, "threads=N"
  TOutputOptions Output;  // AProfileOptions with the picture's plan and the output name
  std::string Picture;    // what the plan decided for the picture, for people; empty without one
  bool HasVideo = false;  // the probe found a video stream
  bool HasAudio = false;  // and a sound stream
  TStreamWay Video;       // how the first video stream goes into the output
  TStreamWay Audio;       // and the first sound stream
  // The task's inputs after the film (side subtitle files), in the order
  // TTrackMap::Input counts them from 1.
  std::vector<TInputOptions> Extra;
  // The kept tracks in words ("sound German (default, AC-3 → AAC); subtitles
  // English soft (film.en.srt)"); empty when the plan chose none.
  std::string Tracks;
  // A track or side file left out, each with its reason in words
  // ("film.de.srt left out: its times cannot be read").
  std::vector<std::string> TrackNotes;
};

// The records of the task that converts APath into AFolder: the input record
// takes what AProbe finds (file name and forced format; nothing when it cannot
// open the file) and the thread count; the output record is AProfileOptions
// with the plan of the input's first video picture (picture_plan.h: the
// profile's size as a box, its rate as a ceiling, its colours) and FileName
// set to OutputFileName. With ACopy, a first video or sound stream that
// fits the device is copied instead (pass_through.h). With ATracks, the
// film's sound and subtitle tracks are chosen by those preferences
// (track_plan.h: Tracks, BurnIn, Extra, the words and notes), the chosen
// sound track judged for copying, and a picture with subtitles burned in
// converted; without, the first sound stream is the one judged. Closes the
// probe's file.
TFileTaskRecords FileTaskRecords(TCustomDecoder& AProbe, const std::string& APath,
                                 const TOutputOptions& AProfileOptions, const std::string& AFolder, int AThreads,
                                 const TCopyRules* ACopy = nullptr, const TTrackPreferences* ATracks = nullptr);

}  // namespace encoder

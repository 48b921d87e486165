/*
 * Turns a profile's values into an encoder output record and, for each input file, into the task
 * records the run needs. ProfileOutputOptions converts the profile's texts, and any value that is
 * not a whole number makes it throw. FileTaskRecords probes the file and plans its tracks. For the
 * first audio and first video stream it then decides between copying and encoding, and applies the
 * picture plan to encoded video. The probe is closed at the end whether or not loading worked.
 * PassThroughOf compares the chosen values with the profile's to tell which streams the user
 * forced to be re-encoded.
 */
#include "encoder/profile_output_records.h"

#include <algorithm>
#include <limits>

#include "encoder/frame_rate_cap.h"
#include "encoder/picture_plan.h"
#include "encoder/track_plan.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/rate_text.h"
#include "platform/str_convert.h"

namespace encoder {

// A leading minus is stripped, the rest parsed as a rate text, and the sign put back: "-1" parses
// 1 and returns -1. Failed parses and values above the int32 maximum throw EConvertError.
int32_t KKStrToInt(std::string_view AText) {
  // A rate text, or one with a minus sign ("-1": the profile leaves the value to the input).
  const bool negative = !AText.empty() && AText.front() == '-';
  const std::optional<int64_t> value = platform::ParseRateText(negative ? AText.substr(1) : AText);
  if (!value || *value > std::numeric_limits<int32_t>::max()) {
    throw platform::EConvertError(platform::Format("'%s' is not a valid integer value", std::string(AText).c_str()));
  }
  return static_cast<int32_t>(negative ? -*value : *value);
}

// Lines are joined with the literal text "<CRLF>"; an empty line leaves the text unchanged.
std::string AppendOptionLine(const std::string& AText, const std::string& ALine) {
  if (ALine.empty()) return AText;
  if (AText.empty()) return ALine;
  return AText + "<CRLF>" + ALine;
}

// Cores are shared evenly among the rows, at least one each. Example: 8 cores and 3 rows give 2
// threads; 2 cores and 4 rows give 0, raised to 1. Rows below 1 count as 1.
int ThreadsPerTask(unsigned ACores, int ARows) {
  if (ARows < 1) ARows = 1;
  return std::max(1, static_cast<int>(ACores / static_cast<unsigned>(ARows)));
}

std::string ThreadsOptionText(int AThreads) { return "threads=" + std::to_string(AThreads); }

// Throws through KKStrToInt when a bit rate, channel count or sample rate text is not a number.
TOutputOptions ProfileOutputOptions(const TProfileOutputValues& AProfile, int AThreads) {
  TOutputOptions options;
  encoder::InitOutputOptions(options);
  options.VideoCodec = AProfile.VideoCodec;
  options.VideoBitrate = KKStrToInt(AProfile.VideoBitrate);
  options.FrameRate = EngineFrameRate(AProfile.FrameRate);
  options.FrameSize = AProfile.FrameSize;
  options.AudioCodec = AProfile.AudioCodec;
  options.AudioChannels = KKStrToInt(AProfile.AudioChannels);
  options.AudioSampleRate = KKStrToInt(AProfile.AudioSampleRate);
  options.AudioBitrate = KKStrToInt(AProfile.AudioBitrate);
  if (AProfile.AudioCodec == "aac") options.ExtOptions = "strict=experimental";
  // Order of option lines: the aac line if any, then threads, then the profile's own lines last.
  options.ExtOptions = AppendOptionLine(options.ExtOptions, ThreadsOptionText(AThreads));
  options.ExtOptions = AppendOptionLine(options.ExtOptions, AProfile.ExtOptions);
  options.FileExt = AProfile.Ext;
  return options;
}

bool IsSourceFrameSize(std::string_view ASize) { return ASize == "auto" || ASize == "-1"; }

// A fixed size text comes back unchanged. For "auto" or "-1" only the first video stream is read,
// its width and height swapped for 90 and 270 degree rotations. The text stays as given when
// loading fails or that stream has no size.
std::string SourceFrameSize(TCustomDecoder& AProbe, const std::string& AFileName, const std::string& AProfileSize) {
  if (!IsSourceFrameSize(AProfileSize)) return AProfileSize;
  std::string size = AProfileSize;
  if (AProbe.LoadFile(AFileName)) {
    for (int index = 0; index < AProbe.StreamCount(); ++index) {
      if (!AProbe.IsVideoStream(index)) continue;
      const TVideoStreamInfo info = AProbe.GetVideoStreamInfo(index);
      const bool sideways = info.Rotation == 90 || info.Rotation == 270;
      const int32_t width = sideways ? info.Height : info.Width;
      const int32_t height = sideways ? info.Width : info.Height;
      if (width > 0 && height > 0) size = std::to_string(width) + "x" + std::to_string(height);
      break;
    }
  }
  // Closed whether or not LoadFile succeeded.
  AProbe.CloseFile();
  return size;
}

// Only '/' separates folders, and only the last dot's extension is dropped. Example: "/out",
// "/in/a.b.mp4", "mkv" gives "/out/a.b.mkv".
std::string OutputFileName(const std::string& AFolder, const std::string& AInputPath, const std::string& AExt) {
  const size_t slash = AInputPath.rfind('/');
  std::string name = slash == std::string::npos ? AInputPath : AInputPath.substr(slash + 1);
  if (const size_t point = name.rfind('.'); point != std::string::npos) name.erase(point);
  const bool endsInSlash = !AFolder.empty() && AFolder.back() == '/';
  return AFolder + (endsInSlash ? "" : "/") + name + "." + AExt;
}

namespace {

// Whether two rate or count texts of a profile stand for the same value.
bool SameValue(const std::string& A, const std::string& B) {
  // Texts that differ still match when both parse to the same integer; any text that does not
  // parse counts as different.
  if (A == B) return true;
  try {
    return KKStrToInt(A) == KKStrToInt(B);
  } catch (const std::exception&) {
    return false;
  }
}

bool SameSize(const std::string& A, const std::string& B) {
  // "auto" and "-1" both mean the input's own size, so they count as the same.
  return A == B || (IsSourceFrameSize(A) && IsSourceFrameSize(B));
}

// The bit rate of the video stream AIndex: its own, else the file's less
// that of its sound streams; -1 when neither is known.
int64_t VideoBitRate(TCustomDecoder& AProbe, int AIndex, const TVideoStreamInfo& AInfo) {
  // Example: a file at 2000000 with one audio stream at 128000 gives 1872000. Negative audio rates
  // count as 0, and a result of 0 or less gives -1.
  if (AInfo.BitRate > 0) return AInfo.BitRate;
  int64_t rate = AProbe.GetFileStreamInfo().BitRate;
  if (rate <= 0) return -1;
  for (int index = 0; index < AProbe.StreamCount(); ++index) {
    if (index != AIndex && AProbe.IsAudioStream(index)) rate -= std::max(0, AProbe.GetAudioStreamInfo(index).BitRate);
  }
  return rate > 0 ? rate : -1;
}

// The records of the first video stream AIndex: its picture's plan, or its copy.
void PlanVideo(TCustomDecoder& AProbe, int AIndex, const TCopyRules* ACopy, TFileTaskRecords& ARecords) {
  const TVideoStreamInfo info = AProbe.GetVideoStreamInfo(AIndex);
  // Copy rules are tried only when video is enabled. A stream that is not copied still falls
  // through to the picture plan.
  if (ACopy && !ARecords.Output.DisableVideo) {
    ARecords.Video = DecideVideo(info, VideoBitRate(AProbe, AIndex, info), *ACopy);
    if (ARecords.Video.Copied) {
      CopyVideoStream(ARecords.Output, info.CodecId, ACopy->Limits.Container);
      ARecords.Picture = CopiedPictureNote(info, ACopy->Limits.TurnsUpright);
      return;
    }
  }
  const TPicturePlan plan = PlanPicture(info, ARecords.Output);
  ApplyPicturePlan(plan, ARecords.Output);
  ARecords.Picture = plan.Note;
}

void PlanAudio(TCustomDecoder& AProbe, int AIndex, const TCopyRules* ACopy, TFileTaskRecords& ARecords) {
  // Without copy rules, or with audio disabled, nothing is decided here and the profile's audio
  // settings stand.
  if (!ACopy || ARecords.Output.DisableAudio) return;
  ARecords.Audio = DecideAudio(AProbe.GetAudioStreamInfo(AIndex), *ACopy);
  if (ARecords.Audio.Copied) CopyAudioStream(ARecords.Output);
}

}  // namespace

TPassThrough PassThroughOf(const TProfileOutputValues& AChosen, const TProfileOutputValues& AProfile, bool AEnabled) {
  TPassThrough choice;
  choice.Enabled = AEnabled;
  // Video counts as forced when its bit rate, frame rate or size differs from the profile's; audio
  // likewise for its bit rate, sample rate and channels.
  choice.VideoForced = !SameValue(AChosen.VideoBitrate, AProfile.VideoBitrate) ||
                       !SameFrameRate(AChosen.FrameRate, AProfile.FrameRate) ||
                       !SameSize(AChosen.FrameSize, AProfile.FrameSize);
  choice.AudioForced = !SameValue(AChosen.AudioBitrate, AProfile.AudioBitrate) ||
                       !SameValue(AChosen.AudioSampleRate, AProfile.AudioSampleRate) ||
                       !SameValue(AChosen.AudioChannels, AProfile.AudioChannels);
  choice.SampleRates = SampleRatesOf(AChosen.AudioSampleRates);
  return choice;
}

TFileTaskRecords FileTaskRecords(TCustomDecoder& AProbe, const std::string& APath,
                                 const TOutputOptions& AProfileOptions, const std::string& AFolder, int AThreads,
                                 const TCopyRules* ACopy, const TTrackPreferences* ATracks) {
  TFileTaskRecords records;
  InitInputOptions(records.Input);
  records.Output = AProfileOptions;
  if (AProbe.LoadFile(APath)) {
    records.Input.FileName = AProbe.FileName();
    records.Input.ForceFormat = AProbe.ForceFormat();
    const TCopyRules* videoRules = ACopy;
    TCopyRules burning;
    if (ATracks) {
      // Tracks are planned first so that BurnsSubtitles can read the records they fill in.
      PlanTracks(AProbe, APath, *ATracks, ACopy, records);
      // A picture with subtitles drawn into it is a new picture.
      if (ACopy && BurnsSubtitles(records) && ACopy->Choice.Enabled && !ACopy->Choice.VideoForced) {
        burning = *ACopy;
        burning.Choice.VideoForced = true;
        burning.Choice.VideoReason = "subtitles burned in";
        videoRules = &burning;
      }
    }
    // Only the first audio and the first video stream are planned; later streams of either kind
    // are passed over here.
    for (int index = 0; index < AProbe.StreamCount(); ++index) {
      if (AProbe.IsAudioStream(index) && !records.HasAudio) {
        records.HasAudio = true;
        PlanAudio(AProbe, index, ACopy, records);
      } else if (AProbe.IsVideoStream(index) && !records.HasVideo) {
        records.HasVideo = true;
        PlanVideo(AProbe, index, videoRules, records);
      }
    }
  }
  AProbe.CloseFile();
  // Set after probing, whether or not the file loaded, as is the output name below.
  records.Input.ExtOptions = ThreadsOptionText(AThreads);
  records.Output.FileName = OutputFileName(AFolder, APath, AProfileOptions.FileExt);
  return records;
}

}  // namespace encoder

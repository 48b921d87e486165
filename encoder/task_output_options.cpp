// An output record applied to a task's engine, in the order the engine needs
// it: the codec list first (the record's codec fields, then the codec lines
// of its option text), the disc target, the codec defaults, the option text,
// the record's fields, frame size and filters (a subtitle stream burned in
// among them, for which a copied video is converted), the hooks, the listed
// tracks; after the output has opened, the streams the option text adds.

#include "encoder/burn_in_record.h"
#include "encoder/ff_encoder.h"
#include "encoder/ffmpeg_task.h"
#include "engine/ffmpeg_exception.h"
#include "platform/str_convert.h"

namespace encoder {

namespace {

// Applies one output record to the task's engine and builds the codec list that later new-stream
// lines draw on. The list holds name/value pairs: each "def_" entry is a default, taken from the
// record's own field or, when that field is empty, from the first matching option line. Each plain
// entry repeats one codec, size or filter option line, in text order. ApplyOutputRecord applies
// the "def_" values around the option text and returns the list. ApplyStreamLines then consumes
// the plain entries, one per new-stream line, and falls back to the "def_" values once a kind runs
// out.
const std::string* FindEntry(const TCodecList& AList, const std::string& AName) {
  for (const TOptionLine& entry : AList) {
    if (entry.first == AName) return &entry.second;
  }
  return nullptr;
}

// Record fields go in first, so a "def_" entry from a field beats any option line. For example, if
// VideoCodec is "mpeg4" and the text has a vcodec line "libx264", the list is def_vcodec=mpeg4
// then vcodec=libx264. If VideoCodec is empty, the list is def_vcodec=libx264 then vcodec=libx264.
TCodecList BuildCodecList(const TOutputOptions& AOptions) {
  TCodecList list;
  const std::pair<const char*, const std::string*> defaults[] = {
      {"def_acodec", &AOptions.AudioCodec}, {"def_vcodec", &AOptions.VideoCodec},
      {"def_scodec", &AOptions.SubtitleCodec}, {"def_dcodec", &AOptions.DataCodec},
      {"def_fpre", &AOptions.FilePreset},   {"def_s", &AOptions.FrameSize},
      {"def_vf", &AOptions.VideoFilters},
  };
  for (const auto& [name, value] : defaults) {
    if (!value->empty()) list.emplace_back(name, *value);
  }
  for (const auto& [rawName, value] : ParseOptionText(AOptions.ExtOptions)) {
    // Names are lower-cased so option lines match in any case, and "vfilters" is stored under
    // "vf".
    std::string name = platform::LowerCase(rawName);
    if (name == "vfilters") name = "vf";
    // Only the six kinds a new stream takes are kept, and lines with empty values are dropped.
    if (value.empty() || (name != "acodec" && name != "vcodec" && name != "scodec" && name != "dcodec" &&
                          name != "s" && name != "vf")) {
      continue;
    }
    // Only the first line of a kind becomes its default; later lines of the same kind only add
    // plain entries.
    if (!FindEntry(list, "def_" + name)) list.emplace_back("def_" + name, value);
    list.emplace_back(name, value);
  }
  return list;
}

// Any norm other than PAL or NTSC reads as "auto".
const char* NormName(TOptionNormType ANorm) {
  switch (ANorm) {
    case ntPAL:
      return "pal";
    case ntNTSC:
      return "ntsc";
    default:
      return "auto";
  }
}

}  // namespace

// Returns the codec list so ApplyStreamLines can use it once the output has opened.
TCodecList TFFmpeg::ApplyOutputRecord(const TOutputOptions& AOptions) {
  // Burned-in subtitles need decoded pictures: a copied video is converted.
  const TOutputOptions record = BurnInRecord(AOptions);
  // BurnInRecord changing either field is the sign that a burned subtitle forced the video to be
  // converted.
  if (record.VideoCodec != AOptions.VideoCodec || record.ExtOptions != AOptions.ExtOptions) {
    Log(media::llInfo, "The video is converted rather than copied: subtitles are burned into it");
  }
  TCodecList codecs = BuildCodecList(record);
  // An absent entry reads as an empty string, and every use below skips empty values.
  auto entry = [&](const char* AName) {
    const std::string* value = FindEntry(codecs, AName);
    return value ? *value : std::string();
  };
  // Indexed directly by TargetType's value, so the enum's order must match these positions. A norm
  // default other than ntPAL falls back to "ntsc".
  static const char* const kTargets[] = {nullptr, "vcd", "svcd", "dvd"};
  if (record.TargetType != ttIgnore) {
    ApplyTarget(kTargets[record.TargetType], NormName(record.NormType),
                record.NormDefault == ntPAL ? "pal" : "ntsc");
  }
  // The default codecs are set before the option text, which is applied next.
  for (const char* kind : {"acodec", "vcodec", "scodec", "dcodec"}) {
    const std::string codec = entry((std::string("def_") + kind).c_str());
    if (!codec.empty()) SetExtOption(kind, codec);
  }
  if (const std::string preset = entry("def_fpre"); !preset.empty()) SetExtOption("fpre", preset);
  ApplyExtOptions(record.ExtOptions, false);
  ApplyRecordFields(record);
  // Size and filters come from the "def_" entries, so the record's FrameSize and VideoFilters win
  // over option lines.
  if (const std::string size = entry("def_s"); !size.empty()) SetExtOption("s", size);
  if (const std::string filters = entry("def_vf"); !filters.empty()) SetExtOption("vf", filters);
  ApplyHooks(record);
  // The record's inputs are the engine's files, in order.
  std::vector<int> files(static_cast<size_t>(InputFileCount()));
  // Identity map: record input n is engine file n. With three open inputs this gives {0, 1, 2}.
  for (size_t i = 0; i < files.size(); ++i) files[i] = static_cast<int>(i);
  SetOutputTracks(EngineTracks(record.Tracks, files));
  return codecs;
}

// The value is passed as decimal text, and a rejection from the engine is dropped so the remaining
// fields still apply.
void TFFmpeg::TrySetOption(const char* AName, int64_t AValue) {
  try {
    SetExtOption(AName, std::to_string(AValue));
  } catch (const engine::FFmpegException&) {
    // These library options are offered by some formats and codecs only.
  }
}

// Numeric fields at zero or below, and empty strings, leave the engine's settings as they were.
// The language, sync and time fields below are assigned without a check.
void TFFmpeg::ApplyRecordFields(const TOutputOptions& AOptions) {
  if (!AOptions.ForceFormat.empty()) SetExtOption("f", AOptions.ForceFormat);
  if (AOptions.PacketSize > 0) TrySetOption("packetsize", AOptions.PacketSize);
  if (AOptions.MuxRate > 0) TrySetOption("muxrate", AOptions.MuxRate);
  if (AOptions.MuxDelay > 0) Fmux_max_delay = AOptions.MuxDelay;
  if (AOptions.MuxPreload > 0) Fmux_preload = AOptions.MuxPreload;
  ApplyAudioFields(AOptions);
  ApplyVideoFields(AOptions);
  if (AOptions.DisableSubtitle) Fsubtitle_disable = true;
  // Assigned even when empty, so an empty language clears one set before.
  Fsubtitle_language = AOptions.SubtitleLanguage;
  // The burn input and stream are set only when the record burns a subtitle; otherwise they keep
  // their current values.
  if (BurnsSubtitlesIn(AOptions)) {
    Fburn_subtitle_input = AOptions.BurnIn.Input;
    Fburn_subtitle_stream = AOptions.BurnIn.Stream;
  }
  Finput_sync = AOptions.InputSync;
  if (AOptions.CopyTimestamp) Fcopy_ts = true;
  // AV_NOPTS_VALUE marks an unset time.
  if (AOptions.TimeStart != AV_NOPTS_VALUE) Fstart_time = AOptions.TimeStart;
  if (AOptions.TimeLength != AV_NOPTS_VALUE) {
    // The length also becomes the total output duration.
    Frecording_time = AOptions.TimeLength;
    FTotalOutputDuration = AOptions.TimeLength;
  }
  ApplyStreamInfo(AOptions.Info);
}

void TFFmpeg::ApplyAudioFields(const TOutputOptions& AOptions) {
  if (AOptions.DisableAudio) Faudio_disable = true;
  // Zero passes this test, so a volume of 0 is applied, unlike the other audio fields where 0
  // means unset.
  if (AOptions.AudioVolume >= 0) Faudio_volume = AOptions.AudioVolume;
  if (AOptions.AudioChannels > 0) Faudio_channels = AOptions.AudioChannels;
  if (AOptions.AudioSampleRate > 0) Faudio_sample_rate = AOptions.AudioSampleRate;
  // A disc target sets its own audio bit rate.
  if (AOptions.AudioBitrate > 0 && AOptions.TargetType == ttIgnore) {
    SetExtOption("ab", std::to_string(AOptions.AudioBitrate));
  }
  if (AOptions.AudioBitRateTolerance > 0) TrySetOption("abt", AOptions.AudioBitRateTolerance);
  Faudio_language = AOptions.AudioLanguage;
  Faudio_sync_method = AOptions.AudioSyncMethod;
  if (!AOptions.AudioTag.empty()) SetExtOption("atag", AOptions.AudioTag);
}

void TFFmpeg::ApplyVideoFields(const TOutputOptions& AOptions) {
  if (AOptions.DisableVideo) Fvideo_disable = true;
  if (!AOptions.FrameRate.empty()) SetExtOption("r", AOptions.FrameRate);
  if (!AOptions.FrameAspectRatio.empty()) SetExtOption("aspect", AOptions.FrameAspectRatio);
  if (AOptions.GroupPictureSize > 0) TrySetOption("g", AOptions.GroupPictureSize);
  // As with audio, a disc target keeps its own video bit rate.
  if (AOptions.VideoBitrate > 0 && AOptions.TargetType == ttIgnore) {
    SetExtOption("vb", std::to_string(AOptions.VideoBitrate));
  }
  if (AOptions.VideoMaxRate > 0) TrySetOption("maxrate", AOptions.VideoMaxRate);
  if (AOptions.VideoMinRate > 0) TrySetOption("minrate", AOptions.VideoMinRate);
  if (AOptions.VideoBitRateTolerance > 0) TrySetOption("bt", AOptions.VideoBitRateTolerance);
  if (AOptions.VideoBufSize > 0) TrySetOption("bufsize", AOptions.VideoBufSize);
  Fvideo_sync_method = AOptions.VideoSyncMethod;
  if (!AOptions.VideoTag.empty()) SetExtOption("vtag", AOptions.VideoTag);
  Fvideo_language = AOptions.VideoLanguage;
}

void TFFmpeg::ApplyStreamInfo(const TStreamInfo& AInfo) {
  // A negative stamp leaves the recording time unset. Zero means now, in local time, converted
  // with the current time zone bias.
  if (AInfo.TimeStamp >= 0) {
    const double stamp = AInfo.TimeStamp == 0 ? CurrentLocalDateTime() : AInfo.TimeStamp;
    Frecording_timestamp = DateTimeToUnixSeconds(stamp, CurrentTimeZoneBias());
  }
  // Year and track each go in as their own metadata option, such as "year=1999".
  if (AInfo.Year > 0) SetExtOption("metadata", "year=" + std::to_string(AInfo.Year));
  if (AInfo.Track > 0) SetExtOption("metadata", "track=" + std::to_string(AInfo.Track));
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &AInfo.Title},     {"author", &AInfo.Author}, {"copyright", &AInfo.Copyright},
      {"comment", &AInfo.Comment}, {"album", &AInfo.Album},   {"genre", &AInfo.Genre},
  };
  // Empty texts are skipped, so they never overwrite metadata with a blank value.
  for (const auto& [key, value] : texts) {
    if (!value->empty()) SetExtOption("metadata", std::string(key) + "=" + *value);
  }
}

// The parent binds the hooks first; then both converters get the same bits per pixel.
void TFFmpeg::ApplyHooks(const TOutputOptions& AOptions) {
  FParent->BindOutputHooks(*this, AOptions);
  InputVideoHookConverter().SetBitsPixel(AOptions.VideoHookBitsPixel);
  OutputVideoHookConverter().SetBitsPixel(AOptions.VideoHookBitsPixel);
}

// Sets the first plain entry named AName and erases it, so the next new stream gets the next one.
// For example, with vcodec lines libx264 then mpeg4, the first newvideo gets libx264, the second
// mpeg4, and a third gets def_vcodec.
void TFFmpeg::TakeCodecEntry(TCodecList& ACodecs, const std::string& AName) {
  for (auto it = ACodecs.begin(); it != ACodecs.end(); ++it) {
    if (it->first != AName) continue;
    SetExtOption(AName, it->second);
    ACodecs.erase(it);
    return;
  }
  // The "def_" entry is never erased, so every stream after the plain entries run out receives it.
  if (const std::string* fallback = FindEntry(ACodecs, "def_" + AName); fallback && !fallback->empty()) {
    SetExtOption(AName, *fallback);
  }
}

// Each new-stream line sets its codec options before the line itself; every other option line is
// skipped here.
void TFFmpeg::ApplyStreamLines(const TOutputOptions& AOptions, TCodecList& ACodecs) {
  for (const auto& [rawName, value] : ParseOptionText(AOptions.ExtOptions)) {
    const std::string name = platform::LowerCase(rawName);
    if (name == "newaudio") {
      TakeCodecEntry(ACodecs, "acodec");
    } else if (name == "newvideo") {
      // A new video stream takes its codec, frame size and filters, each from its own queue.
      for (const char* kind : {"vcodec", "s", "vf"}) TakeCodecEntry(ACodecs, kind);
    } else if (name == "newsubtitle") {
      TakeCodecEntry(ACodecs, "scodec");
    } else if (name == "newdata") {
      TakeCodecEntry(ACodecs, "dcodec");
    } else {
      continue;
    }
    // The option goes under its lower-cased name.
    SetExtOption(name, value);
  }
}

}  // namespace encoder

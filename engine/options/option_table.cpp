// TCustomFFmpeg::SetExtOption: the table of option names in dispatch order,
// the handlers of simple fields and the handlers of general options.

#include "engine/options/option_table.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "engine/ffmpeg_exception.h"
#include "engine/shared_routines.h"
#include "platform/format.h"
#include "platform/str_convert.h"

namespace engine {

namespace {

// One dispatch entry: the exact option name and the handler that receives the engine, that name
// and the raw value; the names are views of string literals that live for the whole program.
struct TOptionRow {
  std::string_view Name;
  TOptionTable::THandler Handler;
};

using T = TOptionTable;
using O = TEngineOptions;

// The names compared exactly, in this order; the first match wins.
const TOptionRow kOptionRows[] = {
    {"L", T::DoNothing},
    {"h", T::DoNothing},
    {"version", T::DoNothing},
    {"formats", T::DoNothing},
    {"codecs", T::DoNothing},
    {"bsfs", T::DoNothing},
    {"protocols", T::DoNothing},
    {"filters", T::DoNothing},
    {"loglevel", T::LogLevel},
    {"f", T::NonEmptyText<&O::Flast_asked_format>},
    {"i", T::DoNothing},
    {"y", T::DoNothing},
    {"map", T::Map},
    {"map_meta_data", T::MapMetaDataDeprecated},
    {"map_metadata", T::MapMetadata},
    {"map_chapters", T::MapChapters},
    {"t", T::RecordingTime},
    {"fs", T::NumberField<int64_t, &O::Flimit_filesize>},
    {"ss", T::Duration<&O::Fstart_time>},
    {"itsoffset", T::Duration<&O::Finput_ts_offset>},
    {"itsscale", T::ItsScale},
    {"timestamp", T::Timestamp},
    {"metadata", T::Metadata},
    {"dframes", T::MaxFrames<2>},
    {"benchmark", T::DoNothing},
    {"timelimit", T::TimeLimit},
    {"dump", T::Flag<&O::Fdo_pkt_dump>},
    {"hex", T::Flag<&O::Fdo_hex_dump>},
    {"re", T::Flag<&O::Frate_emu>},
    {"loop_input", T::Flag<&O::Floop_input>},
    {"loop_output", T::NumberField<int32_t, &O::Floop_output>},
    {"v", T::NumberField<int32_t, &O::Fverbose>},
    {"target", T::Target},
    {"threads", T::Threads},
    {"vsync", T::NumberField<int32_t, &O::Fvideo_sync_method>},
    {"async", T::NumberField<int32_t, &O::Faudio_sync_method>},
    {"adrift_threshold", T::NumberField<float, &O::Faudio_drift_threshold>},
    {"copyts", T::Flag<&O::Fcopy_ts>},
    {"copytb", T::Flag<&O::Fcopy_tb>},
    {"shortest", T::Flag<&O::Fopt_shortest>},
    {"dts_delta_threshold", T::NumberField<float, &O::Fdts_delta_threshold>},
    {"programid", T::NumberField<int32_t, &O::Fopt_programid>},
    {"xerror", T::Flag<&O::Fexit_on_error>},
    {"copyinkf", T::NumberField<int32_t, &O::Fcopy_initial_nonkeyframes>},
    {"b", T::BitRate},
    {"vb", T::BitRate},
    {"vframes", T::MaxFrames<0>},
    {"r", T::FrameRate},
    {"s", T::FrameSize},
    {"aspect", T::Aspect},
    {"pix_fmt", T::PixelFormat},
    {"bits_per_raw_sample", T::NumberField<int32_t, &O::Fframe_bits_per_raw_sample>},
    {"croptop", T::RemovedCrop},
    {"cropbottom", T::RemovedCrop},
    {"cropleft", T::RemovedCrop},
    {"cropright", T::RemovedCrop},
    {"padtop", T::RemovedPad},
    {"padbottom", T::RemovedPad},
    {"padleft", T::RemovedPad},
    {"padright", T::RemovedPad},
    {"padcolor", T::RemovedPad},
    {"intra", T::Flag<&O::Fintra_only>},
    {"vn", T::Flag<&O::Fvideo_disable>},
    {"vdt", T::NumberField<int32_t, &O::Fvideo_discard>},
    {"qscale", T::QScale},
    {"rc_override", T::Text<&O::Fvideo_rc_override_string>},
    {"vcodec", T::Codec},
    {"me_threshold", T::NumberField<int32_t, &O::Fme_threshold>},
    {"sameq", T::Flag<&O::Fsame_quality>},
    {"pass", T::Pass},
    {"passlogfile", T::PassLogFile},
    {"deinterlace", T::Flag<&O::Fdo_deinterlace>},
    {"psnr", T::Flag<&O::Fdo_psnr>},
    {"vstats", T::VStats},
    {"vstats_file", T::Text<&O::Fvstats_filename>},
    {"vhook", T::VideoHook},
    {"vfilters", T::NonEmptyText<&O::Fvfilters>},
    {"vf", T::NonEmptyText<&O::Fvfilters>},
    {"autorotate", T::Flag<&O::Fautorotate>},
    {"intra_matrix", T::Matrix},
    {"inter_matrix", T::Matrix},
    {"top", T::TopFieldFirst},
    {"dc", T::NumberField<int32_t, &O::Fintra_dc_precision>},
    {"vtag", T::Tag},
    {"newvideo", T::NewStream},
    {"vlang", T::Text<&O::Fvideo_language>},
    {"qphist", T::Flag<&O::Fqp_hist>},
    {"force_fps", T::Flag<&O::Fforce_fps>},
    {"streamid", T::StreamId},
    {"force_key_frames", T::Text<&O::Fforced_key_frames>},
    {"ab", T::BitRate},
    {"aframes", T::MaxFrames<1>},
    {"aq", T::NumberField<float, &O::Faudio_qscale>},
    {"ar", T::PositiveInt<&O::Faudio_sample_rate>},
    {"ac", T::PositiveInt<&O::Faudio_channels>},
    {"an", T::Flag<&O::Faudio_disable>},
    {"acodec", T::Codec},
    {"atag", T::Tag},
    {"vol", T::NumberField<int32_t, &O::Faudio_volume>},
    {"newaudio", T::NewStream},
    {"alang", T::Text<&O::Faudio_language>},
    {"sample_fmt", T::SampleFormat},
    {"sn", T::Flag<&O::Fsubtitle_disable>},
    {"scodec", T::Codec},
    {"newsubtitle", T::NewStream},
    {"slang", T::Text<&O::Fsubtitle_language>},
    {"stag", T::Tag},
    {"vc", T::NumberField<int32_t, &O::Fvideo_channel>},
    {"tvstd", T::Text<&O::Fvideo_standard>},
    {"isync", T::Flag<&O::Finput_sync>},
    {"muxdelay", T::NumberField<float, &O::Fmux_max_delay>},
    {"muxpreload", T::NumberField<float, &O::Fmux_preload>},
    {"absf", T::BitstreamFilter},
    {"vbsf", T::BitstreamFilter},
    {"sbsf", T::BitstreamFilter},
    {"apre", T::Preset},
    {"vpre", T::Preset},
    {"spre", T::Preset},
    {"fpre", T::Preset},
    {"dcodec", T::Codec},
    {"newdata", T::NewStream},
};

// The converter is picked at compile time from the field's type: int32_t and int64_t fields use
// the integer converters, and any other type (float in the table) goes through StrToFloat and a
// cast.
template <typename Number>
Number ParseNumber(const std::string& AValue) {
  if constexpr (std::is_same_v<Number, int32_t>) {
    return platform::StrToInt(AValue);
  } else if constexpr (std::is_same_v<Number, int64_t>) {
    return platform::StrToInt64(AValue);
  } else {
    return static_cast<Number>(platform::StrToFloat(AValue));
  }
}

}  // namespace

void TCustomFFmpeg::SetExtOption(const std::string& AName, const std::string& AValue) {
  // All dispatch lives in TOptionTable::Apply; this is only the engine's entry point.
  TOptionTable::Apply(*this, AName, AValue);
}

void TOptionTable::Apply(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // A linear search over kOptionRows with whole-name, case-sensitive comparison: "ss" reaches
  // Duration<&O::Fstart_time>, while a name such as "SS" or any name not listed is handed to the
  // generic option store.
  const auto row = std::find_if(std::begin(kOptionRows), std::end(kOptionRows),
                                [&AName](const TOptionRow& r) { return r.Name == AName; });
  if (row != std::end(kOptionRows)) {
    row->Handler(AEngine, AName, AValue);
  } else {
    SetGenericOrFail(AEngine, AName, AValue);
  }
}

bool TOptionTable::SetGeneric(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // True when opt_default accepts the name and value into the engine's generic option store
  // FOptions.
  return media::opt_default(AEngine.FOptions, AName, AValue);
}

void TOptionTable::SetGenericOrFail(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // A name the generic store refuses is dropped without a word unless FHaltOnInvalidOption is set.
  if (SetGeneric(AEngine, AName, AValue) || !AEngine.FHaltOnInvalidOption) return;
  // A blank name is refused without a reason of its own; do not pass on the
  // reason of an earlier refusal.
  if (platform::Trim(AName).empty()) throw FFmpegException(platform::Format("Unrecognized option \"%s\"", AName));
  // Otherwise the error text comes from media::LastOptionError.
  throw FFmpegException(media::LastOptionError());
}

void TOptionTable::CodecChoice(TCustomFFmpeg& AEngine, const std::string& AKind, const std::string& AValue) {
  // An empty value leaves the earlier codec choice of that kind in place.
  if (AValue.empty()) return;
  struct TKind {
    std::string_view Name;
    std::string TEngineOptions::*CodecName;
    int32_t TEngineOptions::*StreamCopy;
  };
  // Each row ties an option name to its kind's codec-name field and stream-copy flag; the names
  // match the four table rows that route to Codec.
  static const TKind kKinds[] = {
      {"acodec", &O::Faudio_codec_name, &O::Faudio_stream_copy},
      {"vcodec", &O::Fvideo_codec_name, &O::Fvideo_stream_copy},
      {"scodec", &O::Fsubtitle_codec_name, &O::Fsubtitle_stream_copy},
      {"dcodec", &O::Fdata_codec_name, &O::Fdata_stream_copy},
  };
  const auto kind =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&AKind](const TKind& k) { return k.Name == AKind; });
  // A name outside the four kinds raises "Invalid parameter".
  if (kind == std::end(kKinds)) throw FFmpegException(platform::Format("Invalid parameter \"%s\"", AKind));
  TEngineOptions& options = Options(AEngine);
  (options.*(kind->CodecName)).clear();
  // "copy" leaves the codec name empty and sets the kind's stream-copy flag; any other value is
  // stored as the codec name.
  if (AValue == "copy") {
    options.*(kind->StreamCopy) = 1;
  } else {
    options.*(kind->CodecName) = AValue;
  }
}

// Simple fields.

template <bool TEngineOptions::*Field>
void TOptionTable::Flag(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // Any value other than exactly "0" sets the flag: "1", "yes", an empty value and " 0" all give
  // true.
  Options(AEngine).*Field = AValue != "0";
}

template <typename Number, Number TEngineOptions::*Field>
void TOptionTable::NumberField(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // The value is converted by ParseNumber to the field's own type and stored.
  Options(AEngine).*Field = ParseNumber<Number>(AValue);
}

template <int32_t TEngineOptions::*Field>
void TOptionTable::PositiveInt(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  const int32_t value = platform::StrToInt(AValue);
  // Zero or negative values are ignored and keep the earlier value; the table uses this for "ar"
  // and "ac".
  if (value > 0) Options(AEngine).*Field = value;
}

template <int Index>
void TOptionTable::MaxFrames(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // Index 0 takes "vframes", 1 "aframes" and 2 "dframes", per the table rows.
  Options(AEngine).Fmax_frames[Index] = platform::StrToInt(AValue);
}

template <int64_t TEngineOptions::*Field>
void TOptionTable::Duration(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // Parsed by ParseTimeOrFail with true as its third argument, as RecordingTime does and unlike
  // Timestamp; the table uses it for "ss" and "itsoffset".
  Options(AEngine).*Field = ParseTimeOrFail(AName, AValue, true);
}

template <std::string TEngineOptions::*Field>
void TOptionTable::Text(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // An empty value is stored too and clears the field, unlike NonEmptyText below, which keeps the
  // earlier text.
  Options(AEngine).*Field = AValue;
}

template <std::string TEngineOptions::*Field>
void TOptionTable::NonEmptyText(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  if (!AValue.empty()) Options(AEngine).*Field = AValue;
}

// General options.

void TOptionTable::DoNothing(TCustomFFmpeg& AEngine, const std::string& AName, const std::string&) {
  // The listed informational options only log their name; the value is ignored.
  AEngine.Log(media::llInfo, "Do nothing: option - " + AName);
}

void TOptionTable::LogLevel(TCustomFFmpeg&, const std::string&, const std::string& AValue) {
  // Forwarded to the shared logger, so the level applies beyond this engine.
  media::FFLoggerInstance().OptLogLevel(AValue);
}

void TOptionTable::TimeLimit(TCustomFFmpeg& AEngine, const std::string&, const std::string&) {
  // The value is ignored; only the warning is logged.
  AEngine.Log(media::llWarning, "Warning: -timelimit not implemented on Windows");
}

void TOptionTable::RecordingTime(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  const int64_t duration = ParseTimeOrFail(AName, AValue, true);
  // Both fields take the parsed time; OpenInputFile later raises FTotalOutputDuration to any
  // longer input duration it opens.
  AEngine.Frecording_time = duration;
  AEngine.FTotalOutputDuration = duration;
}

void TOptionTable::Timestamp(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  const int64_t date = ParseTimeOrFail(AName, AValue, false);
  // ParseTimeOrFail gives AV_TIME_BASE (microsecond) units, rounded here to whole seconds:
  // 2,500,000 gives 2.5 and llround makes it 3.
  AEngine.Frecording_timestamp = std::llround(static_cast<double>(date) / AV_TIME_BASE);
}

void TOptionTable::Target(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // The option path detects the norm and falls back to NTSC.
  const std::string value = platform::Trim(AValue);
  // The trimmed value is tested for the prefixes "pal-", "ntsc-" and "film-" in turn (rfind at
  // position 0 is a starts-with test): "pal-dvd" calls ApplyTarget("dvd", "pal", "ntsc").
  for (const std::string norm : {"pal", "ntsc", "film"}) {
    if (value.rfind(norm + "-", 0) == 0) {
      AEngine.ApplyTarget(value.substr(norm.size() + 1), norm, "ntsc");
      return;
    }
  }
  // Without a known prefix the whole value goes on with an empty norm.
  AEngine.ApplyTarget(value, "", "ntsc");
}

void TOptionTable::Threads(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // The count reaches each decoder context that SetUpInputStreams creates for inputs opened
  // afterwards.
  AEngine.Fthread_count = platform::StrToInt(AValue);
  // The warning is logged only when Fverbose is zero or more, not when it is negative.
  if (AEngine.Fverbose >= 0) {
    AEngine.Log(media::llVerbose,
                "Warning: if the ffmpeg libraries were not compiled with thread support, it would be using "
                "thread emulation.");
  }
}

void TOptionTable::Preset(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // The four preset options share this handler and are told apart only by the name passed on.
  AEngine.ApplyPreset(AName, AValue);
}

void TOptionTable::Codec(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // The option name doubles as the kind that CodecChoice looks up in its table.
  CodecChoice(AEngine, AName, AValue);
}

void TOptionTable::NewStream(TCustomFFmpeg& AEngine, const std::string& AName, const std::string&) {
  // Raises unless an output file has already been added.
  if (AEngine.Foutput_files.empty()) throw FFmpegException("At least one output file must be specified");
  // The stream goes to the most recently opened output file.
  const int fileIndex = AEngine.OutputFileCount() - 1;
  AVFormatContext* context = AEngine.Foutput_files.back().get();
  // Names other than the three checked here go to new_data_stream; in the table that is only
  // "newdata".
  if (AName == "newvideo") {
    AEngine.new_video_stream(context, fileIndex);
  } else if (AName == "newaudio") {
    AEngine.new_audio_stream(context, fileIndex);
  } else if (AName == "newsubtitle") {
    AEngine.new_subtitle_stream(context, fileIndex);
  } else {
    AEngine.new_data_stream(context, fileIndex);
  }
}

}  // namespace engine

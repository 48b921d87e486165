// opt_default: one generic option checked against the media libraries'
// option tables, set on the option holders, added to the dictionaries and
// recorded.

#include <string>

#include "media/options/ff_options.h"
#include "media/log/ff_logger.h"
#include "platform/format.h"
#include "platform/str_convert.h"

namespace media {
namespace {

// The option flag that a general codec option needs to count for each media
// type (video, audio, data, subtitle, attachment); 0 takes any option.
constexpr int kTypeOptionFlags[AVMEDIA_TYPE_NB] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                                   AV_OPT_FLAG_SUBTITLE_PARAM, 0};

// Refuses an option: the reason goes to the media library's log (with a line
// end) and becomes the process-wide last option error.
bool Refuse(const std::string& reason) {
  ff::avutil.av_log(nullptr, AV_LOG_ERROR, "%s\n", reason.c_str());
  SetLastOptionError(reason);
  return false;
}

bool ClassHasOption(const AVClass* cls, const char* name) {
  return cls && ff::avutil.av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

// Whether the private option class of some codec, output format or input
// format has an option of that name.
bool IsPrivateOption(const char* name) {
  void* it = nullptr;
  while (const AVCodec* codec = ff::avcodec.av_codec_iterate(&it)) {
    if (ClassHasOption(codec->priv_class, name)) return true;
  }
  it = nullptr;
  while (const AVOutputFormat* format = ff::avformat.av_muxer_iterate(&it)) {
    if (ClassHasOption(format->priv_class, name)) return true;
  }
  it = nullptr;
  while (const AVInputFormat* format = ff::avformat.av_demuxer_iterate(&it)) {
    if (ClassHasOption(format->priv_class, name)) return true;
  }
  return false;
}

// The outcome of setting an option on the option holders.
struct SetOutcome {
  bool found = false;  // some holder has the option
  int result = 0;      // the last setting's result (negative: the value was refused)
};

// Sets the option on `holder` when it has one of that name with all of
// `optionFlags`.
void SetOnHolder(void* holder, const char* name, int optionFlags, const std::string& value, SetOutcome& outcome) {
  if (!holder || !ff::avutil.av_opt_find(holder, name, nullptr, optionFlags, 0)) return;
  outcome.found = true;
  outcome.result = ff::avutil.av_opt_set(holder, name, value.c_str(), 0);
}

// The codec holder that an "a", "v" or "s" in front of a codec option name
// stands for; null for other letters.
AVCodecContext* PrefixHolder(TFFOptions& o, char prefix) {
  switch (prefix) {
    case 'a': return o.avcodec_opts[AVMEDIA_TYPE_AUDIO].get();
    case 'v': return o.avcodec_opts[AVMEDIA_TYPE_VIDEO].get();
    case 's': return o.avcodec_opts[AVMEDIA_TYPE_SUBTITLE].get();
    default: return nullptr;
  }
}

// Sets a general option: on the codec holder of every media type whose flag
// the option carries (as found among the video holder's options), else on
// the format holder, else on the scaler holder, else, for a name with a
// media-type prefix, the rest of the name on that type's codec holder. The
// name loses its prefix when that last attempt set a value.
SetOutcome SetGeneralOption(TFFOptions& o, std::string& name, const std::string& value) {
  SetOutcome outcome;
  AVCodecContext* video = o.avcodec_opts[AVMEDIA_TYPE_VIDEO].get();
  for (int type = 0; video && type < AVMEDIA_TYPE_NB && outcome.result >= 0; ++type) {
    if (!ff::avutil.av_opt_find(video, name.c_str(), nullptr, kTypeOptionFlags[type], 0)) continue;
    SetOnHolder(o.avcodec_opts[type].get(), name.c_str(), 0, value, outcome);
  }
  if (!outcome.found) SetOnHolder(o.avformat_opts.get(), name.c_str(), 0, value, outcome);
  if (!outcome.found) SetOnHolder(ScalerHolder(o), name.c_str(), 0, value, outcome);
  if (!outcome.found && !name.empty()) {
    const std::string rest = name.substr(1);
    SetOnHolder(PrefixHolder(o, name[0]), rest.c_str(), 0, value, outcome);
    if (outcome.found && outcome.result >= 0) name = rest;
  }
  return outcome;
}

// The media-type flag and dictionary that an "a", "v" or "s" prefix stands for.
struct PrefixTarget {
  int optionFlag = 0;
  AVDictionary** dictionary = nullptr;
};

PrefixTarget PrefixTargetOf(TFFOptions& o, char prefix) {
  switch (prefix) {
    case 'a': return {AV_OPT_FLAG_AUDIO_PARAM, &o.audio_opts};
    case 'v': return {AV_OPT_FLAG_VIDEO_PARAM, &o.video_opts};
    case 's': return {AV_OPT_FLAG_SUBTITLE_PARAM, &o.sub_opts};
    default: return {};
  }
}

// Adds name=value to a dictionary; values of flags options accumulate.
void AddToDictionary(AVDictionary** dictionary, const std::string& name, const std::string& value,
                     const AVOption* option) {
  const int flags = option->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0;
  ff::avutil.av_dict_set(dictionary, name.c_str(), value.c_str(), flags);
}

// Adds the option to the dictionaries of the kinds of context it belongs to;
// options of the scaler are set on the scaler holder instead. False (with
// the option refused) when no table knows the name or the scaler refuses it.
bool AddToDictionaries(TFFOptions& o, const std::string& name, const std::string& value) {
  const AVClass* codecClass = ff::avcodec.avcodec_get_class();
  const AVClass* formatClass = ff::avformat.avformat_get_class();
  const int searchAll = AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ;
  if (const AVOption* option = ff::avutil.av_opt_find(&codecClass, name.c_str(), nullptr, 0, searchAll)) {
    if (option->flags & AV_OPT_FLAG_VIDEO_PARAM) AddToDictionary(&o.video_opts, name, value, option);
    if (option->flags & AV_OPT_FLAG_AUDIO_PARAM) AddToDictionary(&o.audio_opts, name, value, option);
    if (option->flags & AV_OPT_FLAG_SUBTITLE_PARAM) AddToDictionary(&o.sub_opts, name, value, option);
    return true;
  }
  if (const AVOption* option = ff::avutil.av_opt_find(&formatClass, name.c_str(), nullptr, 0, searchAll)) {
    AddToDictionary(&o.format_opts, name, value, option);
    return true;
  }
  if (ScalerHolder(o) && ff::avutil.av_opt_find(o.sws_opts.get(), name.c_str(), nullptr, 0, 0)) {
    if (ff::avutil.av_opt_set(o.sws_opts.get(), name.c_str(), value.c_str(), 0) < 0) {
      return Refuse(platform::Format("Error setting option \"%s\"", name));
    }
    return true;
  }
  const PrefixTarget prefixed = name.empty() ? PrefixTarget{} : PrefixTargetOf(o, name[0]);
  if (prefixed.dictionary) {
    const std::string rest = name.substr(1);
    const AVOption* option =
        ff::avutil.av_opt_find(&codecClass, rest.c_str(), nullptr, prefixed.optionFlag, AV_OPT_SEARCH_FAKE_OBJ);
    if (option) {
      AddToDictionary(prefixed.dictionary, rest, value, option);
      return true;
    }
  }
  return Refuse(platform::Format("Unrecognized option \"%s\"", name));
}

}  // namespace

bool opt_default(TFFOptions& o, const std::string& optionName, const std::string& value) {
  if (platform::Trim(optionName).empty()) return false;
  std::string name = optionName;
  if (!IsPrivateOption(name.c_str())) {
    const SetOutcome outcome = SetGeneralOption(o, name, value);
    if (outcome.found && outcome.result < 0) {
      return Refuse(platform::Format("Invalid value \"%s\" for option \"%s\"", value, name));
    }
    if (!outcome.found) return Refuse(platform::Format("Unrecognized option \"%s\"", name));
  }
  if (!AddToDictionaries(o, name, value)) return false;

  o.opt_names.push_back(name);
  o.opt_values.push_back(value);
  o.opt_name_count = static_cast<int>(o.opt_names.size());

  const AVCodecContext* video = o.avcodec_opts[AVMEDIA_TYPE_VIDEO].get();
  if ((video && video->debug) || (o.avformat_opts && o.avformat_opts->debug)) {
    FFLoggerInstance().SetLogLevel(llDebug);
  }
  return true;
}

}  // namespace media

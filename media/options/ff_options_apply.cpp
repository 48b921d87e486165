// set_context_opts: the recorded generic options applied to a codec or
// format context.

#include <cstring>
#include <string>

#include "media/options/ff_options.h"
#include "platform/format.h"

namespace media {
namespace {

bool IsObjectOfClass(void* object, const char* className) {
  const AVClass* cls = *static_cast<const AVClass**>(object);
  return cls && cls->class_name && std::strcmp(cls->class_name, className) == 0;
}

// Where the private options of a target go: the private data of the target
// itself, or, for a codec context that has none yet, a dictionary for
// avcodec_open2 checked against the codec's private class.
class PrivateTarget {
 public:
  PrivateTarget() = default;
  static PrivateTarget Object(void* privateData) {
    PrivateTarget target;
    target.object_ = privateData;
    return target;
  }
  static PrivateTarget Dictionary(const AVClass* cls, AVDictionary** dictionary) {
    PrivateTarget target;
    target.class_ = cls;
    target.dictionary_ = dictionary;
    return target;
  }

  explicit operator bool() const { return object_ || dictionary_; }

  // The private option of that name with all of optionFlags, null when none.
  const AVOption* Find(const char* name, int optionFlags) const {
    if (object_) return ff::avutil.av_opt_find(object_, name, nullptr, optionFlags, 0);
    const AVClass* cls = class_;
    return ff::avutil.av_opt_find(&cls, name, nullptr, optionFlags, AV_OPT_SEARCH_FAKE_OBJ);
  }

  // Negative when the value is refused.
  int Set(const char* name, const char* value) const {
    if (object_) return ff::avutil.av_opt_set(object_, name, value, 0);
    const AVOption* option = Find(name, 0);
    const int flags = option && option->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0;
    return ff::avutil.av_dict_set(dictionary_, name, value, flags);
  }

 private:
  void* object_ = nullptr;
  const AVClass* class_ = nullptr;
  AVDictionary** dictionary_ = nullptr;
};

PrivateTarget PrivateTargetOf(void* target, const AVCodec* codec, AVDictionary** codecOpenOptions) {
  if (IsObjectOfClass(target, "AVCodecContext")) {
    auto* context = static_cast<AVCodecContext*>(target);
    if (!codec || !codec->priv_class) return {};
    if (context->priv_data) return PrivateTarget::Object(context->priv_data);
    if (codecOpenOptions) return PrivateTarget::Dictionary(codec->priv_class, codecOpenOptions);
    return {};
  }
  if (IsObjectOfClass(target, "AVFormatContext")) {
    auto* context = static_cast<AVFormatContext*>(target);
    const bool hasPrivateClass = (context->oformat && context->oformat->priv_class) ||
                                 (context->iformat && context->iformat->priv_class);
    if (hasPrivateClass && context->priv_data) return PrivateTarget::Object(context->priv_data);
  }
  return {};
}

// Sets the options context's current value of a general option on the
// target; true when the options context has an option of that name.
bool ApplyGeneralOption(void* target, void* optionsContext, int flags, const char* name) {
  const AVOption* option = optionsContext ? ff::avutil.av_opt_find(optionsContext, name, nullptr, 0, 0) : nullptr;
  if (!option) return false;
  uint8_t* text = nullptr;
  if ((option->flags & flags) == flags && ff::avutil.av_opt_get(optionsContext, name, 0, &text) >= 0 && text) {
    const AvMemPtr<uint8_t> current(text);
    ff::avutil.av_opt_set(target, name, reinterpret_cast<const char*>(current.get()), 0);
  }
  return true;
}

// Gives a private option its recorded value: when the options context lacks
// the option, or when the private option has all of `flags`. Only the
// refusal of an option with all of `flags` is logged.
void ApplyPrivateOption(const PrivateTarget& priv, bool generalFound, int flags, const std::string& name,
                        const std::string& value) {
  const bool matchesFlags = priv.Find(name.c_str(), flags) != nullptr;
  const bool wanted = matchesFlags || (!generalFound && priv.Find(name.c_str(), 0));
  if (!wanted) return;
  if (priv.Set(name.c_str(), value.c_str()) < 0 && matchesFlags) {
    ff::avutil.av_log(nullptr, AV_LOG_ERROR, "%s\n",
                      platform::Format("Invalid value \"%s\" for option \"%s\"", value, name).c_str());
  }
}

}  // namespace

void set_context_opts(TFFOptions& o, void* target, void* optionsContext, int flags, const AVCodec* codec) {
  set_context_opts(o, target, optionsContext, flags, codec, nullptr);
}

void set_context_opts(TFFOptions& o, void* target, void* optionsContext, int flags, const AVCodec* codec,
                      AVDictionary** codecOpenOptions) {
  if (!target) return;
  const PrivateTarget priv = PrivateTargetOf(target, codec, codecOpenOptions);
  for (int i = 0; i < o.opt_name_count; ++i) {
    const std::string& name = o.opt_names[i];
    const bool generalFound = ApplyGeneralOption(target, optionsContext, flags, name.c_str());
    if (priv) ApplyPrivateOption(priv, generalFound, flags, name, o.opt_values[i]);
  }
}

}  // namespace media

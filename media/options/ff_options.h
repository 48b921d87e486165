#pragma once

#include <string>
#include <vector>

#include "media/ffmpeg/ffmpeg_ptr.h"

namespace media {

// The store of an engine's generic options: every option name that the
// engine's own table does not know is checked against the media libraries'
// option tables (opt_default), recorded, and later applied to the codec and
// format contexts that the engine creates (set_context_opts).
//
// One store per engine instance, touched only by the thread that configures
// and runs that engine; it is neither copied nor moved. The contexts are made
// by init_opts while the libraries are loaded; everything is released by
// uninit_opts or the destructor, which must run while the libraries that made
// the objects are still loaded.
struct TFFOptions {
  TFFOptions() = default;
  ~TFFOptions();
  TFFOptions(const TFFOptions&) = delete;
  TFFOptions& operator=(const TFFOptions&) = delete;

  // The accepted names (after the prefix resolution of opt_default) and their
  // values, in the order accepted.
  std::vector<std::string> opt_names;
  std::vector<std::string> opt_values;
  int opt_name_count = 0;

  // Option holders by media type (video, audio, data, subtitle, attachment):
  // codec contexts without a codec, each with its codec_type set.
  CodecContextPtr avcodec_opts[AVMEDIA_TYPE_NB];
  // Option holder of the format options (never opened).
  OutputFormatContextPtr avformat_opts;
  // Option holder of the scaler options: a 16x16 scaler with the caller's
  // flags, made on first use (ScalerHolder): a scaler costs tens of
  // kilobytes, and a run of thousands of tasks makes every task's engine
  // before the first starts.
  SwsContextPtr sws_opts;
  int sws_flags = 0;  // the holder's flags, and the scaler flags while there is none

  // Options by destination, as name=value dictionaries: format, video codec,
  // audio codec and subtitle codec. Owned by the store (av_dict_free in
  // uninit_opts); callers may hand their address to the media libraries.
  AVDictionary* format_opts = nullptr;
  AVDictionary* video_opts = nullptr;
  AVDictionary* audio_opts = nullptr;
  AVDictionary* sub_opts = nullptr;
};

// Releases whatever the store holds, then makes fresh option holders; the
// scaler holder gets swsFlags. The libraries must be loaded.
void init_opts(TFFOptions& o, int swsFlags);

// Frees the option holders, the dictionaries and the recorded pairs.
void uninit_opts(TFFOptions& o);

// The scaler holder of the store, made now if it has none yet; null when the
// scaler library cannot make one.
SwsContext* ScalerHolder(TFFOptions& o);

// Checks one option against the media libraries' tables, sets it on the
// option holders, adds it to the dictionaries and records it. Returns false
// when it is refused; then LastOptionError() holds the reason (for an empty
// name it is left unchanged) and the recorded pairs are unchanged.
bool opt_default(TFFOptions& o, const std::string& name, const std::string& value);

// Applies the recorded options to `target`, a codec context or a format
// context. General options are taken from `optionsContext` (the option holder
// of the same kind, e.g. o.avcodec_opts[AVMEDIA_TYPE_VIDEO].get()) with their
// current value when their flags contain all of `flags`; private options get
// the recorded value.
//
// The private options of a codec context go to its private data, which exists
// when the context was made for `codec` (avcodec_alloc_context3(codec)). For
// a context made without a codec, the library keeps the private data layout
// to itself: the private options then go into *codecOpenOptions, the
// dictionary to hand to avcodec_open2 (and are left out when it is null).
// The private options of a format context go to the private data of its
// output or input format.
void set_context_opts(TFFOptions& o, void* target, void* optionsContext, int flags, const AVCodec* codec);
void set_context_opts(TFFOptions& o, void* target, void* optionsContext, int flags, const AVCodec* codec,
                      AVDictionary** codecOpenOptions);

// The reason of the last refusal of opt_default in the process (a copy; any
// thread may call it).
std::string LastOptionError();

// Overwrites the process-wide reason of the last refusal.
void SetLastOptionError(const std::string& text);

}  // namespace media

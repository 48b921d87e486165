/*
 * Tests the option store TFFOptions through its free functions. init_opts builds one codec-context
 * holder per media type and a format holder, and leaves the scaler holder for ScalerHolder to make
 * on first use. opt_default parses a name and value, sets them on the holders of the matching
 * kind, and records them in opt_names, opt_values and the per-kind dictionaries. set_context_opts
 * later copies the matching options onto real codec or format contexts. A refusal sets one
 * process-wide last-error text and is logged, and RecordingLogger captures that log for the
 * checks.
 */
#include "media/options/ff_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "media/log/ff_logger.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

using testing::MediaLibrariesTest;
using testing::RecordingLogger;

// The value of a key in a dictionary, "<none>" when it is missing.
std::string ValueOf(const AVDictionary* dictionary, const char* key) {
  // A null previous entry returns the first match, and AV_DICT_MATCH_CASE makes the lookup
  // case-sensitive, so "G" would not find "g".
  const AVDictionaryEntry* entry = ff::avutil.av_dict_get(dictionary, key, nullptr, AV_DICT_MATCH_CASE);
  return entry ? entry->value : "<none>";
}

// A private option's current value as text.
std::string PrivateValue(void* privateData, const char* name) {
  uint8_t* text = nullptr;
  // av_opt_get allocates the text; a negative result becomes "<error>" so that a failure still
  // compares as a plain string.
  if (ff::avutil.av_opt_get(privateData, name, 0, &text) < 0) return "<error>";
  // The returned std::string is built before owned is destroyed, so the buffer is freed only after
  // its text has been copied.
  const AvMemPtr<uint8_t> owned(text);
  return reinterpret_cast<const char*>(owned.get());
}

// A null name gives a context with no codec, which holds only the general defaults and no private
// data; fresh_ and the bare contexts come from here.
CodecContextPtr CodecContextFor(const char* encoderName) {
  const AVCodec* codec = encoderName ? ff::avcodec.avcodec_find_encoder_by_name(encoderName) : nullptr;
  return CodecContextPtr(ff::avcodec.avcodec_alloc_context3(codec));
}

// If no format matches, avformat_alloc_output_context2 leaves context null, so callers must check
// the result.
OutputFormatContextPtr OutputContextFor(const char* formatName) {
  AVFormatContext* context = nullptr;
  ff::avformat.avformat_alloc_output_context2(&context, nullptr, formatName, nullptr);
  return OutputFormatContextPtr(context);
}

class FFOptionsTest : public MediaLibrariesTest {
 public:  // the case tables' checks reach the holders too
  // The logger starts at info on every test, which gives the debug test its known baseline; each
  // test then starts from a fresh init_opts with bicubic scaling.
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    ClearLibraryLogState();
    log_.Logger().SetLogLevel(llInfo);
    init_opts(options_, SWS_BICUBIC);
    fresh_ = CodecContextFor(nullptr);
  }

  // Indexes avcodec_opts by media type and returns a raw pointer, so options_ keeps ownership.
  AVCodecContext* Holder(AVMediaType type) { return options_.avcodec_opts[type].get(); }

  // Take drains the recorder, so a later call sees only lines logged since this one; the refusal
  // loop relies on this to check each case on its own.
  std::vector<std::string> LoggedTexts() {
    std::vector<std::string> texts;
    for (const auto& line : log_.Take()) texts.push_back(line.text);
    return texts;
  }

  RecordingLogger log_;
  TFFOptions options_;
  CodecContextPtr fresh_;  // a codec context with every default, for comparisons
};

TEST_F(FFOptionsTest, InitMakesTheOptionHoldersAndUninitReleasesEverything) {
  for (int type = 0; type < AVMEDIA_TYPE_NB; ++type) {
    ASSERT_NE(Holder(static_cast<AVMediaType>(type)), nullptr) << type;
    EXPECT_EQ(Holder(static_cast<AVMediaType>(type))->codec_type, type);
  }
  ASSERT_NE(options_.avformat_opts, nullptr);
  EXPECT_EQ(options_.sws_opts, nullptr) << "the scaler holder is made on first use";
  ASSERT_NE(ScalerHolder(options_), nullptr);
  EXPECT_EQ(ScalerHolder(options_), options_.sws_opts.get()) << "and only once";
  int64_t swsFlags = 0;
  ASSERT_GE(ff::avutil.av_opt_get_int(options_.sws_opts.get(), "sws_flags", 0, &swsFlags), 0);
  EXPECT_EQ(swsFlags, SWS_BICUBIC);

  // These two options fill video_opts, format_opts and the records, so the checks below show that
  // uninit_opts releases filled state too.
  ASSERT_TRUE(opt_default(options_, "g", "25"));
  ASSERT_TRUE(opt_default(options_, "probesize", "1234567"));
  uninit_opts(options_);
  for (const CodecContextPtr& holder : options_.avcodec_opts) EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(options_.avformat_opts, nullptr);
  EXPECT_EQ(options_.sws_opts, nullptr);
  EXPECT_TRUE(options_.opt_names.empty());
  EXPECT_TRUE(options_.opt_values.empty());
  EXPECT_EQ(options_.opt_name_count, 0);
  EXPECT_EQ(options_.video_opts, nullptr);
  EXPECT_EQ(options_.format_opts, nullptr);

  // A second initialisation starts from nothing again.
  init_opts(options_, SWS_FAST_BILINEAR);
  ASSERT_GE(ff::avutil.av_opt_get_int(ScalerHolder(options_), "sws_flags", 0, &swsFlags), 0);
  EXPECT_EQ(swsFlags, SWS_FAST_BILINEAR);
  // g=25 was set before uninit_opts, so the default gop_size here shows the new holders start
  // fresh.
  EXPECT_EQ(Holder(AVMEDIA_TYPE_VIDEO)->gop_size, fresh_->gop_size);
}

// Each accepted option lands on the holders of its kind, in the dictionary of
// its kind, and is recorded under the name that the libraries know.
TEST_F(FFOptionsTest, AcceptedOptionsReachTheirHoldersDictionariesAndRecord) {
  using Check = std::function<void(FFOptionsTest&)>;
  const struct {
    const char* name;
    const char* value;
    const char* recorded;
    // A pointer to member that picks which TFFOptions dictionary must hold the value under its
    // recorded name.
    AVDictionary* TFFOptions::*dictionary;  // null: in no dictionary
    Check check;
  } kCases[] = {
      {"g", "25", "g", &TFFOptions::video_opts,
       [](FFOptionsTest& t) {
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_VIDEO)->gop_size, 25);
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_AUDIO)->gop_size, t.fresh_->gop_size);  // a video-only option
       }},
      {"ar", "22050", "ar", &TFFOptions::audio_opts,
       [](FFOptionsTest& t) {
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_AUDIO)->sample_rate, 22050);
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_VIDEO)->sample_rate, 0);
       }},
      // "vb" is no option: "v" selects the video holder and "b" is recorded.
      {"vb", "1000000", "b", &TFFOptions::video_opts,
       [](FFOptionsTest& t) {
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_VIDEO)->bit_rate, 1000000);
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_AUDIO)->bit_rate, t.fresh_->bit_rate);
       }},
      // "ab" is an (audio) option itself and keeps its name.
      {"ab", "64000", "ab", &TFFOptions::audio_opts,
       [](FFOptionsTest& t) {
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_AUDIO)->bit_rate, 64000);
         EXPECT_EQ(t.Holder(AVMEDIA_TYPE_VIDEO)->bit_rate, t.fresh_->bit_rate);
         EXPECT_EQ(ValueOf(t.options_.video_opts, "ab"), "<none>");
       }},
      {"probesize", "1234567", "probesize", &TFFOptions::format_opts,
       [](FFOptionsTest& t) { EXPECT_EQ(t.options_.avformat_opts->probesize, 1234567); }},
      {"sws_flags", "bilinear", "sws_flags", nullptr,
       [](FFOptionsTest& t) {
         int64_t flags = 0;
         ASSERT_GE(ff::avutil.av_opt_get_int(t.options_.sws_opts.get(), "sws_flags", 0, &flags), 0);
         EXPECT_EQ(flags, SWS_BILINEAR);
       }},
      // Private options of a codec and of a muxer: only recorded and collected.
      {"preset", "veryfast", "preset", &TFFOptions::video_opts,
       [](FFOptionsTest& t) { EXPECT_EQ(t.Holder(AVMEDIA_TYPE_VIDEO)->gop_size, t.fresh_->gop_size); }},
      {"movflags", "+faststart", "movflags", &TFFOptions::format_opts, [](FFOptionsTest&) {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case expects exactly one recorded entry, so the store is rebuilt before every case.
    init_opts(options_, SWS_BICUBIC);
    ASSERT_TRUE(opt_default(options_, c.name, c.value)) << LastOptionError();
    EXPECT_EQ(options_.opt_names, std::vector<std::string>{c.recorded});
    EXPECT_EQ(options_.opt_values, std::vector<std::string>{c.value});
    EXPECT_EQ(options_.opt_name_count, 1);
    for (AVDictionary* TFFOptions::*dictionary :
         {&TFFOptions::format_opts, &TFFOptions::video_opts, &TFFOptions::audio_opts, &TFFOptions::sub_opts}) {
      // The target dictionary holds the value. format_opts must lack every codec option, and codec
      // dictionaries must lack format options and options with no dictionary. Other codec
      // dictionaries are not checked, because a general option such as flags lands in all three.
      if (dictionary == c.dictionary) {
        EXPECT_EQ(ValueOf(options_.*dictionary, c.recorded), c.value);
      } else if (dictionary == &TFFOptions::format_opts || !c.dictionary ||
                 c.dictionary == &TFFOptions::format_opts) {
        EXPECT_EQ(ValueOf(options_.*dictionary, c.recorded), "<none>");
      }
    }
    c.check(*this);
  }
  // No case logged anything, so none of these options was refused or warned about.
  EXPECT_TRUE(LoggedTexts().empty());
}

TEST_F(FFOptionsTest, FlagOptionsAccumulateInTheDictionariesAndOnTheHolders) {
  ASSERT_TRUE(opt_default(options_, "flags", "+global_header"));
  ASSERT_TRUE(opt_default(options_, "flags", "+bitexact"));
  ASSERT_TRUE(opt_default(options_, "g", "10"));
  ASSERT_TRUE(opt_default(options_, "g", "20"));  // other values replace

  for (AVDictionary* dictionary : {options_.video_opts, options_.audio_opts, options_.sub_opts}) {
    // Flag values are appended: the two calls give "+global_header" followed by "+bitexact", in
    // every codec dictionary.
    EXPECT_EQ(ValueOf(dictionary, "flags"), "+global_header+bitexact");
  }
  EXPECT_EQ(ValueOf(options_.video_opts, "g"), "20");
  const int both = AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
  EXPECT_EQ(Holder(AVMEDIA_TYPE_VIDEO)->flags & both, both);
  EXPECT_EQ(Holder(AVMEDIA_TYPE_AUDIO)->flags & both, both);
  // The records keep every call in order, duplicates included, while the dictionary kept only the
  // last g.
  EXPECT_EQ(options_.opt_names, (std::vector<std::string>{"flags", "flags", "g", "g"}));
  EXPECT_EQ(options_.opt_values, (std::vector<std::string>{"+global_header", "+bitexact", "10", "20"}));
  EXPECT_EQ(options_.opt_name_count, 4);
}

TEST_F(FFOptionsTest, RefusalsSetTheLastErrorLogItAndRecordNothing) {
  const struct {
    const char* name;
    const char* value;
    const char* reason;
  } kCases[] = {
      {"g", "abc", "Invalid value \"abc\" for option \"g\""},
      {"vb", "fast", "Invalid value \"fast\" for option \"vb\""},
      {"probesize", "-", "Invalid value \"-\" for option \"probesize\""},
      {"nosuchoption", "1", "Unrecognized option \"nosuchoption\""},
      {"vnosuchoption", "1", "Unrecognized option \"vnosuchoption\""},
  };
  // options_ is not rebuilt between cases, so each check also shows that no earlier refusal left
  // anything behind.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(opt_default(options_, c.name, c.value));
    EXPECT_EQ(LastOptionError(), c.reason);
    EXPECT_THAT(LoggedTexts(), ::testing::Contains(c.reason));
    EXPECT_EQ(options_.opt_name_count, 0);
    EXPECT_TRUE(options_.opt_names.empty());
    // Nothing was stored, so the dictionaries were never even allocated.
    EXPECT_EQ(options_.video_opts, nullptr);
    EXPECT_EQ(options_.format_opts, nullptr);
  }
}

TEST_F(FFOptionsTest, BlankNamesAreRefusedWithoutAMessage) {
  for (const char* name : {"", "   ", "\t"}) {
    // Sets an earlier text so the check below can show that a blank name leaves the last error
    // untouched.
    SetLastOptionError("earlier refusal");
    EXPECT_FALSE(opt_default(options_, name, "1"));
    EXPECT_EQ(LastOptionError(), "earlier refusal");
    EXPECT_EQ(options_.opt_name_count, 0);
  }
  EXPECT_TRUE(LoggedTexts().empty());
}

TEST_F(FFOptionsTest, DebugOnTheVideoOrFormatHolderRaisesTheLoggerToDebug) {
  const struct {
    const char* name;
    const char* value;
    TLogLevel level;
  } kCases[] = {{"debug", "1", llDebug}, {"fdebug", "ts", llDebug}, {"g", "25", llInfo}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    init_opts(options_, SWS_BICUBIC);
    // Resets the level before each case, because an earlier case may have raised it to debug.
    log_.Logger().SetLogLevel(llInfo);
    ASSERT_TRUE(opt_default(options_, c.name, c.value));
    EXPECT_EQ(FFLoggerInstance().LogLevel(), c.level);
  }
  log_.Logger().SetLogLevel(llInfo);
}

TEST_F(FFOptionsTest, LastOptionErrorIsOneTextForTheProcess) {
  ASSERT_FALSE(opt_default(options_, "nosuch1", "1"));
  // A second, separate store whose refusal overwrites the error left by options_.
  TFFOptions other;
  init_opts(other, SWS_BICUBIC);
  ASSERT_FALSE(opt_default(other, "g", "no number"));
  EXPECT_EQ(LastOptionError(), "Invalid value \"no number\" for option \"g\"");
}

// Codec contexts receive the general options whose flags match, with the
// holder's current value, and the private options of their codec.
TEST_F(FFOptionsTest, ApplyGivesCodecContextsTheirGeneralAndPrivateOptions) {
  ASSERT_TRUE(opt_default(options_, "g", "25"));
  ASSERT_TRUE(opt_default(options_, "ar", "22050"));
  ASSERT_TRUE(opt_default(options_, "flags", "+global_header"));
  ASSERT_TRUE(opt_default(options_, "preset", "veryfast"));
  // set_context_opts reads the holder, not the recorded text, so 30 wins over the 25 given above.
  Holder(AVMEDIA_TYPE_VIDEO)->gop_size = 30;  // the holder's value counts, not the recorded text

  const AVCodec* x264 = ff::avcodec.avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  CodecContextPtr video(ff::avcodec.avcodec_alloc_context3(x264));
  // The flags pick which general options are copied: video plus encoding excludes ar, so
  // sample_rate stays 0. preset reaches priv_data because this context was allocated for x264.
  set_context_opts(options_, video.get(), Holder(AVMEDIA_TYPE_VIDEO),
                   AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, x264);
  EXPECT_EQ(video->gop_size, 30);
  EXPECT_EQ(video->sample_rate, 0);
  EXPECT_TRUE(video->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
  EXPECT_EQ(PrivateValue(video->priv_data, "preset"), "veryfast");

  const AVCodec* aac = ff::avcodec.avcodec_find_encoder_by_name("aac");
  ASSERT_NE(aac, nullptr);
  CodecContextPtr audio(ff::avcodec.avcodec_alloc_context3(aac));
  // A second untouched aac context supplies the codec's own default gop_size, since a codec may
  // set defaults that differ from a bare context's.
  const CodecContextPtr freshAudio(ff::avcodec.avcodec_alloc_context3(aac));
  set_context_opts(options_, audio.get(), Holder(AVMEDIA_TYPE_AUDIO),
                   AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, aac);
  EXPECT_EQ(audio->sample_rate, 22050);
  EXPECT_EQ(audio->gop_size, freshAudio->gop_size);  // a video option
  EXPECT_TRUE(audio->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
  EXPECT_TRUE(LoggedTexts().empty());
}

// A context made without its codec has no private data yet: its private
// options go into the dictionary for avcodec_open2, which applies them.
TEST_F(FFOptionsTest, ApplyCollectsPrivateOptionsForOpeningWhenTheContextHasNoPrivateData) {
  ASSERT_TRUE(opt_default(options_, "g", "25"));
  ASSERT_TRUE(opt_default(options_, "mpeg_quant", "1"));  // private to mpeg4
  const AVCodec* mpeg4 = ff::avcodec.avcodec_find_encoder_by_name("mpeg4");
  ASSERT_NE(mpeg4, nullptr);
  const int flags = AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM;

  CodecContextPtr bare = CodecContextFor(nullptr);
  // Without a dictionary argument, the private option has nowhere to go, but the general g still
  // reaches the context.
  set_context_opts(options_, bare.get(), Holder(AVMEDIA_TYPE_VIDEO), flags, mpeg4);
  EXPECT_EQ(bare->gop_size, 25);
  EXPECT_EQ(bare->priv_data, nullptr);  // nothing to put them in, and no dictionary given

  CodecContextPtr context = CodecContextFor(nullptr);
  AVDictionary* openOptions = nullptr;
  // With a dictionary, private options are collected into it, while general options such as g are
  // set on the context directly.
  set_context_opts(options_, context.get(), Holder(AVMEDIA_TYPE_VIDEO), flags, mpeg4, &openOptions);
  const DictionaryPtr owned(openOptions);
  EXPECT_EQ(ValueOf(openOptions, "mpeg_quant"), "1");
  EXPECT_EQ(ValueOf(openOptions, "g"), "<none>");
  EXPECT_EQ(context->gop_size, 25);

  // These are the parameters the mpeg4 encoder needs before avcodec_open2 will open it.
  context->width = 64;
  context->height = 48;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = AVRational{1, 25};
  AVDictionary* remaining = nullptr;
  // avcodec_open2 replaces its dictionary with the entries it did not use, so it gets a copy and
  // openOptions stays unchanged for the checks above.
  ff::avutil.av_dict_copy(&remaining, openOptions, 0);
  ASSERT_EQ(ff::avcodec.avcodec_open2(context.get(), mpeg4, &remaining), 0)
      << ::testing::PrintToString(LoggedTexts());
  EXPECT_EQ(remaining, nullptr);  // every entry was taken
  EXPECT_EQ(PrivateValue(context->priv_data, "mpeg_quant"), "1");
}

TEST_F(FFOptionsTest, ApplyLogsAPrivateValueThatTheCodecRefuses) {
  // opt_default accepts this, because a private value is only checked when it is applied to a
  // codec that has the option.
  ASSERT_TRUE(opt_default(options_, "crf", "abc"));  // private: checked only when applied
  const AVCodec* x264 = ff::avcodec.avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  CodecContextPtr video(ff::avcodec.avcodec_alloc_context3(x264));
  set_context_opts(options_, video.get(), Holder(AVMEDIA_TYPE_VIDEO),
                   AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, x264);
  EXPECT_THAT(LoggedTexts(), ::testing::Contains("Invalid value \"abc\" for option \"crf\""));
}

TEST_F(FFOptionsTest, ApplyGivesFormatContextsTheOptionsOfTheirDirectionAndTheirFormat) {
  ASSERT_TRUE(opt_default(options_, "probesize", "1234567"));  // an input option
  ASSERT_TRUE(opt_default(options_, "movflags", "+faststart"));  // a private mp4 muxer option
  // One format holder serves both directions; the flags argument decides which options a context
  // receives.
  void* holder = options_.avformat_opts.get();

  OutputFormatContextPtr input(ff::avformat.avformat_alloc_context());
  // The decoding flag lets the input option probesize through; a plain context, with no private
  // data, receives no movflags.
  set_context_opts(options_, input.get(), holder, AV_OPT_FLAG_DECODING_PARAM, nullptr);
  EXPECT_EQ(input->probesize, 1234567);

  OutputFormatContextPtr output = OutputContextFor("mp4");
  // A reference mp4 context with movflags set by hand lets the test compare texts without knowing
  // how the muxer formats the value.
  OutputFormatContextPtr expected = OutputContextFor("mp4");
  ASSERT_NE(output, nullptr);
  ASSERT_NE(expected, nullptr);
  const int64_t defaultProbesize = expected->probesize;
  const std::string defaultFlags = PrivateValue(expected->priv_data, "movflags");
  ASSERT_GE(ff::avutil.av_opt_set(expected->priv_data, "movflags", "+faststart", 0), 0);
  // Guards the comparison below: if +faststart left movflags unchanged, matching texts would prove
  // nothing.
  ASSERT_NE(PrivateValue(expected->priv_data, "movflags"), defaultFlags);

  set_context_opts(options_, output.get(), holder, AV_OPT_FLAG_ENCODING_PARAM, nullptr);
  // Under the encoding flag, the input option probesize is not applied, so the output keeps its
  // default.
  EXPECT_EQ(output->probesize, defaultProbesize);
  EXPECT_EQ(PrivateValue(output->priv_data, "movflags"), PrivateValue(expected->priv_data, "movflags"));
  EXPECT_TRUE(LoggedTexts().empty());
}

}  // namespace
}  // namespace media

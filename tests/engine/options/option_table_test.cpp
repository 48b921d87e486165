// SetExtOption: every kind of value of the option table, its checks and
// messages, and the names that fall through to the generic option setter.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ffmpeg_exception.h"
#include "platform/format.h"
#include "platform/special_folders.h"
#include "platform/str_convert.h"
#include "tests/engine/engine_test_support.h"

namespace engine {
namespace {

using testing::EngineTest;
using O = TEngineOptions;

using OptionTableTest = EngineTest;

// Sets options of many kinds: integers, decimals, durations, pixel and sample formats, maps, codec
// names, a dictionary, a matrix, a filter chain, per-file scales, a generic codec option and a
// flag. It then checks that ResetOptions brings back each default. A default changed in the
// options type has to be changed in these expectations too.
TEST_F(OptionTableTest, ResetOptionsBringsBackEveryDefault) {
  // The 63 commas make 64 empty items, the count a matrix needs, so an intra matrix is set that
  // the reset has to clear again.
  const std::vector<std::pair<std::string, std::string>> kChanges = {{"v", "3"},
                                                                     {"threads", "4"},
                                                                     {"t", "5"},
                                                                     {"aq", "3"},
                                                                     {"muxpreload", "1"},
                                                                     {"muxdelay", "2"},
                                                                     {"vsync", "1"},
                                                                     {"dc", "10"},
                                                                     {"vol", "512"},
                                                                     {"dts_delta_threshold", "1"},
                                                                     {"adrift_threshold", "1"},
                                                                     {"top", "0"},
                                                                     {"loop_output", "2"},
                                                                     {"pix_fmt", "rgb24"},
                                                                     {"sample_fmt", "s16"},
                                                                     {"map_metadata", "0,s0:0"},
                                                                     {"map", "0.0"},
                                                                     {"vcodec", "mpeg4"},
                                                                     {"acodec", "copy"},
                                                                     {"metadata", "a=b"},
                                                                     {"intra_matrix", std::string(63, ',')},
                                                                     {"vbsf", "null"},
                                                                     {"itsscale", "0:2"},
                                                                     {"g", "5"},
                                                                     {"vframes", "9"},
                                                                     {"r", "25"},
                                                                     {"s", "cif"},
                                                                     {"streamid", "0:3"},
                                                                     {"an", ""},
                                                                     {"f", "mp4"}};
  // The values go in directly, not through Refusal, so an option that refused its value would
  // raise here and end the test before the reset.
  for (const auto& [name, value] : kChanges) engine_->SetExtOption(name, value);
  // The reset also rebuilds the generic option store: the recorded names are emptied and "g" = 5
  // no longer shows in the video codec context.
  engine_->ResetOptions();

  EXPECT_EQ(Opts().Fverbose, 1);
  EXPECT_EQ(Opts().Fthread_count, 1);
  EXPECT_EQ(Opts().Frecording_time, INT64_MAX);
  // "t" sets this total as well as the recording time (see the duration test), so the reset has to
  // bring both back.
  EXPECT_EQ(Opts().FTotalOutputDuration, -1);
  EXPECT_FLOAT_EQ(Opts().Faudio_qscale, -99999.0f);
  EXPECT_FLOAT_EQ(Opts().Fmux_preload, 0.5f);
  EXPECT_FLOAT_EQ(Opts().Fmux_max_delay, 0.7f);
  EXPECT_EQ(Opts().Fvideo_sync_method, -1);
  EXPECT_EQ(Opts().Fintra_dc_precision, 8);
  EXPECT_EQ(Opts().Faudio_volume, 256);
  EXPECT_FLOAT_EQ(Opts().Fdts_delta_threshold, 10.0f);
  EXPECT_FLOAT_EQ(Opts().Faudio_drift_threshold, 0.1f);
  EXPECT_EQ(Opts().Ftop_field_first, -1);
  EXPECT_EQ(Opts().Floop_output, -1);
  // The "list" value aside, a pixel or sample format named by option stays set until a reset; the
  // default means none was asked for.
  EXPECT_EQ(Opts().Fframe_pix_fmt, AV_PIX_FMT_NONE);
  EXPECT_EQ(Opts().Faudio_sample_fmt, AV_SAMPLE_FMT_NONE);
  EXPECT_EQ(Opts().Fmetadata_streams_autocopy, 1);
  EXPECT_EQ(Opts().Fmetadata_global_autocopy, 1);
  EXPECT_TRUE(Opts().Fstream_maps.empty());
  EXPECT_TRUE(Opts().Fmeta_data_maps.empty());
  EXPECT_TRUE(Opts().Fstreamid_map.empty());
  EXPECT_EQ(Opts().Fvideo_codec_name, "");
  EXPECT_EQ(Opts().Faudio_stream_copy, 0);
  EXPECT_EQ(Opts().Fmetadata, nullptr);
  EXPECT_EQ(Opts().Fintra_matrix, nullptr);
  EXPECT_TRUE(Opts().Fvideo_bitstream_filters.empty());
  // With no input open, "itsscale" wrote to the scale list of file 0, which the reset empties
  // again.
  EXPECT_TRUE(engine_->Finput_files_ts_scale[0].empty());
  // "vframes" writes slot 0 of the frame limits; the default is the largest 32-bit int, meaning no
  // limit.
  EXPECT_EQ(Opts().Fmax_frames[0], 2147483647);
  // A zero denominator is the default frame rate, meaning no rate was asked for.
  EXPECT_EQ(Opts().Fframe_rate.den, 0);
  EXPECT_EQ(Opts().Fframe_width, 0);
  EXPECT_FALSE(Opts().Faudio_disable);
  EXPECT_EQ(Opts().Flast_asked_format, "");
  EXPECT_EQ(Opts().Fbit_buffer_size, 262144);
  // A fresh generic option store.
  EXPECT_TRUE(engine_->FOptions.opt_names.empty());
  // "g" = 5 went to the video codec context; a freshly built store has a group size of 12 again.
  EXPECT_EQ(engine_->FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO]->gop_size, 12);
}

// A fresh engine's task settings, and the range its constructor accepts for the maximum number of
// input files: 1 to 512, with 0 and 513 raising std::invalid_argument.
TEST_F(OptionTableTest, ANewEngineHasTheTaskSettingsAndNeedsTheLibrariesForItsOptions) {
  EXPECT_TRUE(engine_->HaltOnInvalidOption());
  EXPECT_EQ(engine_->ReportInterval(), 500000);
  EXPECT_EQ(engine_->PreviewInterval(), 100000);
  EXPECT_EQ(engine_->ReadTimeout(), 10000);
  EXPECT_EQ(engine_->MaxFiles(), 4);
  // One time-stamp scale list is kept per possible input file, so the number of lists matches
  // MaxFiles.
  EXPECT_EQ(engine_->Finput_files_ts_scale.size(), 4u);
  EXPECT_THROW(testing::TTestEngine(0), std::invalid_argument);
  EXPECT_THROW(testing::TTestEngine(513), std::invalid_argument);
  EXPECT_NO_THROW(testing::TTestEngine(512));

  // Without the libraries the generic option store stays empty until a reset
  // with the libraries loaded.
  engine_.reset();
  // The loader is one instance for the whole process, so unloading the encoder libraries here
  // affects everything that follows; they are loaded again below before the test ends.
  media::TFFLoader& loader = media::FFLoaderInstance();
  loader.Unload(media::EncoderLibraries);
  // An engine made while the libraries are unloaded has no codec context in its generic store.
  engine_ = std::make_unique<testing::TTestEngine>(1);
  EXPECT_EQ(engine_->FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO], nullptr);
  ASSERT_TRUE(loader.Load(media::EncoderLibraries)) << loader.LastErrMsg();
  // ResetOptions builds the generic store once the libraries are loaded again; the constructor
  // alone does not do it later.
  engine_->ResetOptions();
  EXPECT_NE(engine_->FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO], nullptr);
}

// Each flag is switched through empty, "0", other texts and "00", and then set alone to show that
// it writes only its own field.
TEST_F(OptionTableTest, FlagsAreOffOnlyForZeroAndReachOnlyTheirOwnField) {
  const struct {
    const char* name;
    bool O::*field;
  } kFlags[] = {
      {"dump", &O::Fdo_pkt_dump},      {"hex", &O::Fdo_hex_dump},      {"re", &O::Frate_emu},
      {"loop_input", &O::Floop_input}, {"copyts", &O::Fcopy_ts},       {"copytb", &O::Fcopy_tb},
      {"shortest", &O::Fopt_shortest}, {"xerror", &O::Fexit_on_error}, {"intra", &O::Fintra_only},
      {"vn", &O::Fvideo_disable},      {"sameq", &O::Fsame_quality},   {"deinterlace", &O::Fdo_deinterlace},
      {"psnr", &O::Fdo_psnr},          {"qphist", &O::Fqp_hist},       {"force_fps", &O::Fforce_fps},
      {"an", &O::Faudio_disable},      {"sn", &O::Fsubtitle_disable},  {"isync", &O::Finput_sync},
      {"autorotate", &O::Fautorotate},
  };
  // Every flag is off by default but autorotate.
  for (const auto& flag : kFlags) EXPECT_EQ(Opts().*flag.field, flag.field == &O::Fautorotate) << flag.name;
  // Autorotate is the one flag that starts on, so all flags go off first; the cross-check below
  // can then expect every other flag to be false.
  for (const auto& flag : kFlags) engine_->SetExtOption(flag.name, "0");
  for (const auto& flag : kFlags) {
    // An empty value switches the flag on, "0" off again, anything else on.
    for (const auto& [value, expected] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {"0", false}, {"yes", true}, {"00", true}, {"0", false}}) {
      engine_->SetExtOption(flag.name, value);
      EXPECT_EQ(Opts().*flag.field, expected) << flag.name << "=" << value;
    }
    // With only this flag on, any other flag found true means the table row points at the wrong
    // field.
    engine_->SetExtOption(flag.name, "1");
    for (const auto& other : kFlags) {
      if (other.field != flag.field) {
        EXPECT_FALSE(Opts().*other.field) << flag.name << " reached " << other.name;
      }
    }
    // Switched off again so that the next flag's cross-check starts with all flags off.
    engine_->SetExtOption(flag.name, "0");
  }
}

// Each integer option takes a decimal, a "$" hexadecimal value, and a refused word that raises
// EConvertError and leaves the field unchanged.
TEST_F(OptionTableTest, IntegersConvertOrRaiseTheConversionError) {
  const struct {
    const char* name;
    std::function<int64_t(const O&)> field;
  } kIntegers[] = {
      {"loop_output", [](const O& o) { return o.Floop_output; }},
      {"v", [](const O& o) { return o.Fverbose; }},
      {"vsync", [](const O& o) { return o.Fvideo_sync_method; }},
      {"async", [](const O& o) { return o.Faudio_sync_method; }},
      {"programid", [](const O& o) { return o.Fopt_programid; }},
      {"copyinkf", [](const O& o) { return o.Fcopy_initial_nonkeyframes; }},
      {"bits_per_raw_sample", [](const O& o) { return o.Fframe_bits_per_raw_sample; }},
      {"vdt", [](const O& o) { return o.Fvideo_discard; }},
      {"me_threshold", [](const O& o) { return o.Fme_threshold; }},
      {"dc", [](const O& o) { return o.Fintra_dc_precision; }},
      {"vol", [](const O& o) { return o.Faudio_volume; }},
      {"vc", [](const O& o) { return o.Fvideo_channel; }},
      {"threads", [](const O& o) { return o.Fthread_count; }},
      {"top", [](const O& o) { return o.Ftop_field_first; }},
      {"vframes", [](const O& o) { return o.Fmax_frames[0]; }},
      {"aframes", [](const O& o) { return o.Fmax_frames[1]; }},
      {"dframes", [](const O& o) { return o.Fmax_frames[2]; }},
      {"fs", [](const O& o) { return o.Flimit_filesize; }},
  };
  // The values run from 41 for the first row upward, one per option.
  int value = 40;
  for (const auto& option : kIntegers) {
    ++value;  // a different number per option, so a crossed row shows
    engine_->SetExtOption(option.name, std::to_string(value));
    EXPECT_EQ(option.field(Opts()), value) << option.name;
    // The "$" prefix reads hexadecimal, so "$10" is 16.
    engine_->SetExtOption(option.name, "$10");
    EXPECT_EQ(option.field(Opts()), 16) << option.name;
    // The refused word raises, and the check after it shows the 16 from "$10" still stands.
    EXPECT_THROW(engine_->SetExtOption(option.name, "ten"), platform::EConvertError) << option.name;
    EXPECT_EQ(option.field(Opts()), 16) << option.name << " changed by a refused value";
  }
  // The frame limits have a fourth slot that no option in the table writes, so it keeps its
  // default.
  EXPECT_EQ(Opts().Fmax_frames[3], 2147483647);  // subtitles have no option
  // 5,000,000,000 is above the 32-bit range, so the file size limit is held as a 64-bit value.
  engine_->SetExtOption("fs", "5000000000");
  EXPECT_EQ(Opts().Flimit_filesize, 5000000000);
}

// Each decimal option takes a value with a point and refuses one with a comma by raising
// EConvertError.
TEST_F(OptionTableTest, DecimalsConvertOrRaiseTheConversionError) {
  const struct {
    const char* name;
    float O::*field;
  } kDecimals[] = {
      {"adrift_threshold", &O::Faudio_drift_threshold},
      {"dts_delta_threshold", &O::Fdts_delta_threshold},
      {"aq", &O::Faudio_qscale},
      {"muxdelay", &O::Fmux_max_delay},
      {"muxpreload", &O::Fmux_preload},
  };
  // The values go 2.25, 3.25 and so on. Quarters are exact in binary, so the value printed with
  // "%.2f" reads back the same float.
  float value = 1.25f;
  for (const auto& option : kDecimals) {
    value += 1;
    engine_->SetExtOption(option.name, platform::Format("%.2f", value));
    EXPECT_FLOAT_EQ(Opts().*option.field, value) << option.name;
    EXPECT_THROW(engine_->SetExtOption(option.name, "1,5"), platform::EConvertError) << option.name;
  }
}

// Durations are stored in microseconds, and a timestamp in whole seconds. A refused value gives a
// message that names its kind (duration or date) and the option.
TEST_F(OptionTableTest, DurationsAndDatesAreParsedOrRefusedWithTheirKind) {
  engine_->SetExtOption("ss", "1:00:00.5");
  // One hour is 3600 s, and with 0.5 s added this makes 3,600,500,000 microseconds.
  EXPECT_EQ(Opts().Fstart_time, 3600500000);
  engine_->SetExtOption("itsoffset", "-2");
  // Negative offsets are taken: -2 s is -2,000,000 microseconds.
  EXPECT_EQ(Opts().Finput_ts_offset, -2000000);
  engine_->SetExtOption("t", "30");
  EXPECT_EQ(Opts().Frecording_time, 30000000);
  EXPECT_EQ(Opts().FTotalOutputDuration, 30000000);
  engine_->SetExtOption("timestamp", "2000-01-01 00:00:01.6Z");
  // 2000-01-01 00:00:00Z is 946,684,800 s after the Unix epoch; the 1.6 s after it rounds to 2,
  // which gives 946,684,802.
  EXPECT_EQ(Opts().Frecording_timestamp, 946684802);  // seconds, rounded

  const struct {
    const char* name;
    const char* value;
    const char* message;
  } kRefused[] = {
      {"ss", "abc", "Invalid duration specification for ss: abc"},
      {"t", "", "Invalid duration specification for t: "},
      {"itsoffset", "1:xx", "Invalid duration specification for itsoffset: 1:xx"},
      {"timestamp", "yesterday", "Invalid date specification for timestamp: yesterday"},
  };
  // An empty duration is refused just like a wrong one.
  for (const auto& c : kRefused) EXPECT_EQ(Refusal(c.name, c.value), c.message) << c.name;
  // The refused empty "t" left the 30 s set earlier.
  EXPECT_EQ(Opts().Frecording_time, 30000000);
}

// Most text options store an empty value as an empty text, while "f", "vf" and "vfilters" keep
// their earlier text. "vf" and "vfilters" write the same field.
TEST_F(OptionTableTest, TextsAreStoredAsGivenAndSomeIgnoreAnEmptyValue) {
  const struct {
    const char* name;
    std::string O::*field;
    bool keepsOnEmpty;
  } kTexts[] = {
      {"rc_override", &O::Fvideo_rc_override_string, false},
      {"vstats_file", &O::Fvstats_filename, false},
      {"vlang", &O::Fvideo_language, false},
      {"alang", &O::Faudio_language, false},
      {"slang", &O::Fsubtitle_language, false},
      {"force_key_frames", &O::Fforced_key_frames, false},
      {"tvstd", &O::Fvideo_standard, false},
      {"passlogfile", &O::Fpass_logfilename_prefix, false},
      {"f", &O::Flast_asked_format, true},
      {"vf", &O::Fvfilters, true},
      {"vfilters", &O::Fvfilters, true},
  };
  for (const auto& option : kTexts) {
    // The value carries the option's name, so a row that writes the wrong field shows up in the
    // comparison.
    const std::string value = std::string("value of ") + option.name;
    engine_->SetExtOption(option.name, value);
    EXPECT_EQ(Opts().*option.field, value) << option.name;
    engine_->SetExtOption(option.name, "");
    EXPECT_EQ(Opts().*option.field, option.keepsOnEmpty ? value : "") << option.name;
  }
}

// The rows run in order on one engine, so each check also sees what earlier rows left behind. For
// example, the refused "255.5" leaves the 255 from the row before, and a refused "pass" of 0
// leaves 2.
TEST_F(OptionTableTest, ChecksOfSingleValuesAndTheirMessages) {
  const struct {
    const char* name;
    const char* value;
    const char* message;  // "<none>": accepted
    std::function<bool(const O&)> check;
  } kCases[] = {
      {"qscale", "0", "qscale must be > 0.0 and <= 255", [](const O& o) { return o.Fvideo_qscale == 0; }},
      {"qscale", "255", "<none>", [](const O& o) { return o.Fvideo_qscale == 255; }},
      {"qscale", "255.5", "qscale must be > 0.0 and <= 255", [](const O& o) { return o.Fvideo_qscale == 255; }},
      {"qscale", "2", "<none>", [](const O& o) { return o.Fvideo_qscale == 2; }},
      {"pass", "3", "pass number can be only 1 or 2", [](const O& o) { return o.Fdo_pass == 0; }},
      {"pass", "2", "<none>", [](const O& o) { return o.Fdo_pass == 2; }},
      {"pass", "0", "pass number can be only 1 or 2", [](const O& o) { return o.Fdo_pass == 2; }},
      {"aspect", "16:9", "<none>", [](const O& o) { return std::fabs(o.Fframe_aspect_ratio - 16.0 / 9) < 1e-6; }},
      {"aspect", "4:0", "Incorrect aspect ratio specification.",
       [](const O& o) { return std::fabs(o.Fframe_aspect_ratio - 16.0 / 9) < 1e-6; }},
      {"aspect", "wide", "Incorrect aspect ratio specification.", [](const O&) { return true; }},
      {"aspect", "x:3", "Incorrect aspect ratio specification.", [](const O&) { return true; }},
      {"aspect", "1.5", "<none>", [](const O& o) { return o.Fframe_aspect_ratio == 1.5f; }},
      {"vtag", "DIVX", "<none>",
       [](const O& o) { return o.Fvideo_codec_tag == ('D' | 'I' << 8 | 'V' << 16 | 'X' << 24); }},
      {"vtag", "123", "<none>", [](const O& o) { return o.Fvideo_codec_tag == 123; }},
      {"vtag", "DIVX5", "tag parameter must be 4 chars or int value",
       [](const O& o) { return o.Fvideo_codec_tag == 123; }},
      {"vtag", "", "<none>", [](const O& o) { return o.Fvideo_codec_tag == 123; }},
      {"atag", "$55", "<none>", [](const O& o) { return o.Faudio_codec_tag == 0x55 && o.Fvideo_codec_tag == 123; }},
      {"stag", "mp4s", "<none>",
       [](const O& o) { return o.Fsubtitle_codec_tag == ('m' | 'p' << 8 | '4' << 16 | 's' << 24); }},
      {"ar", "0", "<none>", [](const O& o) { return o.Faudio_sample_rate == 0; }},
      {"ar", "44100", "<none>", [](const O& o) { return o.Faudio_sample_rate == 44100; }},
      {"ar", "0", "<none>", [](const O& o) { return o.Faudio_sample_rate == 44100; }},
      {"ar", "-8000", "<none>", [](const O& o) { return o.Faudio_sample_rate == 44100; }},
      {"ac", "6", "<none>", [](const O& o) { return o.Faudio_channels == 6; }},
      {"ac", "0", "<none>", [](const O& o) { return o.Faudio_channels == 6; }},
      {"r", "ntsc", "<none>", [](const O& o) { return o.Fframe_rate.num == 30000 && o.Fframe_rate.den == 1001; }},
      {"r", "", "<none>", [](const O& o) { return o.Fframe_rate.num == 30000; }},
      {"r", "fast", "Incorrect frame rate", [](const O& o) { return o.Fframe_rate.num == 30000; }},
      {"s", "vga", "<none>", [](const O& o) { return o.Fframe_width == 640 && o.Fframe_height == 480; }},
      {"s", "", "<none>", [](const O& o) { return o.Fframe_width == 640; }},
      {"s", "big", "Incorrect frame size", [](const O& o) { return o.Fframe_width == 640; }},
      {"pix_fmt", "yuv422p", "<none>", [](const O& o) { return o.Fframe_pix_fmt == AV_PIX_FMT_YUV422P; }},
      {"pix_fmt", "yuv999", "Unknown pixel format requested: yuv999",
       [](const O& o) { return o.Fframe_pix_fmt == AV_PIX_FMT_YUV422P; }},
      {"sample_fmt", "s16", "<none>", [](const O& o) { return o.Faudio_sample_fmt == AV_SAMPLE_FMT_S16; }},
      {"sample_fmt", "s17", "Invalid sample format \"s17\"",
       [](const O& o) { return o.Faudio_sample_fmt == AV_SAMPLE_FMT_S16; }},
      {"top", "1", "<none>", [](const O& o) { return o.Ftop_field_first == 1; }},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Refusal(c.name, c.value), c.message) << c.name << "=" << c.value;
    EXPECT_TRUE(c.check(Opts())) << c.name << "=" << c.value;
  }
}

TEST_F(OptionTableTest, RemovedAndMisplacedOptionsAlwaysRaise) {
  // The crop and pad options are refused whatever their value, the empty one included, and each
  // message names the filter to use instead.
  for (const char* name : {"croptop", "cropbottom", "cropleft", "cropright"}) {
    for (const char* value : {"", "0", "16"}) EXPECT_EQ(Refusal(name, value), "Removed, use the crop filter instead");
  }
  for (const char* name : {"padtop", "padbottom", "padleft", "padright", "padcolor"}) {
    for (const char* value : {"", "0", "16"}) EXPECT_EQ(Refusal(name, value), "Removed, use the pad filter instead");
  }
  // There is no output file to add a stream to.
  for (const char* name : {"newvideo", "newaudio", "newsubtitle", "newdata"}) {
    // All four options give the same message, because no output file exists for them to add a
    // stream to.
    EXPECT_EQ(Refusal(name, ""), "At least one output file must be specified") << name;
  }
}

// For each kind of stream: a capitalised "Copy" is stored as a codec name, an empty value changes
// nothing, and only the lower-case "copy" clears the name and turns stream copy on.
TEST_F(OptionTableTest, CodecChoiceTakesCopyOnlyInLowerCase) {
  const struct {
    const char* name;
    std::string O::*codec;
    int32_t O::*copy;
  } kKinds[] = {
      {"acodec", &O::Faudio_codec_name, &O::Faudio_stream_copy},
      {"vcodec", &O::Fvideo_codec_name, &O::Fvideo_stream_copy},
      {"scodec", &O::Fsubtitle_codec_name, &O::Fsubtitle_stream_copy},
      {"dcodec", &O::Fdata_codec_name, &O::Fdata_stream_copy},
  };
  for (const auto& kind : kKinds) {
    // A fresh engine for each kind, so the copy flag set for the previous kind does not show in
    // the cross-check.
    engine_ = std::make_unique<testing::TTestEngine>(4);
    engine_->SetExtOption(kind.name, "Copy");
    EXPECT_EQ(Opts().*kind.codec, "Copy") << kind.name;
    EXPECT_EQ(Opts().*kind.copy, 0) << kind.name;
    engine_->SetExtOption(kind.name, "");
    EXPECT_EQ(Opts().*kind.codec, "Copy") << kind.name << ": an empty value changed the name";
    // Lower case "copy" clears the codec name and sets this kind's copy flag to 1.
    engine_->SetExtOption(kind.name, "copy");
    EXPECT_EQ(Opts().*kind.codec, "") << kind.name;
    EXPECT_EQ(Opts().*kind.copy, 1) << kind.name;
    // Only the copy flag of this kind may change; finding another one set means the row points at
    // the wrong field.
    for (const auto& other : kKinds) {
      if (other.copy != kind.copy) {
        EXPECT_EQ(Opts().*other.copy, 0) << kind.name << " reached " << other.name;
      }
    }
    // A codec named after copy was turned on replaces the name but does not turn copy off again.
    engine_->SetExtOption(kind.name, std::string("codec for ") + kind.name);
    EXPECT_EQ(Opts().*kind.codec, std::string("codec for ") + kind.name);
    EXPECT_EQ(Opts().*kind.copy, 1) << "a named codec leaves stream copy as it was";
  }
}

// A map is "file.stream", with an optional ":file.stream" sync pair; without the pair, the sync
// indexes repeat the map's own.
TEST_F(OptionTableTest, StreamMapsReadFileStreamAndOptionalSyncPair) {
  // "0.1" gives file 0 and stream 1, with the same pair used for sync.
  engine_->SetExtOption("map", "0.1");
  engine_->SetExtOption("map", "0.1:1.0");
  engine_->SetExtOption("map", "0x2:010");  // strtol bases: hexadecimal and octal
  // A file number alone gives stream 0, for example "3" gives 3.0 with sync 3.0.
  engine_->SetExtOption("map", "3");
  const struct {
    int file, stream, syncFile, syncStream;
  } kExpected[] = {{0, 1, 0, 1}, {0, 1, 1, 0}, {2, 8, 2, 8}, {3, 0, 3, 0}};
  ASSERT_EQ(Opts().Fstream_maps.size(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const TAVStreamMap& map = Opts().Fstream_maps[i];
    EXPECT_EQ(map.file_index, kExpected[i].file) << i;
    EXPECT_EQ(map.stream_index, kExpected[i].stream) << i;
    EXPECT_EQ(map.sync_file_index, kExpected[i].syncFile) << i;
    EXPECT_EQ(map.sync_stream_index, kExpected[i].syncStream) << i;
  }
}

// A metadata map is "file,type index:file,type index", output side first. The rows show that a 'g'
// on either side turns off global copying, 's' turns off stream copying, 'c' turns off chapter
// copying, and 'p' turns off none.
TEST_F(OptionTableTest, MetadataMapsAppendPairsAndSwitchOffTheirAutomaticCopies) {
  const struct {
    const char* value;
    TAVMetaDataMap out, in;
    int global, streams, chapters;  // automatic copies after this map alone
  } kCases[] = {
      {"1,s2:0", {1, 's', 2}, {0, 'g', 0}, 0, 0, 1},
      {"0,c3:1,p4", {0, 'c', 3}, {1, 'p', 4}, 1, 1, 0},
      {"0,p1:0,p2", {0, 'p', 1}, {0, 'p', 2}, 1, 1, 1},
      {"0,g:0,g", {0, 'g', 0}, {0, 'g', 0}, 0, 1, 1},
  };
  for (const auto& c : kCases) {
    // A fresh engine for each row, so the automatic copies start on and the map list starts empty.
    engine_ = std::make_unique<testing::TTestEngine>(4);
    engine_->SetExtOption("map_metadata", c.value);
    ASSERT_EQ(Opts().Fmeta_data_maps.size(), 1u) << c.value;
    const TAVMetaDataMapPair& pair = Opts().Fmeta_data_maps[0];
    for (int side = 0; side < 2; ++side) {
      const TAVMetaDataMap& expected = side == 0 ? c.out : c.in;
      EXPECT_EQ(pair[side].file_idx, expected.file_idx) << c.value << " side " << side;
      EXPECT_EQ(pair[side].type_, expected.type_) << c.value << " side " << side;
      EXPECT_EQ(pair[side].index, expected.index) << c.value << " side " << side;
    }
    EXPECT_EQ(Opts().Fmetadata_global_autocopy, c.global) << c.value;
    EXPECT_EQ(Opts().Fmetadata_streams_autocopy, c.streams) << c.value;
    EXPECT_EQ(Opts().Fmetadata_chapters_autocopy, c.chapters) << c.value;
  }

  // Unknown types are refused on the output side and on the input side; the map list and the flags
  // keep what the last row left.
  EXPECT_EQ(Refusal("map_metadata", "0,x:0"), "Invalid metadata type x.");
  EXPECT_EQ(Refusal("map_metadata", "0:0,q"), "Invalid metadata type q.");
  EXPECT_EQ(Opts().Fmeta_data_maps.size(), 1u) << "a refused map was appended";
  EXPECT_EQ(Opts().Fmetadata_global_autocopy, 0);

  // Takes the lines logged so far, so the check below sees only lines from the deprecated name.
  LoggedTexts();
  // The old name still appends a map, here the second one with an 's' input side, which turns
  // stream copying off, and it also logs a deprecation line.
  engine_->SetExtOption("map_meta_data", "0,s1:0,s0");
  EXPECT_TRUE(Logged("-map_meta_data is deprecated and will be removed soon. Use -map_metadata instead."));
  ASSERT_EQ(Opts().Fmeta_data_maps.size(), 2u);
  EXPECT_EQ(Opts().Fmeta_data_maps[1][1].type_, 's');
  EXPECT_EQ(Opts().Fmetadata_streams_autocopy, 0);
}

// A chapter map is "output:input": "1:0" reads output file 1 from input file 0.
TEST_F(OptionTableTest, ChapterMapsReadOutputThenInput) {
  engine_->SetExtOption("map_chapters", "1:0");
  engine_->SetExtOption("map_chapters", "0:2");
  ASSERT_EQ(Opts().Fchapter_maps.size(), 2u);
  EXPECT_EQ(Opts().Fchapter_maps[0].out_file, 1);
  EXPECT_EQ(Opts().Fchapter_maps[0].in_file, 0);
  EXPECT_EQ(Opts().Fchapter_maps[1].out_file, 0);
  EXPECT_EQ(Opts().Fchapter_maps[1].in_file, 2);
}

TEST_F(OptionTableTest, TimeStampScalesGoToTheNextInputFile) {
  // "stream:scale" grows the list to the stream index plus one, with zeros in the gaps. "3:2"
  // gives {0,0,0,2}, and "1:0.5" then fills slot 1.
  engine_->SetExtOption("itsscale", "3:2");
  engine_->SetExtOption("itsscale", "1:0.5");
  EXPECT_EQ(engine_->Finput_files_ts_scale[0], (std::vector<double>{0, 0.5, 0, 2}));
  // Indexes from 0 to 1023 are accepted; 1024 and negative indexes give the same refusal.
  EXPECT_EQ(Refusal("itsscale", "1024:2"), "stream index over MAX_STREAMS(1024)");
  EXPECT_EQ(Refusal("itsscale", "-1:2"), "stream index over MAX_STREAMS(1024)");
  EXPECT_EQ(Refusal("itsscale", "1023:4"), "<none>");
  // The accepted index 1023 grew the list to 1024 entries.
  EXPECT_EQ(engine_->Finput_files_ts_scale[0].size(), 1024u);

  // Once an input is open, the scales are for the one after it.
  auto input = testing::OpenMediaFile(testing::Fixture("clip.mpg"));
  ASSERT_TRUE(input);
  // After an input is added, the scales belong to the next input file, and the list of file 0
  // keeps its size.
  engine_->AddInputFile(std::move(input));
  engine_->SetExtOption("itsscale", "0:3");
  EXPECT_EQ(engine_->Finput_files_ts_scale[1], std::vector<double>{3});
  EXPECT_EQ(engine_->Finput_files_ts_scale[0].size(), 1024u);
}

TEST_F(OptionTableTest, MetadataNeedsAKeyAndAnEqualsSign) {
  // A value without "=" and one with an empty key are refused, and neither of them creates the
  // dictionary.
  EXPECT_EQ(Refusal("metadata", "title"), "Missing =");
  EXPECT_EQ(Refusal("metadata", "=Holiday"), "wrong parameter of metadata");
  EXPECT_EQ(Opts().Fmetadata, nullptr);
  // Only the first "=" splits the value, so the title is "A=B".
  engine_->SetExtOption("metadata", "title=A=B");
  // A key with an empty value is stored, with an empty text.
  engine_->SetExtOption("metadata", "comment=");
  const auto value = [this](const char* key) -> std::string {
    const AVDictionaryEntry* e = media::ff::avutil.av_dict_get(Opts().Fmetadata.get(), key, nullptr, 0);
    return e ? e->value : "<none>";
  };
  EXPECT_EQ(value("title"), "A=B");
  EXPECT_EQ(value("comment"), "");
}

TEST_F(OptionTableTest, StreamIdsNeedIndexAndValue) {
  // The map grows to the index plus one, with zeros in between: "2:7" gives {0,0,7}, and "0:256"
  // then gives {256,0,7}.
  engine_->SetExtOption("streamid", "2:7");
  engine_->SetExtOption("streamid", "0:256");
  EXPECT_EQ(Opts().Fstreamid_map, (std::vector<int32_t>{256, 0, 7}));
  // The same syntax message covers a missing colon, a missing index or value, and values that are
  // not numbers.
  for (const char* value : {"7", "x:1", "1:", ":1", "1:y"}) {
    EXPECT_EQ(
        Refusal("streamid", value),
        platform::Format("Invalid value \"%s\" for option \"streamid\", required syntax is \"index:value\"", value));
  }
  // Indexes outside an output file's streams, huge ones included, which would
  // otherwise make the map take gigabytes.
  for (const char* index : {"-1", "1024", "500000000", "2000000000"}) {
    EXPECT_EQ(Refusal("streamid", std::string(index) + ":5"),
              platform::Format("Invalid stream index %s for option \"streamid\"", index));
  }
  // None of the refused values changed the map.
  EXPECT_EQ(Opts().Fstreamid_map, (std::vector<int32_t>{256, 0, 7}));
  // 1023 is the highest index accepted, so the map grows to 1024 entries.
  engine_->SetExtOption("streamid", "1023:9");
  ASSERT_EQ(Opts().Fstreamid_map.size(), 1024u);
  EXPECT_EQ(Opts().Fstreamid_map.back(), 9);
}

TEST_F(OptionTableTest, QuantiserMatricesNeedSixtyFourCoefficients) {
  std::string values;
  // Builds "2,4,...,128": 64 coefficients, each twice its position counted from 1.
  for (int i = 1; i <= 64; ++i) values += (i > 1 ? "," : "") + std::to_string(i * 2);
  engine_->SetExtOption("intra_matrix", values);
  ASSERT_TRUE(Opts().Fintra_matrix);
  EXPECT_EQ(Opts().Fintra_matrix.get()[0], 2);
  EXPECT_EQ(Opts().Fintra_matrix.get()[63], 128);
  // Setting the intra matrix leaves the inter matrix unset.
  EXPECT_FALSE(Opts().Finter_matrix);

  // Items count by their leading digits; a short list names the coefficient
  // after which no comma followed, and the table is zeroed before.
  EXPECT_EQ(Refusal("intra_matrix", "9x,8,7"), "Syntax error in matrix \"9x,8,7\" at coeff 2");
  // "9x" gives 9, then 8 and 7 fill slots 1 and 2, and the zeroed slots after them stay 0, even
  // though the value is refused.
  EXPECT_EQ(Opts().Fintra_matrix.get()[0], 9);
  EXPECT_EQ(Opts().Fintra_matrix.get()[2], 7);
  EXPECT_EQ(Opts().Fintra_matrix.get()[63], 0);
  engine_->SetExtOption("inter_matrix", values);
  // Slot 31 holds the 32nd coefficient, 32 × 2 = 64.
  EXPECT_EQ(Opts().Finter_matrix.get()[31], 64);
}

TEST_F(OptionTableTest, StatisticsFileIsNamedAfterTheTimeInTheProgramFolder) {
  engine_->SetExtOption("vstats_file", "old.log");
  // "vstats" with an empty value replaces the name given to "vstats_file" by one made from the
  // time of day, as vstats_HHMMSS.log in the program's folder.
  engine_->SetExtOption("vstats", "");
  const std::string folder = platform::ApplicationFolder();
  const std::string& name = Opts().Fvstats_filename;
  ASSERT_EQ(name.substr(0, folder.size()), folder);
  EXPECT_TRUE(std::regex_match(name.substr(folder.size()), std::regex("vstats_[0-2][0-9][0-5][0-9][0-6][0-9]\\.log")))
      << name;
  // "0" clears the file name.
  engine_->SetExtOption("vstats", "0");
  EXPECT_EQ(Opts().Fvstats_filename, "");
}

TEST_F(OptionTableTest, LogOnlyOptionsWriteTheirLines) {
  // Each of these options takes any value and logs only a "Do nothing" line; LoggedTexts returns
  // only the lines logged since it was last called.
  for (const char* name :
       {"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters", "i", "y", "benchmark"}) {
    engine_->SetExtOption(name, "x");
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{std::string("Do nothing: option - ") + name});
  }
  // "timelimit" is accepted, and it logs only this warning.
  engine_->SetExtOption("timelimit", "10");
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Warning: -timelimit not implemented on Windows"});
  engine_->SetExtOption("threads", "3");
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Warning: if the ffmpeg libraries were not compiled with thread "
                                                    "support, it would be using thread emulation."});
  // A verbosity of -1 silences the thread warning, and setting the verbosity logs nothing itself.
  engine_->SetExtOption("v", "-1");
  engine_->SetExtOption("threads", "2");
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{});
}

TEST_F(OptionTableTest, FormatListsAreLoggedWithoutChangingTheFields) {
  // The value "list" logs a table of formats with a header line and leaves the field unchanged.
  engine_->SetExtOption("pix_fmt", "list");
  auto lines = LoggedTexts();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "name nb_components nb_bits");
  EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("yuv420p ", 0) == 0; }),
            lines.end());
  EXPECT_EQ(Opts().Fframe_pix_fmt, AV_PIX_FMT_NONE);

  engine_->SetExtOption("sample_fmt", "list");
  lines = LoggedTexts();
  // The sample format table has one header line and one line for each sample format the library
  // defines.
  ASSERT_EQ(lines.size(), static_cast<size_t>(AV_SAMPLE_FMT_NB) + 1);
  EXPECT_EQ(lines[0], "name   depth");
  EXPECT_EQ(lines[1], "u8        8");
  EXPECT_EQ(Opts().Faudio_sample_fmt, AV_SAMPLE_FMT_NONE);
}

TEST_F(OptionTableTest, LogLevelSetsTheLoggersLevel) {
  // Level names map to the logger's levels; an unknown name raises EConvertError.
  engine_->SetExtOption("loglevel", "debug");
  EXPECT_EQ(log_.Logger().LogLevel(), media::llDebug);
  engine_->SetExtOption("loglevel", "warning");
  EXPECT_EQ(log_.Logger().LogLevel(), media::llWarning);
  EXPECT_THROW(engine_->SetExtOption("loglevel", "loud"), platform::EConvertError);
}

// Each "vbsf", "absf" or "sbsf" appends a filter to its own kind's chain, in order. The text from
// "=" on is dropped, and an empty name ("" or "=null") adds nothing.
TEST_F(OptionTableTest, BitstreamFiltersJoinTheChainOfTheOptionsKind) {
  engine_->SetExtOption("vbsf", "h264_mp4toannexb");
  engine_->SetExtOption("vbsf", "null");
  engine_->SetExtOption("absf", "aac_adtstoasc=ignored");
  engine_->SetExtOption("sbsf", "null");
  engine_->SetExtOption("vbsf", "");
  engine_->SetExtOption("vbsf", "=null");
  const auto names = [](const TBitstreamFilterChain& chain) {
    std::vector<std::string> result;
    for (const auto& context : chain) result.push_back(context->filter->name);
    return result;
  };
  EXPECT_EQ(names(Opts().Fvideo_bitstream_filters), (std::vector<std::string>{"h264_mp4toannexb", "null"}));
  EXPECT_EQ(names(Opts().Faudio_bitstream_filters), std::vector<std::string>{"aac_adtstoasc"});
  EXPECT_EQ(names(Opts().Fsubtitle_bitstream_filters), std::vector<std::string>{"null"});
  // The refusal message shows the value without its spaces, the "=1" included.
  EXPECT_EQ(Refusal("vbsf", " nosuchfilter=1 "), "Unknown bitstream filter nosuchfilter=1");
}

// Names the table does not know go to the media libraries' option tables.

TEST_F(OptionTableTest, UnknownNamesRaiseOnlyWhenTheEngineHaltsOnInvalidOptions) {
  // A name that neither the table nor the libraries know is refused with "Unrecognized option".
  EXPECT_EQ(Refusal("nosuchoption", "1"), "Unrecognized option \"nosuchoption\"");
  // "g" is a library option, so a bad value gets the invalid value message instead.
  EXPECT_EQ(Refusal("g", "many"), "Invalid value \"many\" for option \"g\"");
  // A blank name does not report an earlier refusal as its own.
  EXPECT_EQ(Refusal("", ""), "Unrecognized option \"\"");
  // With halting off, the same names and bad values, "b" and "ab" included, are all taken without
  // a refusal.
  engine_->SetHaltOnInvalidOption(false);
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"nosuchoption", "1"}, {"g", "many"}, {"", ""}, {"b", "lots"}, {"ab", "lots"}}) {
    EXPECT_EQ(Refusal(name, value), "<none>") << name;
  }
  // None of the refused names was recorded in the generic store.
  EXPECT_EQ(engine_->FOptions.opt_name_count, 0);
}

// Names the table does not know are set in the codec, format or scaler option tables. A "v", "a"
// or "s" prefix picks the video, audio or subtitle codec context.
TEST_F(OptionTableTest, GenericOptionsReachTheLibrariesOptionTables) {
  AVCodecContext* video = engine_->FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO].get();
  AVCodecContext* audio = engine_->FOptions.avcodec_opts[AVMEDIA_TYPE_AUDIO].get();
  AVCodecContext* subtitle = engine_->FOptions.avcodec_opts[AVMEDIA_TYPE_SUBTITLE].get();
  engine_->SetExtOption("g", "250");                 // a codec option
  engine_->SetExtOption("probesize", "5000000");     // a format option
  engine_->SetExtOption("sws_flags", "bilinear");    // a scaler option
  engine_->SetExtOption("vmaxrate", "3000000");      // "v" and a video codec option
  engine_->SetExtOption("abufsize", "65536");        // "a" and an audio codec option
  engine_->SetExtOption("ssub_charenc", "CP1252");   // "s" and a subtitle codec option
  engine_->SetExtOption("flags", "+global_header");  // a flags option given twice
  engine_->SetExtOption("flags", "+psnr");
  EXPECT_EQ(video->gop_size, 250);
  EXPECT_EQ(engine_->FOptions.avformat_opts->probesize, 5000000);
  int64_t swsFlags = 0;
  // The scaler options are read back through the library's option getter, because they are held in
  // an options object.
  media::ff::avutil.av_opt_get_int(engine_->FOptions.sws_opts.get(), "sws_flags", 0, &swsFlags);
  EXPECT_EQ(swsFlags, SWS_BILINEAR);
  EXPECT_EQ(video->rc_max_rate, 3000000);
  EXPECT_EQ(audio->rc_buffer_size, 65536);
  EXPECT_STREQ(subtitle->sub_charenc, "CP1252");
  // The second "+psnr" adds to the flags set by the first call, so both bits are set.
  EXPECT_EQ(video->flags & (AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_PSNR),
            AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_PSNR);
  // Prefixed names are recorded under the option's own name.
  EXPECT_EQ(engine_->FOptions.opt_names, (std::vector<std::string>{"g", "probesize", "sws_flags", "maxrate", "bufsize",
                                                                   "sub_charenc", "flags", "flags"}));
}

// Bit rates below 1000 are stored as given, with a warning that the unit is bits/s. "b" and "vb"
// set the video context and "ab" the audio one, and "128k" reads as 128,000.
TEST_F(OptionTableTest, LowBitRatesAreTakenWithAWarning) {
  const struct {
    const char* name;
    const char* value;
    bool warned;
    AVMediaType type;
    int64_t bitRate;
  } kCases[] = {
      {"b", "500000", false, AVMEDIA_TYPE_VIDEO, 500000}, {"b", "64", true, AVMEDIA_TYPE_VIDEO, 64},
      {"vb", "999", true, AVMEDIA_TYPE_VIDEO, 999},       {"vb", "1000", false, AVMEDIA_TYPE_VIDEO, 1000},
      {"ab", "128", true, AVMEDIA_TYPE_AUDIO, 128},       {"ab", "128k", false, AVMEDIA_TYPE_AUDIO, 128000},
  };
  for (const auto& c : kCases) {
    // Takes the earlier lines, so Logged sees only the warning from this case.
    LoggedTexts();
    engine_->SetExtOption(c.name, c.value);
    EXPECT_EQ(Logged("WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s"),
              c.warned)
        << c.name << "=" << c.value;
    EXPECT_EQ(engine_->FOptions.avcodec_opts[c.type]->bit_rate, c.bitRate) << c.name << "=" << c.value;
  }
  // A bad audio bit rate is refused like any other bad generic value.
  EXPECT_EQ(Refusal("ab", "lots"), "Invalid value \"lots\" for option \"ab\"");
}

TEST_F(OptionTableTest, TheEnginesOwnNamesNeverReachTheGenericSetter) {
  // "v", "s", "ar", "ac", "top", "threads" are also names of library options.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"v", "2"}, {"s", "cif"}, {"ar", "22050"}, {"ac", "1"}, {"threads", "2"}, {"timestamp", "now"}}) {
    engine_->SetExtOption(name, value);
  }
  // None of these names was passed on to the generic store.
  EXPECT_EQ(engine_->FOptions.opt_names, std::vector<std::string>{});
  EXPECT_EQ(Opts().Fverbose, 2);
  // "s" was read by the table as a frame size, and "cif" is 352 wide.
  EXPECT_EQ(Opts().Fframe_width, 352);
}

// Frame-hook modules built with the tests: "full" exports all three entry
// points, the others lack the one in their name.
std::string HookModule(const char* variant) { return std::string(VASK_HOOK_DIR) + "/vask_hook_" + variant + ".so"; }

// RTLD_NOLOAD returns a handle only when the module is already loaded (here by the engine) and
// does not load it. The exported symbol is then looked up and cast to the given function type, or
// null is returned when the module is not loaded.
template <typename Function>
Function HookProbe(const char* variant, const char* name) {
  void* module = dlopen(HookModule(variant).c_str(), RTLD_NOW | RTLD_NOLOAD);
  return module ? reinterpret_cast<Function>(dlsym(module, name)) : nullptr;
}

TEST_F(OptionTableTest, FrameHooksAreConfiguredWithTheirWordsAndReleasedWithTheEngine) {
  const std::string full = HookModule("full");
  // The words of a value are split at spaces, unless the value holds a '|'.
  engine_->SetExtOption("vhook", full + " -size 3 -color red");
  // With a '|' the value splits only there, so "a b" stays one word.
  engine_->SetExtOption("vhook", full + "|a b|c");
  // Each "vhook" option adds one hook, in order.
  ASSERT_EQ(engine_->FFirstHook.size(), 2u);
  const auto configured = HookProbe<int (*)()>("full", "VaskHookConfiguredCount");
  ASSERT_NE(configured, nullptr);
  const int first = configured() - 2;  // the module may have been configured by earlier tests
  // Adding a hook turns on the usage flag.
  EXPECT_TRUE(Opts().Fusing_vhook);
  const auto words = HookProbe<const char* (*)(int)>("full", "VaskHookConfiguredWords");
  ASSERT_NE(words, nullptr);
  // The words each hook was configured with, joined by commas.
  EXPECT_EQ(std::string(words(first)), full + ",-size,3,-color,red");
  EXPECT_EQ(std::string(words(first + 1)), full + ",a b,c");
  EXPECT_NE(engine_->FFirstHook[0]->Process, nullptr);
  // The context the module made for itself (it holds the word count).
  EXPECT_EQ(*static_cast<int*>(engine_->FFirstHook[0]->ctx), 5);
  EXPECT_EQ(*static_cast<int*>(engine_->FFirstHook[1]->ctx), 3);

  // Destroying the engine releases each hook once, so the module's release count goes up by
  // exactly the two hooks added here.
  const auto released = HookProbe<int (*)()>("full", "VaskHookReleased");
  const int before = released();
  engine_.reset();
  EXPECT_EQ(released() - before, 2);
}

// Every failure gives the same refusal message with the full value, and at most one logged line
// saying why. A blank value is refused with nothing logged.
TEST_F(OptionTableTest, FrameHookFailuresRaiseAndLogTheirReason) {
  const struct {
    std::string value;
    std::string logged;  // a part of the one line logged; "": nothing logged
  } kCases[] = {
      {HookModule("noprocess"), "Failed to find Process entrypoint in " + HookModule("noprocess")},
      {HookModule("noconfigure") + " word", "Failed to find Configure entrypoint in " + HookModule("noconfigure")},
      {HookModule("full") + " fail", "Failed to Configure " + HookModule("full")},
      {HookModule("missing"), HookModule("missing") + ": cannot open shared object file"},
      {"  ", ""},
  };
  for (const auto& c : kCases) {
    LoggedTexts();
    EXPECT_EQ(Refusal("vhook", c.value), "Failed to add video hook function: " + c.value);
    const auto lines = LoggedTexts();
    if (c.logged.empty()) {
      EXPECT_TRUE(lines.empty()) << c.value;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.value;
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
  }
  // Refused hooks leave no hook behind, and the usage flag stays off.
  EXPECT_TRUE(engine_->FFirstHook.empty());
  EXPECT_FALSE(Opts().Fusing_vhook);
  // Configure is optional without words.
  EXPECT_EQ(Refusal("vhook", HookModule("noconfigure")), "<none>");
  // The module without Configure is accepted when no words follow it and is added as a hook.
  EXPECT_EQ(engine_->FFirstHook.size(), 1u);
}

}  // namespace
}  // namespace engine

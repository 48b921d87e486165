// OpenOutputFile and the stream routines: which streams an output gets, the
// settings they take from the options, the options they consume, join mode,
// and the failures.

#include <filesystem>

#include "media/ffmpeg/error_text.h"
#include "tests/engine/output_test_support.h"

namespace engine::testing {
namespace {

using TOptions = std::vector<std::pair<std::string, std::string>>;

constexpr AVMediaType kVideo = AVMEDIA_TYPE_VIDEO;
constexpr AVMediaType kAudio = AVMEDIA_TYPE_AUDIO;
constexpr AVMediaType kSubtitle = AVMEDIA_TYPE_SUBTITLE;

using OutputFileTest = OutputTest;

// One row of the stream-kind table: the inputs opened first, the options set before the output,
// the output name in the test folder, and the stream kinds expected in that order.
struct TStreamKindCase {
  const char* Name;
  std::vector<std::string> Inputs;
  TOptions Options;
  std::string Output;
  std::vector<AVMediaType> Expected;
};

// Parameterised fixture: the OutputTest helpers plus one TStreamKindCase per instance.
class OutputStreamKindsTest : public OutputTest, public ::testing::WithParamInterface<TStreamKindCase> {};

TEST_P(OutputStreamKindsTest, CreatesOneStreamPerKindTheOptionsMuxerAndInputsAllow) {
  const TStreamKindCase& c = GetParam();
  for (const std::string& input : c.Inputs) OpenInput(input);
  Set(c.Options);
  const std::string path = folder_.File(c.Output);
  // OpenOutputFile returns the number of outputs now open, so the first one is 1; it returns -1 on
  // failure, with the reason in LastErrMsg.
  ASSERT_EQ(engine_->OpenOutputFile(path, false), 1) << engine_->LastErrMsg();
  EXPECT_EQ(StreamTypes(0), c.Expected);
  ASSERT_EQ(Engine().StreamCount(0), c.Expected.size());
  // Each engine stream must match the muxer's stream at the same index and belong to file 0. It
  // must also carry an encoder context of the expected kind, which a copied stream has as well.
  for (size_t i = 0; i < c.Expected.size(); ++i) {
    const TAVOutputStream& ost = Engine().Stream(0, static_cast<int>(i));
    EXPECT_EQ(ost.file_index, 0);
    EXPECT_EQ(ost.index, static_cast<int>(i));
    EXPECT_EQ(ost.st, Engine().Output(0).streams[i]);
    ASSERT_NE(ost.enc_ctx, nullptr);
    EXPECT_EQ(ost.enc_ctx->codec_type, c.Expected[i]);
  }
  // The file is opened (created) even without streams.
  EXPECT_TRUE(std::filesystem::exists(path));
}

// NoInputTakesTheMuxerDefaults gets its kinds from the mp4 muxer alone. AnyInputOffersAKind shows
// that, outside join, one input offering a kind is enough. DataNeedsAnInputWithData adds no data
// stream even with dcodec copy, because no input offers data.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputStreamKindsTest,
    ::testing::Values(
        TStreamKindCase{"VideoAndAudio", {"clip.avi"}, {}, "out.mp4", {kVideo, kAudio}},
        TStreamKindCase{"AudioDisabled", {"clip.avi"}, {{"an", ""}}, "out.mp4", {kVideo}},
        TStreamKindCase{"NoStreamAtAll", {"clip.avi"}, {{"vn", ""}, {"an", ""}}, "out.mp4", {}},
        TStreamKindCase{"InputWithoutVideo", {"audio-only.mp3"}, {}, "out.mp4", {kAudio}},
        TStreamKindCase{"SubtitleFromMuxerDefault", {"clip.mkv"}, {}, "out.mkv", {kVideo, kAudio, kSubtitle}},
        TStreamKindCase{"SubtitleDisabled", {"clip.mkv"}, {{"sn", ""}}, "out.mkv", {kVideo, kAudio}},
        TStreamKindCase{"NoInputTakesTheMuxerDefaults", {}, {}, "out.mp4", {kVideo, kAudio}},
        TStreamKindCase{"AnyInputOffersAKind", {"video-only.mp4", "audio-only.mp3"}, {}, "out.mp4", {kVideo, kAudio}},
        TStreamKindCase{"DataNeedsAnInputWithData", {"clip.avi"}, {{"dcodec", "copy"}}, "out.mkv", {kVideo, kAudio}}),
    [](const ::testing::TestParamInfo<TStreamKindCase>& info) { return std::string(info.param.Name); });

TEST_F(OutputFileTest, EncodersComeFromTheMuxerOrByName) {
  OpenInput("clip.avi");
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("guessed.mp4"), false), 1) << engine_->LastErrMsg();
  EXPECT_EQ(Engine().Stream(0, 0).enc_ctx->codec_id, AV_CODEC_ID_H264);
  EXPECT_EQ(Engine().Stream(0, 1).enc_ctx->codec_id, AV_CODEC_ID_AAC);
  ASSERT_NE(Engine().Stream(0, 1).enc, nullptr);
  EXPECT_EQ(Engine().Stream(0, 1).enc_ctx->codec, Engine().Stream(0, 1).enc);

  // sample_fmt dbl asks for double samples, which tests the fallback to the encoder's own list.
  Set({{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"sample_fmt", "dbl"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("named.mp4"), false), 2) << engine_->LastErrMsg();
  ASSERT_NE(Engine().Stream(1, 0).enc, nullptr);
  EXPECT_STREQ(Engine().Stream(1, 0).enc->name, "mpeg4");
  EXPECT_EQ(Engine().Stream(1, 0).enc_ctx->codec_id, AV_CODEC_ID_MPEG4);
  EXPECT_STREQ(Engine().Stream(1, 1).enc->name, "libmp3lame");
  // libmp3lame takes no double samples: its first format is chosen.
  const AVSampleFormat* formats = Engine().Stream(1, 1).enc->sample_fmts;
  EXPECT_EQ(Engine().Stream(1, 1).enc_ctx->sample_fmt, formats[0]);
  // The muxer wants global headers.
  EXPECT_TRUE(Engine().Stream(1, 0).enc_ctx->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
}

TEST_F(OutputFileTest, AnUnknownEncoderFailsTheOutputBeforeTheFileIsCreated) {
  OpenInput("clip.avi");
  // Both options are set, but the unknown encoder stops the output before any stream is kept.
  Set({{"vcodec", "no-such-encoder"}, {"vlang", "eng"}});
  const std::string path = folder_.File("never.mp4");
  EXPECT_EQ(engine_->OpenOutputFile(path, false), -1);
  // The message starts with the routine that failed, then the library's reason.
  EXPECT_EQ(engine_->LastErrMsg(), "new_video_stream fail: Unknown encoder 'no-such-encoder'");
  EXPECT_FALSE(std::filesystem::exists(path));
  // Nothing of the failed output survives: no entry and no streams. The codec option is still
  // consumed, so the retry below gets the default encoders.
  EXPECT_EQ(engine_->OutputFileCount(), 0);
  EXPECT_EQ(Engine().StreamCount(0), 0u);
  EXPECT_TRUE(Opts().Fvideo_codec_name.empty());
  // The next output is made as if nothing had happened.
  ASSERT_EQ(engine_->OpenOutputFile(path, false), 1) << engine_->LastErrMsg();
  EXPECT_EQ(Engine().StreamCount(0), 2u);
}

TEST_F(OutputFileTest, ConsumesTheOptionsOfTheOutputAndItsStreams) {
  OpenInput("clip.avi");
  // vcodec mpeg4 encodes the video while acodec copy copies the audio. The remaining options
  // spread over the video stream, the audio stream and the output.
  Set({{"vcodec", "mpeg4"}, {"acodec", "copy"}, {"s", "160x120"}, {"r", "10"}, {"ar", "22050"}, {"ac", "1"},
       {"vlang", "eng"}, {"alang", "ger"}, {"force_key_frames", "1,2"}, {"vf", "hflip"}, {"aspect", "4:3"},
       {"pix_fmt", "yuv420p"}, {"metadata", "title=Joined"}, {"muxdelay", "0.3"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.mkv"), false), 1) << engine_->LastErrMsg();

  const TAVOutputStream& video = Engine().Stream(0, 0);
  EXPECT_EQ(video.enc_ctx->width, 160);
  EXPECT_EQ(video.enc_ctx->height, 120);
  EXPECT_EQ(video.enc_ctx->pix_fmt, AV_PIX_FMT_YUV420P);
  // r 10 is kept as the rational 10/1 on the output stream.
  EXPECT_EQ(video.frame_rate.num, 10);
  EXPECT_EQ(video.frame_rate.den, 1);
  // The aspect text "4:3" becomes the float 4/3.
  EXPECT_FLOAT_EQ(video.frame_aspect_ratio, 4.0f / 3.0f);
  EXPECT_EQ(video.avfilter, "hflip");
  // A video filter switches on the engine-wide filter flag.
  EXPECT_TRUE(Engine().FEnableFilter);
  EXPECT_EQ(video.stream_copy, 0);
  const AVDictionaryEntry* videoLanguage = media::ff::avutil.av_dict_get(video.st->metadata, "language", nullptr, 0);
  ASSERT_NE(videoLanguage, nullptr);
  EXPECT_STREQ(videoLanguage->value, "eng");

  const TAVOutputStream& audio = Engine().Stream(0, 1);
  EXPECT_EQ(audio.stream_copy, 1);
  const AVDictionaryEntry* audioLanguage = media::ff::avutil.av_dict_get(audio.st->metadata, "language", nullptr, 0);
  ASSERT_NE(audioLanguage, nullptr);
  EXPECT_STREQ(audioLanguage->value, "ger");

  AVFormatContext& output = Engine().Output(0);
  const AVDictionaryEntry* title = media::ff::avutil.av_dict_get(output.metadata, "title", nullptr, 0);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->value, "Joined");
  // muxdelay is given in seconds and stored in microseconds: 0.3 × 1,000,000 = 300000.
  EXPECT_EQ(output.max_delay, 300000);

  // Every option used by this output is reset once the output is made, so none of them carries
  // into the next output.
  const TEngineOptions& o = Opts();
  EXPECT_TRUE(o.Fvideo_codec_name.empty());
  EXPECT_EQ(o.Faudio_stream_copy, 0);
  EXPECT_EQ(o.Fframe_width, 0);
  EXPECT_EQ(o.Fframe_height, 0);
  EXPECT_EQ(o.Fframe_rate.num, 0);
  EXPECT_EQ(o.Fframe_rate.den, 0);
  EXPECT_EQ(o.Faudio_sample_rate, 0);
  EXPECT_EQ(o.Faudio_channels, 0);
  EXPECT_EQ(o.Fframe_pix_fmt, AV_PIX_FMT_NONE);
  EXPECT_EQ(o.Fframe_aspect_ratio, 0.0f);
  EXPECT_TRUE(o.Fvideo_language.empty());
  EXPECT_TRUE(o.Faudio_language.empty());
  EXPECT_TRUE(o.Fforced_key_frames.empty());
  EXPECT_TRUE(o.Fvfilters.empty());
  EXPECT_EQ(o.Fmetadata, nullptr);
}

TEST_F(OutputFileTest, AudioTakesRateChannelsAndFixedQuality) {
  OpenInput("clip.avi");
  // Video is off, so the AAC stream is stream 0. aq 3 asks for fixed quality instead of a bit
  // rate.
  Set({{"vn", ""}, {"acodec", "aac"}, {"ar", "22050"}, {"ac", "1"}, {"aq", "3"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.mp4"), false), 1) << engine_->LastErrMsg();
  const AVCodecContext& enc = *Engine().Stream(0, 0).enc_ctx;
  EXPECT_EQ(enc.sample_rate, 22050);
  EXPECT_EQ(enc.ch_layout.nb_channels, 1);
  // No sample_fmt was given, and the expected format is planar float.
  EXPECT_EQ(enc.sample_fmt, AV_SAMPLE_FMT_FLTP);
  EXPECT_TRUE(enc.flags & AV_CODEC_FLAG_QSCALE);
  // Fixed quality sets the QSCALE flag, and global_quality holds the quality in lambda units: 3 ×
  // FF_QP2LAMBDA.
  EXPECT_EQ(enc.global_quality, 3 * FF_QP2LAMBDA);
}

// One aspect case: the extra options and the sample aspect ratio expected on the copied stream.
struct TCopyAspectCase {
  const char* Name;
  TOptions Options;
  AVRational Expected;
};

class CopiedVideoAspectTest : public OutputTest, public ::testing::WithParamInterface<TCopyAspectCase> {};

TEST_P(CopiedVideoAspectTest, SampleAspectFollowsTheRequestedDisplayAspect) {
  OpenInput("pal-720x576.mpg");
  // The video is copied and the audio dropped, so stream 0 is the only stream; each case then adds
  // its own options.
  Set({{"vcodec", "copy"}, {"an", ""}});
  Set(GetParam().Options);
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("copy.mkv"), false), 1) << engine_->LastErrMsg();
  const TAVOutputStream& ost = Engine().Stream(0, 0);
  EXPECT_EQ(ost.stream_copy, 1);
  // A copied stream has no encoder but still has a context, whose sample aspect must agree with
  // the stream's.
  EXPECT_EQ(ost.enc, nullptr);
  EXPECT_EQ(ost.enc_ctx->codec_type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(ost.st->sample_aspect_ratio.num, GetParam().Expected.num);
  EXPECT_EQ(ost.st->sample_aspect_ratio.den, GetParam().Expected.den);
  EXPECT_EQ(ost.enc_ctx->sample_aspect_ratio.num, GetParam().Expected.num);
  EXPECT_EQ(ost.enc_ctx->sample_aspect_ratio.den, GetParam().Expected.den);
}

// WithSize: a display aspect of 16:9 over 720x576 gives 16/9 × 576/720 = 9216/6480 = 64/45.
// WithoutSize expects 4:3. NoAspect leaves the unknown ratio 0/1.
INSTANTIATE_TEST_SUITE_P(
    Aspect, CopiedVideoAspectTest,
    ::testing::Values(TCopyAspectCase{"WithSize", {{"aspect", "16:9"}, {"s", "720x576"}}, {64, 45}},
                      TCopyAspectCase{"WithoutSize", {{"aspect", "16:9"}}, {4, 3}},
                      TCopyAspectCase{"NoAspect", {}, {0, 1}}),
    [](const ::testing::TestParamInfo<TCopyAspectCase>& info) { return std::string(info.param.Name); });

TEST_F(OutputFileTest, StreamIdsComeFromTheStreamIdMap) {
  OpenInput("clip.avi");
  // streamid 0:256 gives output stream 0 the container id 256; the stream without a mapping keeps
  // id 0.
  Set({{"streamid", "0:256"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.ts"), false), 1) << engine_->LastErrMsg();
  EXPECT_EQ(Engine().Output(0).streams[0]->id, 256);
  EXPECT_EQ(Engine().Output(0).streams[1]->id, 0);
}

TEST_F(OutputFileTest, VideoQualityOverridesAndPassFlags) {
  OpenInput("clip.avi");
  // qscale 2 becomes global_quality 2 × FF_QP2LAMBDA (118) = 236.
  Set({{"vcodec", "mpeg4"}, {"qscale", "2"}, {"rc_override", "0,100,5/200,300,-50"}, {"pass", "1"}, {"psnr", ""},
       {"intra", ""}, {"dc", "9"}, {"bufsize", "400000"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.avi"), false), 1) << engine_->LastErrMsg();
  const AVCodecContext& enc = *Engine().Stream(0, 0).enc_ctx;
  EXPECT_TRUE(enc.flags & AV_CODEC_FLAG_QSCALE);
  EXPECT_EQ(enc.global_quality, 236);
  EXPECT_TRUE(enc.flags & AV_CODEC_FLAG_PASS1);
  EXPECT_FALSE(enc.flags & AV_CODEC_FLAG_PASS2);
  EXPECT_TRUE(enc.flags & AV_CODEC_FLAG_PSNR);
  // intra makes every frame a key frame, hence a GOP size of 0.
  EXPECT_EQ(enc.gop_size, 0);
  // dc 9 becomes precision 1, that is 9 − 8.
  EXPECT_EQ(enc.intra_dc_precision, 1);
  EXPECT_EQ(enc.rc_buffer_size, 400000);
  // The initial buffer occupancy is three quarters of bufsize: 400000 × 3 / 4 = 300000.
  EXPECT_EQ(enc.rc_initial_buffer_occupancy, 300000);

  // Overrides are start,end,q groups separated by slashes. A positive q is a fixed qscale with
  // quality factor 1. A negative q gives qscale 0 and quality factor −q/100, so −50 gives 0.5.
  ASSERT_EQ(enc.rc_override_count, 2);
  const RcOverride& first = enc.rc_override[0];
  EXPECT_EQ(first.start_frame, 0);
  EXPECT_EQ(first.end_frame, 100);
  EXPECT_EQ(first.qscale, 5);
  EXPECT_FLOAT_EQ(first.quality_factor, 1.0f);
  const RcOverride& second = enc.rc_override[1];
  EXPECT_EQ(second.start_frame, 200);
  EXPECT_EQ(second.end_frame, 300);
  EXPECT_EQ(second.qscale, 0);
  EXPECT_FLOAT_EQ(second.quality_factor, 0.5f);
}

TEST_F(OutputFileTest, MalformedRateControlOverridesFailTheVideoStream) {
  OpenInput("clip.avi");
  // The three texts are a group of two numbers, a lone number, and a second group cut short. Each
  // fails on the same engine, since a failed output leaves nothing behind.
  for (const char* text : {"0,100", "7", "0,100,5/200"}) {
    SCOPED_TRACE(text);
    Set({{"rc_override", text}});
    EXPECT_EQ(engine_->OpenOutputFile(folder_.File("out.avi"), false), -1);
    EXPECT_EQ(engine_->LastErrMsg(), "new_video_stream fail: error parsing rc_override");
  }
}

TEST_F(OutputFileTest, QuantiserMatricesAreCopiedToTheEncoder) {
  OpenInput("clip.avi");
  std::string matrix;
  // The text is 64 comma-separated values, i + 7 for i = 1..64, so the first is 8 and the last 71.
  for (int i = 1; i <= 64; ++i) matrix += (i > 1 ? "," : "") + std::to_string(i + 7);
  Set({{"vcodec", "mpeg4"}, {"intra_matrix", matrix}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.avi"), false), 1) << engine_->LastErrMsg();
  const AVCodecContext& enc = *Engine().Stream(0, 0).enc_ctx;
  ASSERT_NE(enc.intra_matrix, nullptr);
  // The encoder holds its own copy of the matrix, not the option's buffer.
  EXPECT_NE(enc.intra_matrix, Opts().Fintra_matrix.get());
  EXPECT_EQ(enc.intra_matrix[0], 8);
  EXPECT_EQ(enc.intra_matrix[63], 71);
  // Only the intra matrix was given, so the inter matrix stays unset.
  EXPECT_EQ(enc.inter_matrix, nullptr);
}

TEST_F(OutputFileTest, ForcedKeyFramesAreKeptInMicrosecondsUntilTheEncoderHasATimeBase) {
  OpenInput("clip.avi");
  // 0.5, 1 and 00:00:02 parse to 500000, 1000000 and 2000000 µs. The conversion to the encoder's
  // time base waits until it is known, so the time base here is 1/AV_TIME_BASE.
  Set({{"vcodec", "mpeg4"}, {"force_key_frames", "0.5,1,00:00:02"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.avi"), false), 1) << engine_->LastErrMsg();
  const TAVOutputStream& ost = Engine().Stream(0, 0);
  EXPECT_EQ(ost.forced_kf_count, 3);
  EXPECT_EQ(ost.forced_kf_pts, (std::vector<int64_t>{500000, 1000000, 2000000}));
  EXPECT_EQ(ost.forced_kf_time_base.num, 1);
  EXPECT_EQ(ost.forced_kf_time_base.den, AV_TIME_BASE);
}

TEST_F(OutputFileTest, ForcedFormatMetadataTimeAndMuxerPreload) {
  OpenInput("clip.mpg");
  // f vob forces the muxer although .bin names no format, and the option is then consumed.
  Set({{"f", "vob"}, {"muxpreload", "0.25"}, {"timestamp", "2011-03-04 05:06:07"}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.bin"), false), 1) << engine_->LastErrMsg();
  AVFormatContext& output = Engine().Output(0);
  EXPECT_STREQ(output.oformat->name, "vob");
  EXPECT_TRUE(Opts().Flast_asked_format.empty());
  int64_t preload = 0;
  ASSERT_GE(media::ff::avutil.av_opt_get_int(output.priv_data, "preload", 0, &preload), 0);
  // muxpreload in seconds goes into the muxer's preload option in microseconds: 0.25 → 250000.
  EXPECT_EQ(preload, 250000);
  const AVDictionaryEntry* created = media::ff::avutil.av_dict_get(output.metadata, "creation_time", nullptr, 0);
  ASSERT_NE(created, nullptr);
  int64_t createdAt = 0;
  ASSERT_GE(media::ff::avutil.av_parse_time(&createdAt, created->value, 0), 0);
  // creation_time in the output metadata parses back, in whole seconds, to the recording timestamp
  // set by the timestamp option.
  EXPECT_EQ(createdAt / AV_TIME_BASE, Opts().Frecording_timestamp);
}

TEST_F(OutputFileTest, RefusalsOfTheFileItself) {
  struct TCase {
    const char* Format;
    std::string Path;
    std::string Expected;
  };
  const std::string missingFolder = folder_.File("missing/out.mp4");
  const std::string noNumber = folder_.File("chunk.webm");
  const std::string unknown = folder_.File("out.unknown-extension");
  // The cases are a folder that does not exist (ENOENT) and a webm_chunk name without a number.
  // They also cover an extension no muxer claims and a muxer name that does not exist, each
  // EINVAL. ErrorText joins the path and the library's reason.
  const TCase cases[] = {
      {"", missingFolder, media::ErrorText(missingFolder, AVERROR(ENOENT))},
      {"webm_chunk", noNumber, media::ErrorText(noNumber, AVERROR(EINVAL))},
      {"", unknown, media::ErrorText(unknown, AVERROR(EINVAL))},
      {"no-such-muxer", folder_.File("x.mp4"), media::ErrorText(folder_.File("x.mp4"), AVERROR(EINVAL))},
  };
  OpenInput("clip.avi");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    // Each case sets f; where it is empty, the output name alone decides the muxer.
    Set({{"f", c.Format}});
    EXPECT_EQ(engine_->OpenOutputFile(c.Path, false), -1);
    EXPECT_EQ(engine_->LastErrMsg(), c.Expected);
    // A refused file leaves no output entry and no streams.
    EXPECT_EQ(engine_->OutputFileCount(), 0);
    EXPECT_EQ(Engine().StreamCount(0), 0u);
  }
}

TEST_F(OutputFileTest, CapacityLimitsTheOutputFiles) {
  // The outputs have no streams, so only the count matters: four are accepted, a fifth is refused.
  for (int i = 1; i <= 4; ++i) {
    Set({{"vn", ""}, {"an", ""}});
    ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out" + std::to_string(i) + ".mp4"), false), i);
  }
  EXPECT_EQ(engine_->OpenOutputFile(folder_.File("out5.mp4"), false), -1);
  EXPECT_EQ(engine_->LastErrMsg(), "Too many output files.");
}

TEST_F(OutputFileTest, NewStreamOptionsAddToTheLastOutput) {
  OpenInput("clip.avi");
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("first.mkv"), false), 1);
  Set({{"an", ""}});
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("second.mkv"), false), 2);
  ASSERT_EQ(StreamTypes(1), (std::vector<AVMediaType>{kVideo}));
  // newaudio and newvideo add a stream to the last output, index 1, using the stream options set
  // just before them; output 0 is left as it was.
  Set({{"acodec", "copy"}, {"newaudio", ""}, {"vcodec", "mpeg4"}, {"newvideo", ""}});
  EXPECT_EQ(StreamTypes(0), (std::vector<AVMediaType>{kVideo, kAudio}));
  EXPECT_EQ(StreamTypes(1), (std::vector<AVMediaType>{kVideo, kAudio, kVideo}));
  // acodec copy preceded newaudio, so the added audio stream is copied; the added video gets mpeg4
  // and the next index, 2.
  EXPECT_EQ(Engine().Stream(1, 1).stream_copy, 1);
  EXPECT_EQ(Engine().Stream(1, 2).index, 2);
  EXPECT_STREQ(Engine().Stream(1, 2).enc->name, "mpeg4");
}

TEST_F(OutputFileTest, DataStreamsCanOnlyBeCopied) {
  OpenInput("clip.avi");
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("out.mkv"), false), 1);
  LoggedTexts();
  // newdata without dcodec copy is refused, and the same text is also logged.
  EXPECT_EQ(Refusal("newdata", ""), "Data stream encoding not supported yet (only streamcopy)");
  EXPECT_TRUE(Logged("Data stream encoding not supported yet (only streamcopy)"));

  // With dcodec copy, a data stream is appended as the output's last stream, and the copy option
  // is consumed.
  Set({{"dcodec", "copy"}, {"newdata", ""}});
  const AVFormatContext& output = Engine().Output(0);
  const TAVOutputStream& data = Engine().Stream(0, static_cast<int>(output.nb_streams) - 1);
  EXPECT_EQ(data.stream_copy, 1);
  EXPECT_EQ(data.enc_ctx->codec_type, AVMEDIA_TYPE_DATA);
  EXPECT_EQ(Opts().Fdata_stream_copy, 0);
}

TEST_F(OutputFileTest, CheckInputsWithAndWithoutJoin) {
  OpenInput("clip.mkv");
  OpenInput("video-only.mp4");
  int video = -1, audio = -1, data = -1, subtitle = -1;
  // check_inputs sets each kind to 1 when it may be offered, else 0. Without join, any input
  // offering a kind is enough; neither input offers data.
  Engine().check_inputs(video, audio, false, data, subtitle);
  EXPECT_EQ(std::vector<int>({video, audio, subtitle, data}), std::vector<int>({1, 1, 1, 0}));
  // With join every input must offer the kind, and video-only.mp4 lacks audio and subtitles, so
  // only video remains.
  Engine().check_inputs(video, audio, true, data, subtitle);
  EXPECT_EQ(std::vector<int>({video, audio, subtitle, data}), std::vector<int>({1, 0, 0, 0}));
}

TEST_F(OutputFileTest, JoinRefusesAFurtherOutputOnlyWithSeveralInputs) {
  OpenInput("clip.avi");
  // With a single input, join does not switch join mode on, so a further output is still allowed.
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("single.mkv"), true), 1);
  EXPECT_FALSE(engine_->JoinMode());
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("second.mkv"), false), 2);

  OpenInput("clip.mp4");
  // Two outputs already exist, so the joined one is 3; with two inputs, join mode is on.
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("joined.mkv"), true), 3);
  EXPECT_TRUE(engine_->JoinMode());
  const std::string refused = folder_.File("refused.mkv");
  // In join mode a further output is refused before its file is created.
  EXPECT_EQ(engine_->OpenOutputFile(refused, false), -1);
  EXPECT_EQ(engine_->LastErrMsg(), "Cannot join more than one output file.");
  EXPECT_FALSE(std::filesystem::exists(refused));
}

TEST_F(OutputFileTest, JoinGivesEveryInputAnEntryRepeatingTheFirstOutput) {
  OpenInput("clip.avi");
  OpenInput("clip.mp4");
  OpenInput("clip.mkv");
  // The inputs last 60 s, 90 s and an unknown time; the total of 150 s shows that an unknown
  // duration adds nothing.
  const int64_t durations[] = {60 * int64_t{AV_TIME_BASE}, 90 * int64_t{AV_TIME_BASE}, AV_NOPTS_VALUE};
  for (size_t i = 0; i < 3; ++i) engine_->Finput_files[i]->ctx->duration = durations[i];
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("joined.mkv"), true), 1) << engine_->LastErrMsg();
  // Only clip.mkv has subtitles: with join every input must offer a kind.
  ASSERT_EQ(StreamTypes(0), (std::vector<AVMediaType>{kVideo, kAudio}));

  // SetupJoin fills one output slot per input; slots 1 and 2 point at output 0 and get cloned
  // stream entries.
  engine_->SetupJoin();
  EXPECT_EQ(Opts().FTotalOutputDuration, 150 * int64_t{AV_TIME_BASE});
  ASSERT_EQ(engine_->OutputFileCount(), 3);
  for (int file = 1; file < 3; ++file) {
    EXPECT_EQ(engine_->Foutput_files[static_cast<size_t>(file)], engine_->Foutput_files[0]);
    ASSERT_EQ(Engine().StreamCount(file), 2u);
    for (int index = 0; index < 2; ++index) {
      SCOPED_TRACE(std::to_string(file) + "." + std::to_string(index));
      TAVOutputStream& origin = Engine().Stream(0, index);
      const TAVOutputStream& clone = Engine().Stream(file, index);
      EXPECT_EQ(clone.file_index, file);
      EXPECT_EQ(clone.index, index);
      // Clones share the muxer stream, encoder and scaler flags of their origin and record it in
      // join_origin.
      EXPECT_EQ(clone.st, origin.st);
      EXPECT_EQ(clone.enc, origin.enc);
      EXPECT_EQ(clone.sws_flags, origin.sws_flags);
      EXPECT_EQ(clone.join_origin, &origin);
      // A clone has no encoder context of its own; EncoderContext reaches the origin's through
      // join_origin.
      EXPECT_EQ(clone.enc_ctx, nullptr);
      EXPECT_EQ(clone.EncoderContext(), origin.enc_ctx.get());
    }
  }
  // The origin has no join_origin, so EncoderContext returns its own context.
  EXPECT_EQ(Engine().Stream(0, 0).join_origin, nullptr);
  EXPECT_EQ(Engine().Stream(0, 0).EncoderContext(), Engine().Stream(0, 0).enc_ctx.get());
}

TEST_F(OutputFileTest, JoinDropsAKindOneInputLacksAndHasNoTotalWithoutDurations) {
  OpenInput("clip.avi");
  OpenInput("video-only.mp4");
  // Every duration is unknown, which leaves no total to compute.
  for (auto& file : engine_->Finput_files) file->ctx->duration = AV_NOPTS_VALUE;
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("joined.mkv"), true), 1);
  // video-only.mp4 has no audio: the joined output has none either.
  EXPECT_EQ(StreamTypes(0), (std::vector<AVMediaType>{kVideo}));
  engine_->SetupJoin();
  EXPECT_EQ(engine_->OutputFileCount(), 2);
  // With no duration known, the total is −1.
  EXPECT_EQ(Opts().FTotalOutputDuration, -1);
}

TEST_F(OutputFileTest, SetupJoinOutsideJoinModeDoesNothing) {
  OpenInput("clip.avi");
  OpenInput("clip.mp4");
  ASSERT_EQ(engine_->OpenOutputFile(folder_.File("plain.mkv"), false), 1);
  // The total is recorded first, to show that SetupJoin leaves it unchanged outside join mode,
  // along with the output count.
  const int64_t total = Opts().FTotalOutputDuration;
  engine_->SetupJoin();
  EXPECT_EQ(engine_->OutputFileCount(), 1);
  EXPECT_EQ(Opts().FTotalOutputDuration, total);
}

}  // namespace
}  // namespace engine::testing

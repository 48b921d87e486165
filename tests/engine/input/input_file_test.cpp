// Opening input files: the streams of every container, the failures and
// their texts, the start-time seek and time-stamp offset, the total duration,
// discarding, forced decoders and formats, program selection, the options an
// open consumes and the registration of the file.

#include <bit>
#include <cstring>

#include "engine/output/open_file_registry.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/generated_media.h"

namespace engine {
namespace {

using testing::Fixture;
using testing::GeneratedMedia;

// Makes the protected per-file time-stamp offsets readable to the tests.
class TInputTestEngine : public testing::TTestEngine {
 public:
  using TTestEngine::TTestEngine;
  using TCustomFFmpeg::Finput_files_ts_offset;
};

class InputFileTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Capacity of 16 inputs; tests that need a fresh engine or a smaller limit replace in_
    // themselves.
    in_ = std::make_unique<TInputTestEngine>(16);
  }
  void TearDown() override {
    in_.reset();
    EngineTest::TearDown();
  }

  const TEngineOptions& In() const { return in_->Options(); }

  // 15 s of pictures (every one a key frame) starting at 1.4 s.
  static std::string LateStart() {
    // Five pictures a second for 15 s gives 75 pictures, 0.2 s apart, so a seek lands at most 0.2
    // s before its target.
    return GeneratedMedia("late-start.mkv",
                 "-f lavfi -i testsrc=size=64x48:rate=5:duration=15 -output_ts_offset 1.4 -c:v mjpeg");
  }

  // ASeconds of 8 kHz mono silence.
  static std::string Silence(int ASeconds) {
    // Named by its length, so each duration gets its own generated file.
    return GeneratedMedia("silence-" + std::to_string(ASeconds) + ".wav",
                 "-f lavfi -i anullsrc=r=8000:cl=mono -t " + std::to_string(ASeconds) + " -c:a pcm_u8");
  }

  // The presentation time in seconds of the first packet read from input 0.
  double FirstPacketSeconds() {
    // Reads straight from the first input's format context, not through the engine's reading.
    AVFormatContext* context = in_->Finput_files.at(0)->ctx.get();
    media::PacketPtr packet = media::MakePacket();
    int result;
    // Retries while the demuxer asks to try again; any other failure returns -1.
    while ((result = media::ff::avformat.av_read_frame(context, packet.get())) == AVERROR(EAGAIN)) {
    }
    if (result < 0) return -1;
    // pts times the stream time base gives seconds; for example, 1400 in a 1/1000 base gives 1.4.
    return static_cast<double>(packet->pts) * av_q2d(context->streams[packet->stream_index]->time_base);
  }

  // The media types of the stream records, one letter each (v, a, s; ? for others).
  std::string StreamKinds(size_t AFirst, size_t ACount) {
    std::string kinds;
    for (size_t i = AFirst; i < AFirst + ACount; ++i) {
      switch (in_->Finput_streams.at(i)->st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: kinds += 'v'; break;
        case AVMEDIA_TYPE_AUDIO: kinds += 'a'; break;
        case AVMEDIA_TYPE_SUBTITLE: kinds += 's'; break;
        default: kinds += '?'; break;
      }
    }
    return kinds;
  }

  // The decoder in the codec slot of the audio stream of input AFile.
  const AVCodec* AudioDecoderOf(int32_t AFile) {
    for (size_t i = 0; i < in_->Finput_streams.size(); ++i) {
      const TAVInputStream& ist = *in_->Finput_streams[i];
      // Finput_codecs runs parallel to Finput_streams, so index i gives the decoder of stream i.
      if (ist.file_index == AFile && ist.st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return in_->Finput_codecs[i];
    }
    // An input with no audio stream fails the test and returns nullptr.
    ADD_FAILURE() << "no audio stream in input " << AFile;
    return nullptr;
  }

  void Set(const std::string& AName, const std::string& AValue) { in_->SetExtOption(AName, AValue); }

  std::unique_ptr<TInputTestEngine> in_;  // made after the logger, gone before it
};

TEST_F(InputFileTest, EveryFixtureContainerOpensWithItsStreamsInTheInputTables) {
  const struct {
    const char* file;
    const char* kinds;
  } kFixtures[] = {
      {"clip.avi", "va"}, {"clip.mpg", "va"},       {"clip.wmv", "va"},          {"clip.vob", "va"},
      {"clip.3gp", "va"}, {"clip.mp4", "va"},       {"clip.rm", "va"},           {"clip.mov", "va"},
      {"clip.mkv", "vas"}, {"clip.flv", "av"},      {"audio-only.mp3", "a"},     {"video-only.mp4", "v"},
      {"pal-720x576.mpg", "va"}, {"odd-321x241.avi", "va"}, {"surround-5.1.mp4", "va"},
  };
  // Running start of each file's streams in the shared tables: clip.avi takes 0..1, clip.mpg 2..3,
  // and so on.
  size_t firstStream = 0;
  int32_t fileIndex = 0;
  for (const auto& f : kFixtures) {
    ASSERT_TRUE(in_->OpenInputFile(Fixture(f.file))) << f.file << ": " << in_->LastErrMsg();
    const TAVInputFile& file = *in_->Finput_files.back();
    // ist_index is where this file's streams begin in Finput_streams.
    EXPECT_EQ(file.ist_index, static_cast<int32_t>(firstStream)) << f.file;
    EXPECT_EQ(file.nb_streams, static_cast<int32_t>(std::strlen(f.kinds))) << f.file;
    EXPECT_EQ(StreamKinds(firstStream, file.nb_streams), f.kinds) << f.file;
    for (int i = 0; i < file.nb_streams; ++i) {
      const TAVInputStream& ist = *in_->Finput_streams.at(firstStream + i);
      EXPECT_EQ(ist.file_index, fileIndex) << f.file;
      EXPECT_EQ(ist.st, file.ctx->streams[i]) << f.file;
      // The record's flag is 1, and the stream itself is not discarded because no kind is disabled
      // here.
      EXPECT_EQ(ist.discard, 1) << f.file;
      EXPECT_EQ(ist.st->discard, AVDISCARD_DEFAULT) << f.file;
      // A decoder context of the stream's codec, with its decoder in the codec slot.
      ASSERT_TRUE(ist.dec_ctx) << f.file;
      EXPECT_EQ(ist.dec_ctx->codec_id, ist.st->codecpar->codec_id) << f.file << " " << i;
      // The decoder reads the stream's packets in the stream's own time base.
      EXPECT_EQ(av_cmp_q(ist.dec_ctx->pkt_timebase, ist.st->time_base), 0) << f.file;
      const AVCodec* decoder = in_->Finput_codecs.at(firstStream + i);
      ASSERT_NE(decoder, nullptr) << f.file << " " << i;
      EXPECT_EQ(decoder->id, ist.st->codecpar->codec_id) << f.file;
      EXPECT_EQ(ist.dec_ctx->codec, decoder) << f.file << ": the context is made for its decoder";
    }
    // After clip.mkv's three streams, for example, the next file starts three places further on.
    firstStream += static_cast<size_t>(file.nb_streams);
    ++fileIndex;
  }
  EXPECT_EQ(in_->Finput_streams.size(), firstStream);
  EXPECT_EQ(in_->Finput_codecs.size(), firstStream);
  // The last audio stream opened passed its layout and sample format on.
  const TAVInputStream& surround = *in_->Finput_streams.back();
  // The last file, surround-5.1.mp4, ends with its audio stream; six set bits in the layout mask
  // means six channels.
  EXPECT_EQ(std::popcount(static_cast<uint64_t>(In().Fchannel_layout)), 6);
  EXPECT_EQ(In().Faudio_sample_fmt, surround.dec_ctx->sample_fmt);
}

TEST_F(InputFileTest, TheFileDescriptionIsLoggedUnlessVerbosityIsNegative) {
  for (const int verbose : {1, 0, -1}) {
    // A fresh single-input engine for each level, so every pass opens input #0.
    in_ = std::make_unique<TInputTestEngine>(1);
    Set("v", std::to_string(verbose));
    (void)LoggedTexts();
    ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.avi"))) << in_->LastErrMsg();
    const std::string header = "Input #0, avi, from '" + Fixture("clip.avi") + "':";
    // The header is expected for levels 1 and 0 and absent for -1.
    EXPECT_EQ(Logged(header), verbose >= 0) << verbose;
  }
}

TEST_F(InputFileTest, AFileThatCannotBeUsedFailsWithItsNameAndTheReasonAndAddsNothing) {
  const std::string missing = Fixture("no-such-file.avi");
  const struct {
    std::string file;
    std::string errMsg;  // empty: the open's or the analysis' failure for the file name
  } kCases[] = {
      {missing, missing + ": No such file or directory"},
      {Fixture("text.mkv"), ""},
      {Fixture("empty.mp4"), ""},
      {Fixture("random.avi"), ""},
  };
  for (const auto& c : kCases) {
    // Options set for the failed file: only the codec names and the video
    // channel are used up.
    Set("vcodec", "mpeg4");
    Set("acodec", "mp3");
    Set("scodec", "subrip");
    Set("vc", "3");
    Set("ss", "5");
    Set("s", "64x48");
    Set("f", "");
    int hookCalls = 0;
    // Counts calls of the hook that runs between opening and stream analysis. Only a file that
    // opens but whose streams cannot be analysed reaches it.
    in_->SetOnBeforeFindStreamInfo([&](TCustomFFmpeg&, AVFormatContext*) { ++hookCalls; });
    EXPECT_FALSE(in_->OpenInputFile(c.file)) << c.file;
    const std::string& errMsg = in_->LastErrMsg();
    if (!c.errMsg.empty()) {
      EXPECT_EQ(errMsg, c.errMsg);
    } else {
      // Otherwise the message starts with the file name and a colon and has some reason after it.
      EXPECT_TRUE(errMsg.starts_with(c.file + ": ")) << errMsg;
      EXPECT_GT(errMsg.size(), c.file.size() + 2) << errMsg;
    }
    EXPECT_EQ(hookCalls, errMsg.ends_with(": could not find codec parameters") ? 1 : 0) << c.file;
    // A failed open adds no file, stream or codec entry.
    EXPECT_TRUE(in_->Finput_files.empty());
    EXPECT_TRUE(in_->Finput_streams.empty());
    EXPECT_TRUE(in_->Finput_codecs.empty());
    EXPECT_EQ(In().Fvideo_codec_name, "");
    EXPECT_EQ(In().Faudio_codec_name, "");
    EXPECT_EQ(In().Fsubtitle_codec_name, "");
    EXPECT_EQ(In().Fvideo_channel, 0);
    // The 5 s start time stays as 5000000 microseconds, and the frame size stays too, for the next
    // open.
    EXPECT_EQ(In().Fstart_time, 5000000);
    EXPECT_EQ(In().Fframe_width, 64);
    EXPECT_EQ(in_->FLastRead, INT64_MAX) << "no watch is left behind";
  }
}

TEST_F(InputFileTest, AForcedDecoderMustBeADecoderOfItsKindAndNotExperimental) {
  const std::string experimental =
      "decoder 'sonic' is experimental and might produce bad results.\r\n"
      "Add '-strict experimental' if you want to use it.";
  const struct {
    const char* option;
    const char* name;
    std::string errMsg;
  } kCases[] = {
      {"vcodec", "libx264", "Unknown decoder 'libx264'"},
      {"vcodec", "aac", "Invalid decoder type 'aac'"},
      {"acodec", "h264", "Invalid decoder type 'h264'"},
      {"scodec", "nosuchdecoder", "Unknown decoder 'nosuchdecoder'"},
      {"acodec", "sonic", experimental},
  };
  // Each case fails before a file is added, with an error text naming the decoder.
  for (const auto& c : kCases) {
    Set(c.option, c.name);
    EXPECT_FALSE(in_->OpenInputFile(Fixture("clip.mkv"))) << c.name;
    EXPECT_EQ(in_->LastErrMsg(), c.errMsg);
    EXPECT_TRUE(in_->Finput_files.empty());
  }
  // The strictness of the kind's codec options lets the experimental one through.
  Set("strict", "experimental");
  Set("acodec", "sonic");
  EXPECT_TRUE(in_->OpenInputFile(Fixture("clip.mkv"))) << in_->LastErrMsg();
}

TEST_F(InputFileTest, ANamedDecoderIsUsedInsteadOfTheDefaultOneForTheCodec) {
  // mp3 audio is decoded by "mp3float" unless "mp3" is asked for.
  Set("acodec", "mp3");
  ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.avi"))) << in_->LastErrMsg();
  ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.flv"))) << in_->LastErrMsg();
  // Input 0 gets the named decoder, and its format context records the MP3 codec id.
  EXPECT_STREQ(AudioDecoderOf(0)->name, "mp3");
  EXPECT_EQ(in_->Finput_files.at(0)->ctx->audio_codec_id, AV_CODEC_ID_MP3);
  EXPECT_STREQ(AudioDecoderOf(1)->name, "mp3float") << "the name was used up by the first input";
}

TEST_F(InputFileTest, AnUnknownForcedFormatRaisesAndAKnownOneIsUsedUp) {
  Set("f", "nosuchformat");
  // An unknown format name throws FFmpegException instead of returning false.
  try {
    in_->OpenInputFile(Fixture("clip.avi"));
    ADD_FAILURE() << "no exception";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Message(), "Unknown input format: \"nosuchformat\"");
  }
  // The name is kept after the throw, and no file was added.
  EXPECT_EQ(In().Flast_asked_format, "nosuchformat");
  EXPECT_TRUE(in_->Finput_files.empty());

  // A forced format that does not fit the file fails the open.
  Set("f", "mp3");
  EXPECT_FALSE(in_->OpenInputFile(Fixture("video-only.mp4")));
  // A known format is used up even though the open failed.
  EXPECT_EQ(In().Flast_asked_format, "");
  Set("f", "avi");
  ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.avi"))) << in_->LastErrMsg();
  // The forced demuxer is the one in the opened context.
  EXPECT_STREQ(in_->Finput_files.at(0)->ctx->iformat->name, "avi");
  EXPECT_EQ(In().Flast_asked_format, "");
}

TEST_F(InputFileTest, TheStartTimeSeeksFromTheFilesStartAndSetsItsTimeStampOffset) {
  const struct {
    const char* ss;
    const char* itsoffset;
    bool copyts;
    int64_t offset;
    double firstPacket;  // seconds; a backward seek lands on the key frame at or before it
  } kCases[] = {
      {"0", "0", false, -1400000, 1.4},
      {"10", "0", false, -11400000, 11.4},
      {"10", "2", true, 2000000, 11.4},
      {"0", "3", false, 3000000 - 1400000, 1.4},
  };
  // Without copyts the offset is itsoffset - (ss + 1.4 s) in microseconds: ss 10 gives -11400000,
  // and itsoffset 3 gives 3000000 - 1400000. With copyts only itsoffset counts, giving 2000000.
  for (const auto& c : kCases) {
    // A fresh engine per case, so the offset is always at index 0 and every option starts from its
    // default.
    in_ = std::make_unique<TInputTestEngine>(1);
    Set("ss", c.ss);
    Set("itsoffset", c.itsoffset);
    Set("copyts", c.copyts ? "1" : "0");
    ASSERT_TRUE(in_->OpenInputFile(LateStart())) << in_->LastErrMsg();
    EXPECT_EQ(in_->Finput_files_ts_offset.at(0), c.offset) << c.ss << " " << c.itsoffset;
    // The seek uses the start time up, leaving 0.
    EXPECT_EQ(In().Fstart_time, 0);
    const double first = FirstPacketSeconds();
    // The first packet lies within one picture (0.2 s) at or before the target; for ss 10 that is
    // between 11.2 and 11.4 s.
    EXPECT_LE(first, c.firstPacket + 1e-6) << c.ss;
    EXPECT_GT(first, c.firstPacket - 0.2 - 1e-6) << c.ss;
  }
}

TEST_F(InputFileTest, TheTotalDurationIsTheLongestInputUntilARecordingTimeIsSet) {
  // Both orders end at 90 s, so the total is the longest input rather than the last one opened.
  for (const auto& order : {std::pair{60, 90}, std::pair{90, 60}}) {
    in_ = std::make_unique<TInputTestEngine>(2);
    // -1 before any input is opened.
    EXPECT_EQ(In().FTotalOutputDuration, -1);
    ASSERT_TRUE(in_->OpenInputFile(Silence(order.first))) << in_->LastErrMsg();
    // Within 10 ms of the file's length in microseconds.
    EXPECT_NEAR(static_cast<double>(In().FTotalOutputDuration), order.first * 1e6, 1e4);
    ASSERT_TRUE(in_->OpenInputFile(Silence(order.second))) << in_->LastErrMsg();
    EXPECT_NEAR(static_cast<double>(In().FTotalOutputDuration), 90e6, 1e4);
    Set("t", "30");
    // A recording time replaces the total at once: 30 s gives 30000000.
    EXPECT_EQ(In().FTotalOutputDuration, 30000000);
  }
}

TEST_F(InputFileTest, DisablingAKindDiscardsItsStreamsOfEveryFollowingInput) {
  const struct {
    const char* option;
    const char* value;
    AVDiscard video, audio, subtitle;
  } kCases[] = {
      {"vn", "", AVDISCARD_ALL, AVDISCARD_DEFAULT, AVDISCARD_DEFAULT},
      {"an", "", AVDISCARD_DEFAULT, AVDISCARD_ALL, AVDISCARD_DEFAULT},
      {"sn", "", AVDISCARD_DEFAULT, AVDISCARD_DEFAULT, AVDISCARD_ALL},
      {"vdt", "8", AVDISCARD_NONREF, AVDISCARD_DEFAULT, AVDISCARD_DEFAULT},
  };
  for (const auto& c : kCases) {
    in_ = std::make_unique<TInputTestEngine>(2);
    // Set once, before both opens, so both copies of clip.mkv must show it.
    Set(c.option, c.value);
    ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.mkv"))) << in_->LastErrMsg();
    ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.mkv"))) << in_->LastErrMsg();
    for (const auto& ist : in_->Finput_streams) {
      const AVMediaType type = ist->st->codecpar->codec_type;
      const AVDiscard expected = type == AVMEDIA_TYPE_VIDEO ? c.video
                                 : type == AVMEDIA_TYPE_AUDIO ? c.audio
                                                              : c.subtitle;
      // vn, an and sn discard every stream of their kind; vdt 8 gives AVDISCARD_NONREF on video.
      EXPECT_EQ(ist->st->discard, expected) << c.option << " file " << ist->file_index << " type " << type;
      // The record's own flag stays 1 whatever the stream's discard.
      EXPECT_EQ(ist->discard, 1);
    }
  }
  // vdt was the last case, and its value is kept after both opens.
  EXPECT_EQ(In().Fvideo_discard, 8);
}

TEST_F(InputFileTest, TheInputOptionsAreUsedUpByASuccessfulOpen) {
  Set("f", "avi");
  Set("r", "10");
  Set("s", "64x48");
  Set("pix_fmt", "yuv420p");
  Set("ar", "22050");
  Set("ac", "2");
  Set("top", "1");
  Set("vc", "2");
  Set("vcodec", "mpeg4");
  Set("acodec", "mp3");
  Set("scodec", "subrip");
  // A generic option of video decoding ("lowres" through the video prefix:
  // plain "lowres" is also a private option of a decoder, which keeps it
  // from the general video options).
  Set("vlowres", "1");
  Set("vn", "");
  Set("itsoffset", "1");
  Set("threads", "3");
  ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.avi"))) << in_->LastErrMsg();
  // threads is not used up, so every stream's decoder context gets 3.
  for (const auto& ist : in_->Finput_streams) EXPECT_EQ(ist->dec_ctx->thread_count, 3);

  // The generic option reached the video decoder, which decodes at half size.
  const AVCodecContext& video = *in_->Finput_streams.at(0)->dec_ctx;
  EXPECT_EQ(video.lowres, 1);
  // Half of the 320x240 that the second open shows without lowres.
  EXPECT_EQ(video.width, 160);
  EXPECT_EQ(video.height, 120);

  EXPECT_EQ(In().Flast_asked_format, "");
  EXPECT_EQ(In().Fframe_rate.num, 0);
  EXPECT_EQ(In().Fframe_rate.den, 0);
  EXPECT_EQ(In().Fframe_width, 0);
  EXPECT_EQ(In().Fframe_height, 0);
  EXPECT_EQ(In().Fframe_pix_fmt, AV_PIX_FMT_NONE);
  EXPECT_EQ(In().Faudio_sample_rate, 0);
  EXPECT_EQ(In().Faudio_channels, 0);
  EXPECT_EQ(In().Ftop_field_first, -1);
  EXPECT_EQ(In().Fvideo_channel, 0);
  EXPECT_EQ(In().Fvideo_codec_name, "");
  EXPECT_EQ(In().Faudio_codec_name, "");
  EXPECT_EQ(In().Fsubtitle_codec_name, "");
  // No generic option names are left pending after the open.
  EXPECT_EQ(in_->FOptions.opt_name_count, 0);
  EXPECT_NE(in_->FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO], nullptr) << "a fresh store";
  // Options that no open consumes stay.
  EXPECT_TRUE(In().Fvideo_disable);
  EXPECT_EQ(In().Finput_ts_offset, 1000000);
  EXPECT_EQ(In().Fthread_count, 3);

  // The second open sees none of the consumed options: its video, stream index 2, decodes at full
  // width.
  ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.avi"))) << in_->LastErrMsg();
  EXPECT_EQ(in_->Finput_streams.at(2)->dec_ctx->lowres, 0);
  EXPECT_EQ(in_->Finput_streams.at(2)->dec_ctx->width, 320);
}

TEST_F(InputFileTest, PictureAndSoundParametersReachRawDemuxers) {
  const std::string video =
      GeneratedMedia("gray-32x24.raw", "-f lavfi -i testsrc=size=32x24:rate=5:duration=1 -pix_fmt gray -f rawvideo");
  Set("f", "rawvideo");
  Set("s", "32x24");
  Set("pix_fmt", "gray");
  Set("r", "5");
  // The options reach the raw demuxer, and the stream parameters match what was set.
  ASSERT_TRUE(in_->OpenInputFile(video)) << in_->LastErrMsg();
  const AVStream& picture = *in_->Finput_streams.at(0)->st;
  EXPECT_EQ(picture.codecpar->width, 32);
  EXPECT_EQ(picture.codecpar->height, 24);
  EXPECT_EQ(picture.codecpar->format, AV_PIX_FMT_GRAY8);
  EXPECT_EQ(av_cmp_q(picture.r_frame_rate, AVRational{5, 1}), 0);

  const std::string sound = GeneratedMedia("stereo-8k.raw", "-f lavfi -i sine=r=8000:d=1 -ac 2 -f s16le");
  // Sample rate and channel count come only from the options.
  Set("f", "s16le");
  Set("ar", "8000");
  Set("ac", "2");
  ASSERT_TRUE(in_->OpenInputFile(sound)) << in_->LastErrMsg();
  const AVStream& audio = *in_->Finput_streams.at(1)->st;
  EXPECT_EQ(audio.codecpar->sample_rate, 8000);
  EXPECT_EQ(audio.codecpar->ch_layout.nb_channels, 2);
}

TEST_F(InputFileTest, AProgramIdKeepsOnlyThatProgramOrFailsWhenAbsent) {
  // Program 7 holds the video stream, program 8 the audio stream.
  const std::string ts = GeneratedMedia("programs-7-8.ts",
                               "-f lavfi -i testsrc=size=64x48:rate=5:duration=1 -f lavfi -i sine=r=8000:d=1 "
                               "-map 0:v -map 1:a -c:v mpeg2video -c:a mp2 "
                               "-program program_num=7:st=0 -program program_num=8:st=1 -f mpegts");
  Set("programid", "99");
  // Program 99 does not exist: the open fails, the id stays set and no file is added.
  EXPECT_FALSE(in_->OpenInputFile(ts));
  EXPECT_EQ(in_->LastErrMsg(), "Specified program id not found");
  EXPECT_EQ(In().Fopt_programid, 99);
  EXPECT_TRUE(in_->Finput_files.empty());

  Set("programid", "7");
  ASSERT_TRUE(in_->OpenInputFile(ts)) << in_->LastErrMsg();
  // A successful open uses the id up.
  EXPECT_EQ(In().Fopt_programid, 0);
  const AVFormatContext& context = *in_->Finput_files.at(0)->ctx;
  ASSERT_EQ(context.nb_programs, 2u);
  for (unsigned p = 0; p < context.nb_programs; ++p) {
    // Every program but 7 is discarded.
    EXPECT_EQ(context.programs[p]->discard == AVDISCARD_ALL, context.programs[p]->id != 7) << context.programs[p]->id;
  }
  ASSERT_EQ(context.nb_streams, 2u);
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& stream = *context.streams[i];
    const bool video = stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // Only the video stream, which belongs to program 7, stays at AVDISCARD_DEFAULT.
    EXPECT_EQ(stream.discard, video ? AVDISCARD_DEFAULT : AVDISCARD_ALL) << i;
  }
}

TEST_F(InputFileTest, TheHookSeesTheOpenedContextBeforeTheStreamsAreAnalysed) {
  std::vector<std::pair<const TCustomFFmpeg*, AVFormatContext*>> calls;
  in_->SetOnBeforeFindStreamInfo(
      [&](TCustomFFmpeg& ASender, AVFormatContext* AContext) { calls.emplace_back(&ASender, AContext); });
  ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.mkv"))) << in_->LastErrMsg();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, in_.get());
  // Called once, with the engine itself and the very context later stored for the file.
  EXPECT_EQ(calls[0].second, in_->Finput_files.at(0)->ctx.get());
}

TEST_F(InputFileTest, AnOpenedLocalFileIsRegisteredAsInputWhileTheEngineLives) {
  const std::string path = Fixture("clip.flv");
  // The address of a local char stands for an engine other than in_.
  const char otherEngine = 0;
  ASSERT_TRUE(in_->OpenInputFile(path)) << in_->LastErrMsg();
  // While in_ holds the file, checking that path as an output for another engine returns this
  // text.
  EXPECT_EQ(CheckOutputFile(&otherEngine, path), path + ": output file is the same as an input file");
  in_.reset();
  // Destroying the engine unregisters the file, so the check returns empty.
  EXPECT_EQ(CheckOutputFile(&otherEngine, path), "");
}

TEST_F(InputFileTest, NoMoreInputsThanTheCapacity) {
  in_ = std::make_unique<TInputTestEngine>(1);
  ASSERT_TRUE(in_->OpenInputFile(Fixture("clip.avi"))) << in_->LastErrMsg();
  EXPECT_FALSE(in_->OpenInputFile(Fixture("clip.avi")));
  // The limit given at construction appears in the error text.
  EXPECT_EQ(in_->LastErrMsg(), "max input files 1 reached");
  EXPECT_EQ(in_->Finput_files.size(), 1u);
  // The tables still hold only the two streams of the first clip.avi.
  EXPECT_EQ(in_->Finput_streams.size(), 2u);
}

}  // namespace
}  // namespace engine

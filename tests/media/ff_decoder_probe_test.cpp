/*
 * Checks how TFFDecoder describes media inputs: what LoadFile or SetFileHandle gives in counters,
 * per-stream records, the file record and the text report. It also checks what the probe logs and
 * leaves in LastErrMsg when a file, stream or library is missing. Each ProbeTest owns a recording
 * logger and one probe, and Logged drains the recorded lines so each expectation sees only what
 * the calls before it logged. The failure paths tested here leave the probe in the empty state
 * that ExpectEmpty spells out. Attached inputs come from OpenInput and stay owned by the test, so
 * tests can damage them by hand and check that closing the probe leaves them open.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/decode/ff_decoder.h"
#include "media/io/file_utils.h"
#include "platform/dispatch.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "tests/media/media_libraries.h"

namespace media {
namespace {

using testing::MediaLibrariesTest;
using testing::RecordingLogger;

// Builds an absolute path under the fixtures folder, so FileName and the report can be compared
// with the exact string passed in.
std::string Fixture(const std::string& AName) { return std::string(VASK_FIXTURES_DIR) + "/" + AName; }

// A context opened the way the engine opens its inputs, owned by the test.
InputFormatContextPtr OpenInput(const std::string& APath) {
  AVFormatContext* context = nullptr;
  if (ff::avformat.avformat_open_input(&context, APath.c_str(), nullptr, nullptr) < 0) return nullptr;
  // Wrapping the context before stream analysis means the early return below destroys owned, so a
  // context whose analysis fails does not outlive this call.
  InputFormatContextPtr owned(context);
  if (ff::avformat.avformat_find_stream_info(context, nullptr) < 0) return nullptr;
  return owned;
}

// Shared base for the probe tests; the probe starts each test unloaded.
class ProbeTest : public MediaLibrariesTest {
 protected:
  // The lines logged since the last call, as "level|text".
  std::vector<std::string> Logged() {
    // Take empties the logger, which is why a second call right after returns nothing.
    std::vector<std::string> lines;
    for (const auto& line : log_.Take()) lines.push_back(std::to_string(line.level) + "|" + line.text);
    return lines;
  }
  // Builds an expected line in the same "level|text" shape that Logged produces, so the two
  // compare as plain strings.
  static std::string Line(TLogLevel ALevel, const std::string& AText) {
    return std::to_string(ALevel) + "|" + AText;
  }

  // The state of a probe with nothing loaded: before any load, after CloseFile and after a failed
  // LoadFile.
  void ExpectEmpty(const TFFDecoder& AProbe) {
    // Every counter and first-index query reports -1 rather than 0 here, so -1 can be told apart
    // from a loaded file that merely lacks a kind of stream.
    for (int counter : {AProbe.StreamCount(), AProbe.ProgramCount(), AProbe.AudioStreamCount(),
                        AProbe.VideoStreamCount(), AProbe.SubtitleStreamCount(), AProbe.FirstAudioStreamIndex(),
                        AProbe.FirstVideoStreamIndex(), AProbe.FirstSubtitleStreamIndex()}) {
      EXPECT_EQ(counter, -1);
    }
    EXPECT_EQ(AProbe.FileSize(), -1);
    EXPECT_EQ(AProbe.FileHandle(), nullptr);
    EXPECT_EQ(AProbe.ForceFormat(), "");
  }

  // Declared before the probe, so the logger is built before it and destroyed after it, and any
  // line the probe logs on destruction still has somewhere to go.
  RecordingLogger log_;
  TFFDecoder probe_;
};

// One expected description per fixture; -1 marks what the file lacks, as in audio-only.mp3 with no
// video size and no first video index.
struct FixtureCase {
  const char* file;
  const char* format;
  double seconds;  // as ffprobe reports it
  int streams, videos, audios, subtitles;
  int firstVideo, firstAudio, firstSubtitle;
  int width, height;
  int sampleRate, channels;
  double aspect;  // display aspect ratio of the first video stream
};

// Every clip runs 25 pictures a second. The H.263 picture of clip.3gp has
// 12:11 pixels, which make its 176x144 a 4:3 picture.
constexpr FixtureCase kFixtures[] = {
    {"clip.avi", "avi", 2.040, 2, 1, 1, 0, 0, 1, -1, 320, 240, 44100, 2, 4.0 / 3},
    {"clip.mpg", "mpeg", 2.011, 2, 1, 1, 0, 0, 1, -1, 320, 240, 44100, 2, 4.0 / 3},
    {"clip.wmv", "asf", 2.092, 2, 1, 1, 0, 0, 1, -1, 320, 240, 44100, 2, 4.0 / 3},
    {"clip.vob", "mpeg", 2.005, 2, 1, 1, 0, 0, 1, -1, 320, 240, 48000, 2, 4.0 / 3},
    {"clip.3gp", "mov,mp4,m4a,3gp,3g2,mj2", 2.0, 2, 1, 1, 0, 0, 1, -1, 176, 144, 22050, 1, 4.0 / 3},
    {"clip.mp4", "mov,mp4,m4a,3gp,3g2,mj2", 2.0, 2, 1, 1, 0, 0, 1, -1, 320, 240, 44100, 2, 4.0 / 3},
    {"clip.rm", "rm", 2.0, 2, 1, 1, 0, 0, 1, -1, 320, 240, 8000, 1, 4.0 / 3},
    {"clip.mov", "mov,mp4,m4a,3gp,3g2,mj2", 2.0, 2, 1, 1, 0, 0, 1, -1, 320, 240, 44100, 2, 4.0 / 3},
    {"clip.mkv", "matroska,webm", 2.003, 3, 1, 1, 1, 0, 1, 2, 320, 240, 48000, 2, 4.0 / 3},
    {"clip.flv", "flv", 2.025, 2, 1, 1, 0, 1, 0, -1, 320, 240, 44100, 2, 4.0 / 3},
    {"audio-only.mp3", "mp3", 2.038, 1, 0, 1, 0, -1, 0, -1, -1, -1, 44100, 2, -1},
    {"video-only.mp4", "mov,mp4,m4a,3gp,3g2,mj2", 2.0, 1, 1, 0, 0, 0, -1, -1, 320, 240, -1, -1, 4.0 / 3},
    {"pal-720x576.mpg", "mpeg", 2.010, 2, 1, 1, 0, 0, 1, -1, 720, 576, 48000, 2, 5.0 / 4},
    {"odd-321x241.avi", "avi", 2.040, 2, 1, 1, 0, 0, 1, -1, 321, 241, 44100, 2, 321.0 / 241},
    {"surround-5.1.mp4", "mov,mp4,m4a,3gp,3g2,mj2", 2.0, 2, 1, 1, 0, 0, 1, -1, 320, 240, 48000, 6, 4.0 / 3},
    {"pcm-u8.avi", "avi", 2.0, 2, 1, 1, 0, 0, 1, -1, 320, 240, 11025, 1, 4.0 / 3},
};

// One probe is reused across all fixtures, so each LoadFile must replace the previous file
// completely; CloseFile at the end must bring it back to the empty state.
TEST_F(ProbeTest, DescribesEveryFixture) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.file);
    const std::string path = Fixture(c.file);
    ASSERT_TRUE(probe_.LoadFile(path)) << probe_.LastErrMsg();
    EXPECT_EQ(probe_.FormatName(), c.format);
    EXPECT_FALSE(probe_.FormatLongName().empty());
    EXPECT_EQ(probe_.FileName(), path);
    // The reported size must equal the size on disk.
    EXPECT_EQ(probe_.FileSize(), GetFileSize(path));
    EXPECT_EQ(probe_.ForceFormat(), "");
    EXPECT_EQ(probe_.ProgramCount(), 0);
    const TFileStreamInfo file = probe_.FileStreamInfo();
    // Duration is in microseconds, so dividing by 1e6 gives seconds, compared within 50 ms of the
    // value in the table.
    EXPECT_NEAR(file.Duration / 1e6, c.seconds, 0.05);
    EXPECT_GE(file.StartTime, 0);
    EXPECT_GT(file.BitRate, 0);
    // Comparing the counts as one vector shows every mismatch in a single failure message.
    EXPECT_EQ(std::vector<int>({probe_.StreamCount(), probe_.VideoStreamCount(), probe_.AudioStreamCount(),
                                probe_.SubtitleStreamCount(), probe_.FirstVideoStreamIndex(),
                                probe_.FirstAudioStreamIndex(), probe_.FirstSubtitleStreamIndex()}),
              std::vector<int>({c.streams, c.videos, c.audios, c.subtitles, c.firstVideo, c.firstAudio,
                                c.firstSubtitle}));
    if (c.videos > 0) {
      const TVideoStreamInfo video = probe_.FirstVideoStreamInfo();
      EXPECT_EQ(video.Width, c.width);
      EXPECT_EQ(video.Height, c.height);
      // Each fixture runs at 25 pictures a second, so num over den must come to exactly 25.0.
      EXPECT_EQ(video.FrameRate.num * 1.0 / video.FrameRate.den, 25.0);
      // Display aspect includes the pixel shape: clip.3gp's 176x144 with 12:11 pixels gives
      // 2112/1584 = 1.333, while odd-321x241.avi has square pixels and keeps 321/241.
      EXPECT_NEAR(video.AspectRatio, c.aspect, 0.001);
      EXPECT_NE(video.PixFmt, AV_PIX_FMT_NONE);
      EXPECT_FALSE(video.CodecName.empty());
      EXPECT_TRUE(probe_.IsVideoStream(c.firstVideo));
    }
    if (c.audios > 0) {
      const TAudioStreamInfo audio = probe_.FirstAudioStreamInfo();
      EXPECT_EQ(audio.SampleRate, c.sampleRate);
      EXPECT_EQ(audio.Channels, c.channels);
      EXPECT_NE(audio.SampleFormat, AV_SAMPLE_FMT_NONE);
      EXPECT_FALSE(audio.CodecName.empty());
      EXPECT_TRUE(probe_.IsAudioStream(c.firstAudio));
    }
    // A clean load logs nothing, so any warning or error from these queries fails here.
    EXPECT_EQ(Logged(), std::vector<std::string>{});
  }
  probe_.CloseFile();
  ExpectEmpty(probe_);
}

// The stream records of one file in full, times in both scales.
TEST_F(ProbeTest, StreamRecordsOfTheMatroskaClip) {
  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.mkv"))) << probe_.LastErrMsg();
  const TVideoStreamInfo video = probe_.GetVideoStreamInfo(0);
  EXPECT_EQ(video.CodecName, "vp8(On2 VP8)");
  EXPECT_EQ(video.PixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.FrameRate.num, 25);
  EXPECT_EQ(video.FrameRate.den, 1);
  // StartTime 3 in the 1/1000 time base is 3 ms, and StartTimeScaled is the same instant in
  // microseconds: 3 * 1000000 / 1000 = 3000.
  EXPECT_EQ(video.StartTime, 3);  // milliseconds, the stream's time base
  EXPECT_EQ(video.StartTimeScaled, 3000);
  const AVRational base = probe_.FileHandle()->streams[0]->time_base;
  EXPECT_EQ(video.Duration, -1);  // Matroska gives streams no duration of their own
  EXPECT_EQ(video.DurationScaled, -1);
  EXPECT_EQ(base.num, 1);
  EXPECT_EQ(base.den, 1000);

  const TAudioStreamInfo audio = probe_.GetAudioStreamInfo(1);
  EXPECT_EQ(audio.CodecName, "vorbis(Vorbis)");
  EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_FLTP);
  // Index -1 asks for the first stream of that kind, here the subtitle at index 2.
  EXPECT_EQ(probe_.GetSubtitleStreamInfo(-1).CodecName, "srt(SubRip subtitle)");
  EXPECT_TRUE(probe_.IsSubtitleStream(2));

  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.mp4"))) << probe_.LastErrMsg();
  const TVideoStreamInfo mp4 = probe_.GetVideoStreamInfo(-1);
  const AVRational mp4Base = probe_.FileHandle()->streams[0]->time_base;
  EXPECT_EQ(mp4.CodecName, "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
  // Duration is in the stream's own time base: 2 seconds * den / num ticks, while DurationScaled
  // gives the same 2 seconds as 2000000 microseconds.
  EXPECT_EQ(mp4.Duration, 2 * mp4Base.den / mp4Base.num);
  EXPECT_EQ(mp4.DurationScaled, 2000000);
  EXPECT_EQ(Logged(), std::vector<std::string>{});
}

// film.mkv carries several sound and subtitle tracks whose disposition flags, language and title
// each end up in the track record.
TEST_F(ProbeTest, SoundAndSubtitleTracksCarryTheirIndexMarksAndTitle) {
  ASSERT_TRUE(probe_.LoadFile(Fixture("film.mkv"))) << probe_.LastErrMsg();
  const struct {
    int index;
    const char* language;
    bool isDefault, forced, comment;
    const char* title;
  } cases[] = {
      {1, "eng", false, false, false, ""}, {2, "ger", true, false, false, ""},
      {3, "eng", false, false, true, "Commentary"}, {4, "eng", false, false, false, ""},
      {5, "ger", false, true, false, ""}, {6, "fre", false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // Casting both branches to TTrackInfo gives the conditional one type, so both kinds of track
    // are checked through the same fields.
    const TTrackInfo track = probe_.IsAudioStream(c.index)
                                 ? static_cast<TTrackInfo>(probe_.GetAudioStreamInfo(c.index))
                                 : static_cast<TTrackInfo>(probe_.GetSubtitleStreamInfo(c.index));
    EXPECT_EQ(track.Index, c.index);
    EXPECT_EQ(track.Default, c.isDefault);
    EXPECT_EQ(track.Forced, c.forced);
    EXPECT_EQ(track.Comment, c.comment);
    EXPECT_FALSE(track.VisualImpaired);
    EXPECT_FALSE(track.HearingImpaired);
    EXPECT_EQ(track.Title, c.title);
  }
  // Index 4 is returned for -1 because it is the lowest-numbered subtitle stream.
  EXPECT_EQ(probe_.GetSubtitleStreamInfo(-1).Index, 4);  // the first one
  EXPECT_EQ(probe_.GetAudioStreamInfo(1).Language, "eng");
}

// A clip is loaded first to show that a failed load also drops the file already open.
TEST_F(ProbeTest, MissingFileLogsItsNameAndReasonAndLeavesTheProbeEmpty) {
  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.avi")));
  const std::string missing = Fixture("no-such-clip.avi");
  EXPECT_FALSE(probe_.LoadFile(missing));
  const std::string text = missing + ": No such file or directory";
  EXPECT_EQ(probe_.LastErrMsg(), text);
  // The failure is logged once, at error level, with the same text as LastErrMsg.
  EXPECT_EQ(Logged(), std::vector<std::string>{Line(llError, text)});
  ExpectEmpty(probe_);

  // On an empty probe the file record reports -1 for every number and empty strings for every
  // text, and the query itself logs one warning.
  const TFileStreamInfo info = probe_.FileStreamInfo();
  EXPECT_EQ(info.Duration, -1);
  for (int64_t number : {info.StartTime, info.Duration, int64_t{info.BitRate}, info.TimeStamp, int64_t{info.Year},
                         int64_t{info.Track}}) {
    EXPECT_EQ(number, -1);
  }
  EXPECT_EQ(info.Title + info.Author + info.Copyright + info.Comment + info.Album + info.Genre, "");
  EXPECT_EQ(Logged(), std::vector<std::string>{Line(llWarning, "file not loaded.")});
  EXPECT_EQ(probe_.LastErrMsg(), "file not loaded.");
}

// Every query of an empty probe gives its neutral result and one warning.
TEST_F(ProbeTest, QueriesOfAnEmptyProbeWarnThatNoFileIsLoaded) {
  // The ten queries below each log one "file not loaded." warning, which is why ten identical
  // lines are expected afterwards.
  EXPECT_EQ(probe_.GetFileName(), "");
  EXPECT_EQ(probe_.GetFormatName(), "");
  EXPECT_EQ(probe_.GetFormatLongName(), "");
  EXPECT_EQ(probe_.GetFileInfoText(), "file not loaded.");
  EXPECT_FALSE(probe_.IsAudioStream(0));
  EXPECT_FALSE(probe_.IsVideoStream(0));
  EXPECT_FALSE(probe_.IsSubtitleStream(0));
  EXPECT_EQ(probe_.GetAudioStreamInfo(0).SampleRate, -1);
  EXPECT_EQ(probe_.GetVideoStreamInfo(0).Width, -1);
  EXPECT_EQ(probe_.GetSubtitleStreamInfo(0).CodecName, "");
  EXPECT_EQ(Logged(), std::vector<std::string>(10, Line(llWarning, "file not loaded.")));
  ExpectEmpty(probe_);
}

// The format name is checked before anything is opened, so the refusal sets LastErrMsg without
// logging.
TEST_F(ProbeTest, UnknownForcedFormatIsRefusedWithoutALogLine) {
  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.avi")));
  EXPECT_FALSE(probe_.LoadFile(Fixture("clip.avi"), "no-such-format"));
  EXPECT_EQ(probe_.LastErrMsg(), "Unknown input format: no-such-format");
  EXPECT_EQ(Logged(), std::vector<std::string>{});
  ExpectEmpty(probe_);  // the previous file is closed in any case
}

// The forced format is remembered on the probe until CloseFile clears it, and each LoadFile
// replaces it.
TEST_F(ProbeTest, ForcedFormatIsUsedAndKept) {
  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.vob"), "mpeg")) << probe_.LastErrMsg();
  EXPECT_EQ(probe_.ForceFormat(), "mpeg");
  EXPECT_EQ(probe_.FormatName(), "mpeg");

  // Raw PCM read as such: the format decides, not the contents.
  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.vob"), "u8")) << probe_.LastErrMsg();
  // Read as raw unsigned 8-bit sound, the same bytes become a single audio stream.
  EXPECT_EQ(probe_.FormatName(), "u8");
  EXPECT_EQ(probe_.AudioStreamCount(), 1);

  probe_.CloseFile();
  EXPECT_EQ(probe_.ForceFormat(), "");
}

// A generated input has no size and no duration.
TEST_F(ProbeTest, InputWithoutDurationReportsMinusOne) {
  // With the lavfi format the name is a filter description rather than a path, so the input opens
  // with size 0, not -1, and the report prints N/A for the duration.
  ASSERT_TRUE(probe_.LoadFile("testsrc=size=64x48:rate=5:duration=1", "lavfi")) << probe_.LastErrMsg();
  EXPECT_EQ(probe_.FileStreamInfo().Duration, -1);
  EXPECT_EQ(probe_.FileSize(), 0);
  EXPECT_EQ(probe_.GetFirstVideoStreamInfo().Width, 64);
  EXPECT_NE(probe_.GetFileInfoText().find("Duration: N/A"), std::string::npos) << probe_.GetFileInfoText();
}

// Broken files are refused with their name and a reason; none crashes the probe.
TEST_F(ProbeTest, BrokenFilesAreRefusedWithTheirNameAndReason) {
  const struct {
    const char* file;
    const char* reason;
  } kCases[] = {
      {"empty.mp4", ": Invalid data found when processing input"},
      {"truncated.mp4", ": Invalid data found when processing input"},
      {"random.avi", ": Invalid data found when processing input"},
      {"text.mkv", ": Invalid data found when processing input"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = Fixture(c.file);
    EXPECT_FALSE(probe_.LoadFile(path));
    EXPECT_EQ(probe_.LastErrMsg(), path + c.reason);
    ExpectEmpty(probe_);
  }
  // Drains whatever the library logged for the broken inputs without pinning its wording.
  Logged();
}

TEST_F(ProbeTest, WrongStreamKindsAndIndexesGiveClearedRecordsAndErrors) {
  // With no video stream, asking for the first one (-1) gives a record with every field cleared
  // and one error line.
  ASSERT_TRUE(probe_.LoadFile(Fixture("audio-only.mp3")));
  const TVideoStreamInfo none = probe_.GetVideoStreamInfo(-1);
  EXPECT_EQ(none.Width, -1);
  EXPECT_EQ(none.Height, -1);
  EXPECT_EQ(none.AspectRatio, -1.0f);
  EXPECT_EQ(none.FrameRate.num, -1);
  EXPECT_EQ(none.FrameRate.den, -1);
  EXPECT_EQ(none.CodecName, "");
  EXPECT_EQ(Logged(), std::vector<std::string>{Line(llError, "no video stream.")});
  EXPECT_EQ(probe_.LastErrMsg(), "no video stream.");

  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.avi")));
  const int count = probe_.StreamCount();
  // count is one past the last valid index, the smallest index that is out of range.
  const std::string invalid = platform::Format("stream index #%d is invalid.", count);
  const struct {
    std::function<bool()> query;
    const char* message;
  } kCases[] = {
      {[&] { return probe_.IsVideoStream(count); }, invalid.c_str()},
      {[&] { return probe_.IsAudioStream(-1); }, "stream index #-1 is invalid."},
      {[&] { return probe_.IsSubtitleStream(0); }, nullptr},
      {[&] { return probe_.GetVideoStreamInfo(count).Width != -1; }, invalid.c_str()},
      {[&] { return probe_.GetAudioStreamInfo(count).Channels != -1; }, invalid.c_str()},
      {[&] { return probe_.GetSubtitleStreamInfo(count).CodecName != ""; }, invalid.c_str()},
      {[&] { return probe_.GetVideoStreamInfo(1).Width != -1; }, "stream #1 is not video stream."},
      {[&] { return probe_.GetAudioStreamInfo(0).SampleRate != -1; }, "stream #0 is not audio stream."},
      {[&] { return probe_.GetSubtitleStreamInfo(0).Language != ""; }, "stream #0 is not subtitle stream."},
      {[&] { return probe_.GetSubtitleStreamInfo(-1).CodecName != ""; }, "no subtitle stream."},
  };
  // A null message means the query returns false without logging: a valid index holding another
  // kind of stream is a plain answer, unlike an index out of range or a record requested for the
  // wrong kind.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message ? c.message : "no message");
    EXPECT_FALSE(c.query());
    // Each query logs at most one error line, so a second line would also fail here.
    EXPECT_EQ(Logged(), c.message ? std::vector<std::string>{Line(llError, c.message)} : std::vector<std::string>{});
  }
}

// SetFileHandle attaches a context the test owns; the probe reads its streams and size from it,
// and CloseFile only detaches it.
TEST_F(ProbeTest, ClosingAnAttachedProbeLeavesTheOwnersInputOpen) {
  InputFormatContextPtr input = OpenInput(Fixture("clip.mp4"));
  ASSERT_NE(input, nullptr);
  probe_.SetFileHandle(input.get());
  EXPECT_EQ(probe_.FileHandle(), input.get());
  EXPECT_EQ(probe_.StreamCount(), 2);
  EXPECT_EQ(probe_.FirstAudioStreamIndex(), 1);
  EXPECT_EQ(probe_.FileSize(), GetFileSize(Fixture("clip.mp4")));
  EXPECT_EQ(probe_.GetFirstVideoStreamInfo().Width, 320);

  // Attaching the pointer that is already attached changes nothing.
  probe_.SetFileHandle(input.get());  // the same input again: nothing happens
  EXPECT_EQ(probe_.FileHandle(), input.get());

  probe_.CloseFile();
  ExpectEmpty(probe_);
  // The owner's input still reads: the probe neither closed nor freed it.
  PacketPtr packet = MakePacket();
  // A successful read proves the context is still open and usable after the probe let go of it.
  EXPECT_EQ(ff::avformat.av_read_frame(input.get(), packet.get()), 0);
  EXPECT_EQ(input->nb_streams, 2u);

  // Loading a file of its own after an attached one leaves the owner's input alone too.
  probe_.SetFileHandle(input.get());
  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.avi")));
  EXPECT_NE(probe_.FileHandle(), input.get());
  // Clears the packet from the first read before it is filled again.
  ff::avcodec.av_packet_unref(packet.get());
  EXPECT_EQ(ff::avformat.av_read_frame(input.get(), packet.get()), 0);
}

// Both LoadFile and SetFileHandle throw platform::Exception naming the first missing library. The
// checks run codec, then format, then scaling library, as the first two cases show: each unloads
// two libraries but only the earlier one is named.
TEST_F(ProbeTest, MissingLibrariesAreNamedInOrder) {
  const struct {
    std::vector<TLibrary> unloaded;
    const char* message;
  } kCases[] = {
      {{avCodec, avFormat}, "LibAVCodec not loaded."},
      {{avFormat, swScale}, "LibAVFormat not loaded."},
      {{swScale}, "LibSwScale not loaded."},
  };
  // Opened before any library is unloaded, since OpenInput itself calls into the format library.
  InputFormatContextPtr input = OpenInput(Fixture("clip.avi"));
  ASSERT_NE(input, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    for (TLibrary lib : c.unloaded) FFLoaderInstance().Unload(lib);
    for (const auto& call : {std::function<void()>([&] { probe_.LoadFile(Fixture("clip.avi")); }),
                             std::function<void()>([&] { probe_.SetFileHandle(input.get()); })}) {
      try {
        call();
        ADD_FAILURE() << "no exception";
      } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), c.message);
      }
    }
    // Reloading after each case gives the next case and later tests a complete set of libraries
    // again.
    ASSERT_TRUE(FFLoaderInstance().Load(EncoderLibraries)) << FFLoaderInstance().LastErrMsg();
  }
  // Every call threw, so the probe never loaded anything and stays empty.
  ExpectEmpty(probe_);
}

// Records every OnBeforeFindStreamInfo call with its sender, its context and the thread it ran on.
class BeforeFindStreamInfoTest : public ProbeTest {
 protected:
  struct Call {
    TCustomDecoder* sender;
    AVFormatContext* context;
    std::thread::id thread;
  };
  std::vector<Call> calls_;

  void Listen() {
    probe_.SetOnBeforeFindStreamInfo([this](TCustomDecoder* ASender, AVFormatContext* AContext) {
      calls_.push_back({ASender, AContext, std::this_thread::get_id()});
    });
  }

  // Loads a clip on a worker thread while the main thread serves its calls.
  std::thread::id LoadOnWorker() {
    std::atomic<bool> done{false};
    // Written by the worker and read by the caller only after join, which makes the write visible.
    std::thread::id worker;
    std::thread thread([&] {
      worker = std::this_thread::get_id();
      EXPECT_TRUE(probe_.LoadFile(Fixture("clip.avi")));
      done = true;
    });
    // CheckSynchronize runs calls queued for the main thread; this is how a callback raised during
    // the worker's load can reach the main thread.
    while (!done) {
      platform::CheckSynchronize();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
    return worker;
  }
};

// The callback runs once per successful open, with the context that FileHandle returns afterwards.
TEST_F(BeforeFindStreamInfoTest, RaisedOnceWithTheOpenedInputBeforeAnalysis) {
  Listen();
  ASSERT_TRUE(probe_.LoadFile(Fixture("clip.avi")));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].sender, &probe_);
  EXPECT_EQ(calls_[0].context, probe_.FileHandle());

  EXPECT_FALSE(probe_.LoadFile(Fixture("no-such-clip.avi")));
  EXPECT_EQ(calls_.size(), 1u);  // not for a file that does not open
}

// By default the callback runs on the main thread; after SetTriggerEventInMainThread(false) it
// runs on the loading thread itself.
TEST_F(BeforeFindStreamInfoTest, ReachesTheMainThreadUnlessToldOtherwise) {
  Listen();
  const std::thread::id main = std::this_thread::get_id();
  LoadOnWorker();
  probe_.SetTriggerEventInMainThread(false);
  const std::thread::id worker = LoadOnWorker();
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].thread, main);
  EXPECT_EQ(calls_[1].thread, worker);
}

// An attached input with a damaged time base, metadata and pixel shapes set
// by hand.
class AttachedInputTest : public ProbeTest {
 protected:
  // Each test opens its own clip.avi, so the damage done by hand does not carry into another test.
  void SetUp() override {
    ProbeTest::SetUp();
    input_ = OpenInput(Fixture("clip.avi"));
    ASSERT_NE(input_, nullptr);
  }
  // Stream 0 of clip.avi is its video stream.
  AVStream& Video() { return *input_->streams[0]; }

  InputFormatContextPtr input_;
};

// A zero denominator is replaced by the numerator, or by 1 when the numerator is also 0: 1/0
// becomes 1/1, 0/0 becomes 0/1 and 7/0 becomes 7/7. The change lands in the owner's stream itself.
TEST_F(AttachedInputTest, ZeroTimeBaseDenominatorIsCorrectedInPlace) {
  const struct {
    AVRational damaged;
    AVRational corrected;
  } kCases[] = {{{1, 0}, {1, 1}}, {{0, 0}, {0, 1}}, {{7, 0}, {7, 7}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.damaged.num);
    Video().time_base = c.damaged;
    probe_.SetFileHandle(input_.get());
    probe_.GetVideoStreamInfo(0);
    EXPECT_EQ(Video().time_base.num, c.corrected.num);
    EXPECT_EQ(Video().time_base.den, c.corrected.den);
    // Detaching before the next case makes each SetFileHandle a fresh attach rather than a repeat
    // of the same pointer.
    probe_.CloseFile();
  }
}

// Aspect is width * sar.num / (height * sar.den): 320x240 at 16:15 gives 5120/3600 = 64/45. A 1:0
// or 0:1 sample ratio counts as square pixels, so 4:3 remains.
TEST_F(AttachedInputTest, AspectRatioFollowsTheSampleAspectRatio) {
  const struct {
    AVRational sar;
    float ratio;
  } kCases[] = {
      {{1, 1}, 4.0f / 3}, {{2, 1}, 8.0f / 3}, {{16, 15}, 64.0f / 45}, {{1, 0}, 4.0f / 3}, {{0, 1}, 4.0f / 3}};
  probe_.SetFileHandle(input_.get());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ratio);
    // The probe reads the stream's parameters on each query, so changing them after attaching is
    // seen.
    Video().codecpar->sample_aspect_ratio = c.sar;
    EXPECT_FLOAT_EQ(probe_.GetVideoStreamInfo(0).AspectRatio, c.ratio);
  }
}

// Metadata is set on the owner's context before attaching. The upper-case TITLE still fills Title,
// and the report keeps the key as written.
TEST_F(AttachedInputTest, MetadataFillsTheFileRecordAndTheReport) {
  AVDictionary** metadata = &input_->metadata;
  for (const auto& [key, value] :
       std::vector<std::pair<const char*, const char*>>{{"TITLE", "Clip"},
                                                        {"author", "Someone"},
                                                        {"copyright", "(c) 2011"},
                                                        {"comment", "a comment"},
                                                        {"album", "Fixtures"},
                                                        {"genre", "Test"},
                                                        {"year", "2011"},
                                                        {"track", "3/12"},
                                                        {"creation_time", "2011-05-06T07:08:09.000000Z"}}) {
    ff::avutil.av_dict_set(metadata, key, value, 0);
  }
  ff::avutil.av_dict_set(&Video().metadata, "language", "eng", 0);
  probe_.SetFileHandle(input_.get());
  const TFileStreamInfo info = probe_.GetFileStreamInfo();
  EXPECT_EQ(info.Title, "Clip");
  EXPECT_EQ(info.Author, "Someone");
  EXPECT_EQ(info.Copyright, "(c) 2011");
  EXPECT_EQ(info.Comment, "a comment");
  EXPECT_EQ(info.Album, "Fixtures");
  EXPECT_EQ(info.Genre, "Test");
  EXPECT_EQ(info.Year, 2011);
  EXPECT_EQ(info.Track, 3);
  // creation_time is parsed as UTC and given as seconds since the Unix epoch.
  EXPECT_EQ(info.TimeStamp, 1304665689);
  EXPECT_EQ(probe_.GetVideoStreamInfo(0).Language, "eng");

  const std::string text = probe_.GetFileInfoText();
  // Stream metadata appears in the report both in the stream's header, as (eng), and as its own
  // indented line.
  for (const char* part : {"  Metadata:\n", "    TITLE           : Clip\n", "Stream #0.0(eng): Video: ",
                           "    language        : eng\n", "  Time stamp: 2011-05-0"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }

  // A year that is not a number, or a track that has been removed, gives 0 rather than -1, since a
  // file is still loaded.
  ff::avutil.av_dict_set(metadata, "year", "MMXI", 0);
  ff::avutil.av_dict_set(metadata, "track", nullptr, 0);
  EXPECT_EQ(probe_.GetFileStreamInfo().Year, 0);
  EXPECT_EQ(probe_.GetFileStreamInfo().Track, 0);
}

// The report follows the library's dump layout, with the size in KB and the 1/1000 time base shown
// as 1k tbn.
TEST_F(ProbeTest, InfoTextDescribesTheFileAndEveryStream) {
  const std::string path = Fixture("clip.mkv");
  ASSERT_TRUE(probe_.LoadFile(path));
  const std::string text = probe_.GetFileInfoText();
  for (const std::string& part : std::vector<std::string>{
           "Input #0, matroska,webm, from '" + path + "':\n",
           "  Format: matroska,webm (Matroska / WebM)\n",
           "  File size: 59.95 KB\n",
           "  Duration: 00:00:02.003, start: 0.000000, bitrate: ",
           "  Stream #0.0: Video: vp8(On2 VP8), yuv420p, 320x240, 25 fps, 25 tbr, 1k tbn\n",
           "  Stream #0.1: Audio: vorbis(Vorbis), 48000 Hz, 2 channels (stereo), fltp",
           "  Stream #0.2: Subtitle: srt(SubRip subtitle), 1k tbn\n",
       }) {
    // Each expected part is searched for on its own, so a failure prints the missing part and the
    // whole text.
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
  EXPECT_EQ(Logged(), std::vector<std::string>{});
}

}  // namespace
}  // namespace media

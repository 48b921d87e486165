// The sound and subtitle tracks an output record lists, driven as a host
// drives the component (AddTaskOpenedAtStart with side inputs) and read
// back with ffprobe and ffmpeg: codecs, languages, dispositions, the cue
// texts and times; side files in other encodings, a side file that cannot
// be opened, a cut start, a frame-rate change, a subtitle packet that does
// not decode, and a side file of 100 000 cues.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/platform/watchdog.h"

namespace encoder {
namespace {

using platform::testing::TWatchdog;
using testing::EncoderTest;
using testing::Fixture;
using testing::WaitUntil;

// What a shell command prints.
std::string CommandOutput(const std::string& ACommand) {
  // pclose, as the deleter, closes the pipe and waits for the command when the function returns. A
  // failed popen leaves the pointer null, so the loop never reads and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(ACommand.c_str(), "r"), pclose);
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, got);
  return text;
}

// Every stream of APath as "codec,type,default,forced[,language]", one a line.
std::string Streams(const std::string& APath) {
  // With csv=p=0 each line holds bare values. Dispositions print as 0 or 1, and a stream without a
  // language tag has no fifth field, as in "mpeg4,video,0,0".
  return CommandOutput("ffprobe -v error -show_entries "
                       "stream=codec_type,codec_name:stream_tags=language:stream_disposition=default,forced "
                       "-of csv=p=0 '" + APath + "'");
}

// Subtitle stream AIndex of APath as SubRip text (numbers, times, texts),
// its times from the first picture of the file (the muxers may move the
// whole file's clock).
std::string Cues(const std::string& APath, int AIndex) {
  // The start time, in seconds, of the first video stream. It is empty when there is none.
  const std::string picture = CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=start_time "
                                            "-of csv=p=0 '" + APath + "'");
  // Only the first line is kept, and it is negated so that -itsoffset moves the file back by the
  // first picture's start. For example, a start of "0.2" gives "-0.2". With no picture the offset
  // is 0.
  const std::string offset = picture.empty() ? "0" : "-" + picture.substr(0, picture.find('\n'));
  // -copyts keeps the file's own times, so only the offset shifts them. "0:s:N" picks the Nth
  // subtitle stream. With 2>&1, ffmpeg's errors land in the returned text and show up as a
  // mismatch.
  return CommandOutput("ffmpeg -v error -copyts -itsoffset " + offset + " -i '" + APath + "' -map 0:s:" +
                       std::to_string(AIndex) + " -f srt - 2>&1");
}

// Builds a record as a host lists it. Input 0 is the main file, and 1 onward are the side inputs
// in the order given. An empty codec leaves the choice to the container: the container test shows
// that text subtitles then become its own kind.
TTrackMap Track(AVMediaType AKind, int AInput, int AStream, const std::string& ACodec, const std::string& ALanguage,
                bool ADefault = false, bool AForced = false) {
  TTrackMap track;
  track.Kind = AKind;
  track.Input = AInput;
  track.Stream = AStream;
  track.Codec = ACodec;
  track.Language = ALanguage;
  track.Default = ADefault;
  track.Forced = AForced;
  return track;
}

constexpr AVMediaType kSound = AVMEDIA_TYPE_AUDIO;
constexpr AVMediaType kText = AVMEDIA_TYPE_SUBTITLE;

class TrackMapTest : public EncoderTest {
 protected:
  // The film (or AInput) converted into AOutput with AOptions and the side
  // inputs; the task's end.
  TTerminateInfo Convert(const std::string& AOutput, const TOutputOptions& AOptions,
                         const std::vector<TInputOptions>& AExtra = {}, const std::string& AInput = "") {
    const std::string input = AInput.empty() ? Fixture("film.mkv") : AInput;
    TCustomEncoder encoder;
    TOutputOptions options = AOptions;
    // Mpeg4 is used when a case names no video codec, which is why the expected streams start with
    // "mpeg4,video".
    if (options.VideoCodec.empty()) options.VideoCodec = "mpeg4";
    // EXPECT rather than ASSERT: a refused task is reported, and RunToEnd's result then shows how
    // the run ended.
    EXPECT_EQ(encoder.AddTaskOpenedAtStart(input, TInputOptions{}, AOutput, options, AExtra), 0)
        << encoder.LastErrMsg();
    return testing::RunToEnd(encoder);
  }

  std::string Write(const std::string& AName, const std::string& ABytes) {
    // Binary mode writes the bytes as given: zero bytes and CR LF pairs stay unchanged.
    std::ofstream(Out(AName), std::ios::binary) << ABytes;
    return Out(AName);
  }

  // ExtOptions carries options for opening that input, such as "sub_charenc=GB18030" for a side
  // file in another encoding.
  static TInputOptions Side(const std::string& APath, const std::string& AExtOptions = "") {
    TInputOptions side;
    side.FileName = APath;
    side.ExtOptions = AExtOptions;
    return side;
  }
};

TEST_F(TrackMapTest, MatroskaTakesCopiedAndConvertedTracksInTheListedOrder) {
  TWatchdog watchdog(120, "the Matroska tracks");
  TOutputOptions options;
  options.AudioCodec = "aac";
  // German sound copied and default; English sound converted to aac. German forced subtitle
  // copied; French ASS converted to srt. English stream 4 with no codec and no language, which
  // comes back as ass without a language field.
  options.Tracks = {Track(kSound, 0, 2, "copy", "ger", true), Track(kSound, 0, 1, "", "eng"),
                    Track(kText, 0, 5, "copy", "ger", false, true), Track(kText, 0, 6, "srt", "fre"),
                    Track(kText, 0, 4, "", "")};
  const std::string out = Out("tracks.mkv");
  const TTerminateInfo end = Convert(out, options);
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  EXPECT_TRUE(end.TrackNotes.empty());
  // The streams appear in the listed order, not the order of the source.
  EXPECT_EQ(Streams(out),
            "mpeg4,video,0,0\n"
            "ac3,audio,1,0,ger\n"
            "aac,audio,0,0,eng\n"
            "subrip,subtitle,0,1,ger\n"
            "subrip,subtitle,0,0,fre\n"
            "ass,subtitle,0,0\n");
  // Subtitle 0 is the German "Hallo" cue, subtitle 2 the English one.
  EXPECT_EQ(Cues(out, 0), "1\n00:00:00,205 --> 00:00:01,005\nHallo\n\n");
  // Only the first French cue's number and times and its word are checked, not its whole text.
  EXPECT_EQ(Cues(out, 1).rfind("1\n00:00:01,005 --> 00:00:01,805\n", 0), 0u);
  EXPECT_NE(Cues(out, 1).find("Bonjour"), std::string::npos);
  EXPECT_EQ(Cues(out, 2), "1\n00:00:00,505 --> 00:00:01,505\nHello\n\n");
}

// Text subtitles become each container's own kind when the track names no codec.
struct TContainerCase {
  const char* Name;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* Streams;
};

// Runs the same tracks through each container named in the parameters.
class TrackContainerTest : public TrackMapTest, public ::testing::WithParamInterface<TContainerCase> {};

TEST_P(TrackContainerTest, TextSubtitlesBecomeTheContainersKind) {
  TWatchdog watchdog(120, GetParam().Name);
  TOutputOptions options;
  options.VideoCodec = GetParam().VideoCodec;
  options.AudioCodec = GetParam().AudioCodec;
  // English sound stream 3, the French ASS subtitle, and the English subtitle marked default. None
  // names a codec, so each container picks its own.
  options.Tracks = {Track(kSound, 0, 3, "", "eng", true), Track(kText, 0, 6, "", "fre"),
                    Track(kText, 0, 4, "", "eng", true)};
  const std::string out = Out(std::string("tracks.") + GetParam().Name);
  const TTerminateInfo end = Convert(out, options);
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  // The message is built only when the check fails, that is, only when TrackNotes[0] exists.
  EXPECT_TRUE(end.TrackNotes.empty()) << end.TrackNotes[0];
  EXPECT_EQ(Streams(out), GetParam().Streams);
  EXPECT_EQ(Cues(out, 0).rfind("1\n00:00:01,005 --> 00:00:01,805\n", 0), 0u);
  EXPECT_NE(Cues(out, 0).find("Bonjour"), std::string::npos);
  EXPECT_EQ(Cues(out, 1), "1\n00:00:00,505 --> 00:00:01,505\nHello\n\n");
}

// Per container: mp4 marks its video default and tags it "und", and webm and mkv do not. The
// subtitles become mov_text, webvtt or ass. The test name comes from Name.
INSTANTIATE_TEST_SUITE_P(Containers, TrackContainerTest,
                         ::testing::Values(TContainerCase{"mp4", "mpeg4", "aac",
                                                          "mpeg4,video,1,0,und\naac,audio,1,0,eng\n"
                                                          "mov_text,subtitle,0,0,fre\nmov_text,subtitle,1,0,eng\n"},
                                           TContainerCase{"webm", "libvpx", "libvorbis",
                                                          "vp8,video,0,0\nvorbis,audio,1,0,eng\n"
                                                          "webvtt,subtitle,0,0,fre\nwebvtt,subtitle,1,0,eng\n"},
                                           TContainerCase{"mkv", "mpeg4", "aac",
                                                          "mpeg4,video,0,0\naac,audio,1,0,eng\n"
                                                          "ass,subtitle,0,0,fre\nass,subtitle,1,0,eng\n"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TrackMapTest, SideFilesInOtherEncodingsReadAsTheirTextAndOneThatCannotOpenIsLeftOut) {
  TWatchdog watchdog(120, "side files");
  // 你好 in GB18030, and "Grüße" as UTF-16 with its byte order mark.
  const std::string gb = Write("film.zh.srt", "1\n00:00:00,300 --> 00:00:01,200\n\xC4\xE3\xBA\xC3\n\n");
  std::string utf16 = "\xFF\xFE";
  // Each ASCII character is followed by a zero byte, after the byte order mark.
  for (char c : std::string("1\r\n00:00:00,400 --> 00:00:01,100\r\nGr")) utf16 += std::string{c, '\0'};
  // The length is given because the literal holds zero bytes, which would end it as a plain C
  // string.
  utf16 += std::string("\xFC\0\xDF\0e\0\r\0\n\0\r\0\n\0", 14);
  const std::string wide = Write("film.de.srt", utf16);
  TOutputOptions options;
  options.AudioCodec = "aac";
  options.Tracks = {Track(kSound, 0, 1, "", "eng"), Track(kText, 1, 0, "", "chi"), Track(kText, 2, 0, "", "fre"),
                    Track(kText, 3, 0, "", "ger")};
  const std::string out = Out("side.mkv");
  const TTerminateInfo end = Convert(
      out, options, {Side(gb, "sub_charenc=GB18030"), Side(Out("film.fr.srt")), Side(wide)});
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  // Only the missing file yields a note; the other two side inputs keep their tracks.
  ASSERT_EQ(end.TrackNotes.size(), 1u);
  EXPECT_EQ(end.TrackNotes[0], "film.fr.srt left out: no such file or directory");
  // The French track is gone. The two survivors named no codec, so matroska makes them ass.
  EXPECT_EQ(Streams(out), "mpeg4,video,0,0\naac,audio,0,0,eng\nass,subtitle,0,0,chi\nass,subtitle,0,0,ger\n");
  EXPECT_EQ(Cues(out, 0), "1\n00:00:00,300 --> 00:00:01,200\n\xE4\xBD\xA0\xE5\xA5\xBD\n\n");
  EXPECT_EQ(Cues(out, 1), "1\n00:00:00,400 --> 00:00:01,100\nGr\xC3\xBC\xC3\x9F" "e\n\n");
}

// A cut start and a frame-rate change, for converted and copied subtitles.
struct TTimingCase {
  const char* Name;
  // 1000000 is a cut of one second.
  int64_t Start;  // microseconds, or AV_NOPTS_VALUE
  const char* FrameRate;
  const char* Codec;
  const char* Film;  // the film's English cue
  const char* Side;  // the side file's cues
};

class TrackTimingTest : public TrackMapTest, public ::testing::WithParamInterface<TTimingCase> {};

// The film's English subtitle and a side file, both converted to srt or both copied, with the cut
// or the new frame rate applied.
TEST_P(TrackTimingTest, SubtitlesKeepTheirTimesOnThePicturesClock) {
  const TTimingCase& timing = GetParam();
  TWatchdog watchdog(120, timing.Name);
  const std::string side = Write("side.srt",
                                 "1\n00:00:00,100 --> 00:00:00,900\nEarly\n\n"
                                 "2\n00:00:01,500 --> 00:00:01,900\nLate\n\n"
                                 "3\n00:00:10,000 --> 00:00:11,000\nTen\n\n");
  TOutputOptions options;
  options.AudioCodec = "aac";
  options.TimeStart = timing.Start;
  options.FrameRate = timing.FrameRate;
  // The side track is tagged "und".
  options.Tracks = {Track(kText, 0, 4, timing.Codec, "eng"), Track(kText, 1, 0, timing.Codec, "und")};
  const std::string out = Out("timing.mkv");
  const TTerminateInfo end = Convert(out, options, {Side(side)});
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  EXPECT_EQ(Cues(out, 0), timing.Film);
  EXPECT_EQ(Cues(out, 1), timing.Side);
}

constexpr const char* kFilmCue = "1\n00:00:00,505 --> 00:00:01,505\nHello\n\n";
// With a one-second cut, the film cue at 0.505 to 1.505 s would start at -0.495 s; it starts at 0
// and ends at 0.505.
constexpr const char* kFilmCueCut = "1\n00:00:00,000 --> 00:00:00,505\nHello\n\n";
constexpr const char* kSideCues =
    "1\n00:00:00,100 --> 00:00:00,900\nEarly\n\n2\n00:00:01,500 --> 00:00:01,900\nLate\n\n"
    "3\n00:00:10,000 --> 00:00:11,000\nTen\n\n";
// "Early" ends at 0.9 s, before the cut, and is gone. "Late" at 1.5 to 1.9 s becomes 0.5 to 0.9,
// "Ten" becomes 9 to 10 s, and the cues are numbered again from 1.
constexpr const char* kSideCuesCut = "1\n00:00:00,500 --> 00:00:00,900\nLate\n\n2\n00:00:09,000 --> 00:00:10,000\nTen\n\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackTimingTest,
    ::testing::Values(TTimingCase{"CutConverted", 1000000, "", "srt", kFilmCueCut, kSideCuesCut},
                      TTimingCase{"CutCopied", 1000000, "", "copy", kFilmCueCut, kSideCuesCut},
                      TTimingCase{"RateConverted", AV_NOPTS_VALUE, "25", "srt", kFilmCue, kSideCues},
                      TTimingCase{"RateCopied", AV_NOPTS_VALUE, "25", "copy", kFilmCue, kSideCues}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TrackMapTest, ASubtitleTrackThatFailsToDecodeIsDroppedAndTheFilmGoesOn) {
  TWatchdog watchdog(120, "a broken subtitle packet");
  // The second cue is not UTF-8: its decoder refuses it.
  const std::string srt = Write("bad.srt",
                                "1\n00:00:00,200 --> 00:00:00,600\nFirst\n\n"
                                "2\n00:00:01,000 --> 00:00:01,300\n\xFF\xFE\xC0 broken\n\n"
                                "3\n00:00:01,500 --> 00:00:01,900\nThird\n\n");
  const std::string broken = Out("broken.mkv");
  // Only the first audio is kept, so the test reads the subtitle as stream 2 of broken.mkv.
  ASSERT_EQ(std::system(("ffmpeg -v error -i '" + Fixture("film.mkv") + "' -i '" + srt +
                         "' -map 0:v -map 0:a:0 -map 1:s -c copy -metadata:s:s:0 language=eng '" + broken + "'")
                            .c_str()),
            0);
  TOutputOptions options;
  options.AudioCodec = "aac";
  // Stream 2 listed twice: once decoded (no codec named) and once copied without a language.
  options.Tracks = {Track(kSound, 0, 1, "", "eng"), Track(kText, 0, 2, "", "eng"), Track(kText, 0, 2, "copy", "")};
  const std::string out = Out("dropped.mkv");
  const TTerminateInfo end = Convert(out, options, {}, broken);
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  ASSERT_EQ(end.TrackNotes.size(), 1u);
  // The note starts with the language and the time of the failing packet (1.0 s gives "0:00:01");
  // the decoder's message follows.
  EXPECT_EQ(end.TrackNotes[0].rfind("subtitles eng dropped at 0:00:01: ", 0), 0u) << end.TrackNotes[0];
  // The decoded track keeps only the cue before the failing one.
  EXPECT_EQ(Cues(out, 0), "1\n00:00:00,200 --> 00:00:00,600\nFirst\n\n");
  // The copy of the same stream and the film go on to the end.
  EXPECT_NE(Cues(out, 1).find("Third"), std::string::npos);
  // The video stream is still written.
  EXPECT_EQ(Streams(out).substr(0, 6), "mpeg4,");
}

// The peak of the process's resident memory, in kB.
long PeakResidentKb() {
  // VmHWM is the peak resident size in kB. std::stol skips the spaces after the colon and stops at
  // " kB". Without the line the result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The sanitizers' allocators copy a growing buffer on every realloc, which
// makes the muxer's cluster of 100 000 cues quadratic there, and their
// shadow memory makes the peak size meaningless: they convert fewer cues
// and check only that all of them arrive.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kManyCues = 5000;
constexpr bool kMemoryMeasured = false;
#else
constexpr int kManyCues = 100000;
constexpr bool kMemoryMeasured = true;
#endif

// Cue i runs from i*20 ms for 10 ms. For i = 99999 that is 1999980 ms, "00:33:19,980 -->
// 00:33:19,990".
TEST_F(TrackMapTest, ASideFileOfManyCuesConvertsInBoundedMemory) {
  TWatchdog watchdog(300, "many cues");
  std::string srt;
  for (int i = 0; i < kManyCues; ++i) {
    const int ms = i * 20;
    // 128 bytes hold the longest cue: a six-digit number twice, two 12-character times, and the
    // fixed text.
    char cue[128];
    std::snprintf(cue, sizeof cue, "%d\n%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\nCue %d\n\n", i + 1,
                  ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, (ms + 10) / 3600000,
                  (ms + 10) / 60000 % 60, (ms + 10) / 1000 % 60, (ms + 10) % 1000, i + 1);
    srt += cue;
  }
  const std::string side = Write("many.srt", srt);
  TOutputOptions options;
  options.AudioCodec = "aac";
  options.Tracks = {Track(kSound, 0, 1, "", "eng"), Track(kText, 1, 0, "", "eng")};
  const std::string out = Out("many.mkv");
  // VmHWM never falls, so the later value minus this one is how far the conversion raised the
  // peak. The limit below is 200 MB.
  const long before = PeakResidentKb();
  const TTerminateInfo end = Convert(out, options, {Side(side)});
  ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
  if (kMemoryMeasured) EXPECT_LT(PeakResidentKb() - before, 200 * 1024);
  // The packets of the first subtitle stream are counted; the expected count is one per cue.
  const std::string count = CommandOutput("ffprobe -v error -select_streams s:0 -count_packets -show_entries "
                                          "stream=nb_read_packets -of csv=p=0 '" + out + "'");
  EXPECT_EQ(count, std::to_string(kManyCues) + "\n");
}

}  // namespace
}  // namespace encoder

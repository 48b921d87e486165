// vaskconverter-cli converting film.mkv (three sound tracks, three subtitle
// tracks) for real into MP4, Matroska, WebM and AVI, each output read back
// with ffprobe and ffmpeg: which sound tracks it holds (by their tone), the
// subtitles' languages, marks, texts and times, side files in several
// encodings, a broken side file, and subtitles burned into the picture.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

// A Matroska device: none of the installed profiles writes MKV.
constexpr const char* kMatroskaProfile =
    "Matroska test[QUENDAR]Matroska test[QUENDAR]mkv[QUENDAR]matroska[QUENDAR]libx264|libx264|1"
    "[QUENDAR]500k|500k|1[QUENDAR]10|10|1[QUENDAR]160x90|160x90|1[QUENDAR]1[QUENDAR]aac|aac|1"
    "[QUENDAR]128k|128k|1[QUENDAR]44100|44100|1[QUENDAR]2|2|1[QUENDAR]1[QUENDAR]preset=veryfast";

// A sound or subtitle stream of an output, as ffprobe reports it.
struct TTrack {
  std::string Kind;  // "audio", "subtitle"
  std::string Codec;
  std::string Language;
  bool Default = false;
  bool Forced = false;
  bool Comment = false;
};

// A cue as ffmpeg reads it back as SubRip.
struct TCue {
  double Start = 0;
  double End = 0;
  std::string Text;
};

double ClockSeconds(const std::string& AText) {
  // "HH:MM:SS,mmm"
  if (AText.size() < 12) return -1;
  return std::stoi(AText.substr(0, 2)) * 3600.0 + std::stoi(AText.substr(3, 2)) * 60.0 +
         std::stoi(AText.substr(6, 2)) + std::stoi(AText.substr(9, 3)) / 1000.0;
}

// The text without the style tags ffmpeg writes for styled cues ("<font face=...>").
std::string WithoutTags(const std::string& AText) {
  std::string text;
  bool inTag = false;
  for (char letter : AText) {
    if (letter == '<') inTag = true;
    if (!inTag) text += letter;
    if (letter == '>') inTag = false;
  }
  return text;
}

std::vector<TCue> ParseSubRip(const std::string& AText) {
  std::vector<TCue> cues;
  size_t start = 0;
  std::vector<std::string> block;
  const auto flush = [&] {
    if (block.size() >= 3 && block[1].find(" --> ") != std::string::npos) {
      TCue cue{ClockSeconds(block[1].substr(0, 12)), ClockSeconds(block[1].substr(block[1].find(" --> ") + 5)), {}};
      for (size_t i = 2; i < block.size(); ++i) cue.Text += (i > 2 ? "\n" : "") + WithoutTags(block[i]);
      cues.push_back(cue);
    }
    block.clear();
  };
  while (start < AText.size()) {
    size_t end = AText.find('\n', start);
    if (end == std::string::npos) end = AText.size();
    std::string line = AText.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.empty()) flush();
    else block.push_back(line);
  }
  flush();
  return cues;
}

class CliFilmTracksTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    film_ = Copy("film.mkv", "in/film.mkv");
    WriteBytes("matroska.pf", kMatroskaProfile);
  }

  void WriteBytes(const std::string& ARelative, const std::string& ABytes) {
    std::ofstream(folder_.File(ARelative), std::ios::binary) << ABytes;
  }

  std::string Profile(const std::string& AExtension) {
    if (AExtension == "mkv") return Quoted(folder_.File("matroska.pf"));
    if (AExtension == "webm") return "03-web-video.pf";
    if (AExtension == "avi") return "01-avi-player.pf";
    return "15-android-phone.pf";
  }

  // Converts the film into folder AFolder with the profile that writes
  // AExtension; the output's path (empty when the run failed).
  std::string Convert(const std::string& AExtension, const std::string& AOptions, const std::string& AFolder,
                      std::string* ALine = nullptr) {
    const TCommandResult run =
        Run("-q -y " + AOptions + " -p " + Profile(AExtension) + " -o " + Out(AFolder) + " " + Quoted(film_));
    if (ALine) *ALine = run.output;
    EXPECT_EQ(run.status, 0) << run.output << errors_;
    const std::string output = folder_.File(AFolder + "/film." + AExtension);
    return run.status == 0 && std::filesystem::exists(output) ? output : std::string();
  }

  static std::vector<TTrack> Tracks(const std::string& APath, const std::string& AKind) {
    const TCommandResult run = RunCommand(
        "ffprobe -v error -show_entries stream=codec_type,codec_name:stream_tags=language:"
        "stream_disposition=default,forced,comment -of compact '" + APath + "' 2>/dev/null");
    std::vector<TTrack> tracks;
    ForEachCompactLine(run.output, [&](const std::string&, std::map<std::string, std::string>& AFields) {
      if (AFields["codec_type"] != AKind) return;
      tracks.push_back({AFields["codec_type"], AFields["codec_name"], AFields["tag:language"],
                        AFields["disposition:default"] == "1", AFields["disposition:forced"] == "1",
                        AFields["disposition:comment"] == "1"});
    });
    return tracks;
  }

  static double VideoStart(const std::string& APath) {
    const TCommandResult run = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=start_time "
                                          "-of default=nw=1:nk=1 '" + APath + "' 2>/dev/null");
    return std::atof(run.output.c_str());
  }

  // The cues of the output's subtitle track ANumber, their times from the
  // start of its picture, as the film's are.
  static std::vector<TCue> Cues(const std::string& APath, int ANumber) {
    const TCommandResult run = RunCommand("ffmpeg -v error -i '" + APath + "' -map 0:s:" + std::to_string(ANumber) +
                                          " -f srt - 2>&1");
    std::vector<TCue> cues;
    for (TCue& cue : ParseSubRip(run.output)) {
      if (cue.Text.empty()) continue;  // the gaps MP4 fills
      cue.Start -= VideoStart(APath);
      cue.End -= VideoStart(APath);
      cues.push_back(cue);
    }
    if (cues.empty()) ADD_FAILURE() << "subtitle track " << ANumber << " of " << APath << ": " << run.output;
    return cues;
  }

  // The tone of the output's sound track ANumber between 0.5 s and 1.5 s, in Hz.
  static double Pitch(const std::string& APath, int ANumber) {
    const TCommandResult run = RunCommand("ffmpeg -v error -ss 0.5 -t 1 -i '" + APath + "' -map 0:a:" +
                                          std::to_string(ANumber) + " -ac 1 -ar 8000 -f s16le - 2>/dev/null");
    int crossings = 0;
    int16_t last = 0;
    for (size_t i = 0; i + 1 < run.output.size(); i += 2) {
      const auto sample = static_cast<int16_t>(static_cast<uint8_t>(run.output[i]) |
                                               (static_cast<uint8_t>(run.output[i + 1]) << 8));
      if ((last < 0) != (sample < 0)) ++crossings;
      last = sample;
    }
    const double seconds = static_cast<double>(run.output.size()) / 2 / 8000;
    return seconds > 0 ? crossings / 2.0 / seconds : 0;
  }

  // The picture at ASeconds as grey bytes.
  static std::string Grey(const std::string& APath, double ASeconds) {
    return RunCommand("ffmpeg -v error -ss " + std::to_string(ASeconds) + " -i '" + APath +
                      "' -frames:v 1 -s 160x90 -f rawvideo -pix_fmt gray - 2>/dev/null")
        .output;
  }

  // How many pixels of the picture at ASeconds differ between two outputs.
  static int ChangedPixels(const std::string& APath, const std::string& AReference, double ASeconds) {
    const std::string output = Grey(APath, ASeconds);
    const std::string reference = Grey(AReference, ASeconds);
    EXPECT_EQ(output.size(), 160u * 90u);
    if (output.size() != reference.size()) return -1;
    int changed = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      if (std::abs(static_cast<uint8_t>(output[i]) - static_cast<uint8_t>(reference[i])) > 48) ++changed;
    }
    return changed;
  }

  std::string film_;
};

// The tones of the film's sound tracks.
constexpr double kEnglish = 440, kGerman = 554, kCommentary = 660;

struct TSoundTrack {
  std::string Language;
  double Tone;
};

struct TSubtitleTrack {
  std::string Language;
  std::string Text;
  double Start, End;
  bool Default, Forced;
};

const TSubtitleTrack kHello{"eng", "Hello", 0.5, 1.5, false, false};
const TSubtitleTrack kHallo{"deu", "Hallo", 0.2, 1.0, false, true};
const TSubtitleTrack kBonjour{"fra", "Bonjour", 1.0, 1.8, false, false};

TSubtitleTrack Default(TSubtitleTrack ATrack) {
  ATrack.Default = true;
  return ATrack;
}

TEST_F(CliFilmTracksTest, EachChoiceWritesItsTracks) {
  const struct {
    std::string extension;
    std::string options;
    std::vector<TSoundTrack> sound;  // the first one default
    std::vector<TSubtitleTrack> subtitles;
  } cases[] = {
      {"mp4", "--lang deu", {{"deu", kGerman}}, {kHallo}},
      {"mkv", "--lang eng", {{"eng", kEnglish}}, {}},  // German forced subtitles serve German sound only
      {"webm", "--lang fra", {{"deu", kGerman}}, {Default(kBonjour), kHallo}},
      {"mp4", "--lang fra", {{"deu", kGerman}}, {Default(kBonjour), kHallo}},
      {"mkv", "--lang deu,eng --all-audio", {{"deu", kGerman}, {"eng", kEnglish}, {"eng", kCommentary}}, {kHallo}},
      {"mp4", "--lang eng,deu --all-audio --subs none",
       {{"eng", kEnglish}, {"eng", kCommentary}, {"deu", kGerman}}, {}},
      {"mkv", "--lang fra --subs none", {{"deu", kGerman}}, {}},
      {"mkv", "--lang eng,fra --subs all", {{"eng", kEnglish}}, {kHello, kBonjour}},
      {"mp4", "--lang eng,fra --subs all", {{"eng", kEnglish}}, {kHello, kBonjour}},
      {"webm", "--lang eng,fra --subs all", {{"eng", kEnglish}}, {kHello, kBonjour}},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension + " " + c.options);
    const std::string output = Convert(c.extension, c.options, "out" + std::to_string(number++));
    if (output.empty()) continue;
    const std::vector<TTrack> sound = Tracks(output, "audio");
    ASSERT_EQ(sound.size(), c.sound.size());
    for (size_t i = 0; i < sound.size(); ++i) {
      SCOPED_TRACE("sound track " + std::to_string(i));
      EXPECT_EQ(sound[i].Language, c.sound[i].Language);
      EXPECT_EQ(sound[i].Default, i == 0);
      EXPECT_EQ(sound[i].Comment, c.sound[i].Tone == kCommentary);
      EXPECT_NEAR(Pitch(output, static_cast<int>(i)), c.sound[i].Tone, 25);
    }
    const std::vector<TTrack> subtitles = Tracks(output, "subtitle");
    ASSERT_EQ(subtitles.size(), c.subtitles.size());
    for (size_t i = 0; i < subtitles.size(); ++i) {
      SCOPED_TRACE("subtitle track " + std::to_string(i));
      const TSubtitleTrack& expected = c.subtitles[i];
      EXPECT_EQ(subtitles[i].Language, expected.Language);
      // Matroska keeps the film's own SubRip and ASS as they are.
      const std::string matroskaCodec = expected.Language == "fra" ? "ass" : "subrip";
      EXPECT_EQ(subtitles[i].Codec,
                c.extension == "mp4" ? "mov_text" : c.extension == "webm" ? "webvtt" : matroskaCodec);
      EXPECT_EQ(subtitles[i].Forced, expected.Forced);
      // MP4 players take the first track of a kind as default when none is
      // marked: the muxer marks it so.
      const bool markedByMuxer = c.extension == "mp4" && i == 0 && !expected.Default;
      if (!markedByMuxer) {
        EXPECT_EQ(subtitles[i].Default, expected.Default);
      }
      const std::vector<TCue> cues = Cues(output, static_cast<int>(i));
      ASSERT_EQ(cues.size(), 1u);
      EXPECT_EQ(cues[0].Text, expected.Text);
      EXPECT_NEAR(cues[0].Start, expected.Start, 0.05);
      EXPECT_NEAR(cues[0].End, expected.End, 0.05);
    }
  }
}

// Side files in GB18030, UTF-8 and UTF-16 (WebVTT, whose demuxer reads
// UTF-8 only) in one run, each read with its
// own encoding (the legacy one must not reach the others' decoders), and a
// broken one left out with its reason on the done line.
TEST_F(CliFilmTracksTest, SideFilesInEachEncodingReadBackAsUTF8) {
  const std::string chinese = "\xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\xe4\xb8\x96\xe7\x95\x8c";  // 你好，世界
  const std::string german = "Gr\xc3\xbc\xc3\x9f" "e";                                        // Grüße
  const std::string japanese = "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf";  // こんにちは
  const std::string utf8 = folder_.File("zh.utf8.srt");
  WriteBytes("zh.utf8.srt", "1\n00:00:00,300 --> 00:00:01,200\n" + chinese + "\n\n");
  ASSERT_EQ(RunCommand("iconv -f UTF-8 -t GB18030 '" + utf8 + "' > " + Quoted(folder_.File("in/film.zh.srt"))).status,
            0);
  WriteBytes("in/film.en.srt", "1\n00:00:00,600 --> 00:00:01,400\n" + german + "\n\n");
  WriteBytes("ja.utf8.vtt", "WEBVTT\n\n00:00:00.700 --> 00:00:01.600\n" + japanese + "\n\n");
  ASSERT_EQ(RunCommand("iconv -f UTF-8 -t UTF-16 " + Quoted(folder_.File("ja.utf8.vtt")) + " > " +
                       Quoted(folder_.File("in/film.ja.vtt")))
                .status,
            0);
  std::string junk = "\x01\x02\xff\xfe\x00\x80";
  for (int i = 0; i < 200; ++i) junk += static_cast<char>(i * 37 % 256);
  WriteBytes("in/film.de.srt", junk);

  const TSubtitleTrack expected[] = {
      {"zho", chinese, 0.3, 1.2, true, false},
      kHello,
      {"eng", german, 0.6, 1.4, false, false},
      {"jpn", japanese, 0.7, 1.6, false, false},
  };
  for (const std::string extension : {"mkv", "mp4", "webm"}) {
    SCOPED_TRACE(extension);
    std::string line;
    const std::string output = Convert(extension, "--subs all --lang zho,eng,jpn", "out-" + extension, &line);
    if (output.empty()) continue;
    EXPECT_NE(line.find("; left out: film.de.srt (not a subtitle file)\n"), std::string::npos) << line;
    const std::vector<TTrack> subtitles = Tracks(output, "subtitle");
    ASSERT_EQ(subtitles.size(), std::size(expected));
    for (size_t i = 0; i < subtitles.size(); ++i) {
      SCOPED_TRACE("subtitle track " + std::to_string(i));
      EXPECT_EQ(subtitles[i].Language, expected[i].Language);
      EXPECT_EQ(subtitles[i].Default, expected[i].Default);
      const std::vector<TCue> cues = Cues(output, static_cast<int>(i));
      ASSERT_EQ(cues.size(), 1u);
      EXPECT_EQ(cues[0].Text, expected[i].Text);
      EXPECT_NEAR(cues[0].Start, expected[i].Start, 0.05);
    }
  }
  EXPECT_EQ(Names(folder_.File("in")),
            (std::set<std::string>{"film.mkv", "film.zh.srt", "film.en.srt", "film.ja.vtt", "film.de.srt"}));
}

// A subtitle burned in, asked for or because the output holds none: no
// subtitle stream, and the picture drawn on while the cue shows only.
TEST_F(CliFilmTracksTest, BurnedSubtitlesAreDrawnWhileTheyShow) {
  const std::string chinese = "\xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\xe4\xb8\x96\xe7\x95\x8c";
  WriteBytes("zh.utf8.srt", "1\n00:00:00,300 --> 00:00:01,200\n" + chinese + "\n\n");
  const struct {
    std::string extension;
    std::string options;
    std::string videoCodec;
    std::string tracks;  // the dry run's line
    std::string sideFile;  // the encoding of film.zh.srt; empty: none
    std::string plainOptions;  // the same sound, no subtitles
  } cases[] = {
      {"mp4", "--lang fra --burn", "h264", "tracks: sound German (default, AC-3 → AAC); subtitles German forced burned\n",
       "", "--lang fra --subs none"},
      {"avi", "--lang deu", "mpeg4", "tracks: sound German (default, AC-3 → MP3); subtitles German forced burned\n",
       "", "--lang deu --subs none"},
      {"avi", "--lang zho --subs all", "mpeg4",
       "tracks: sound German (default, AC-3 → MP3); subtitles Chinese burned (film.zh.srt)\n", "GB18030",
       "--lang zho --subs none"},
      {"avi", "--lang zho --subs all", "mpeg4",
       "tracks: sound German (default, AC-3 → MP3); subtitles Chinese burned (film.zh.srt)\n", "UTF-16",
       "--lang zho --subs none"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension + " " + c.options + " " + c.sideFile);
    std::filesystem::remove(folder_.File("in/film.zh.srt"));
    if (!c.sideFile.empty()) {
      ASSERT_EQ(RunCommand("iconv -f UTF-8 -t " + c.sideFile + " " + Quoted(folder_.File("zh.utf8.srt")) + " > " +
                           Quoted(folder_.File("in/film.zh.srt")))
                    .status,
                0);
    }
    const std::string folder = "out" + std::to_string(number++);
    const TCommandResult dry = Run("--dry-run " + c.options + " -p " + Profile(c.extension) + " -o " + Out(folder) +
                                   " " + Quoted(film_));
    EXPECT_NE(dry.output.find("video converted: subtitles burned in\n"), std::string::npos) << dry.output;
    EXPECT_NE(dry.output.find(c.tracks), std::string::npos) << dry.output;
    const std::string output = Convert(c.extension, c.options, folder);
    if (output.empty()) continue;
    EXPECT_TRUE(Tracks(output, "subtitle").empty());
    const TProbe probe = Probe(output);
    ASSERT_FALSE(probe.streams.empty());
    EXPECT_EQ(probe.streams.begin()->second, "video:" + c.videoCodec);
    // The same conversion without subtitles: the pictures differ only where
    // the text is drawn, while it shows.
    const std::string plain = Convert(c.extension, c.plainOptions, folder + "-plain");
    if (plain.empty()) continue;
    EXPECT_GT(ChangedPixels(output, plain, 0.55), 15);
    EXPECT_LT(ChangedPixels(output, plain, 1.45), 3);
  }
}

}  // namespace
}  // namespace engine::testing

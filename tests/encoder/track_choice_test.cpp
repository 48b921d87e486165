// Which sound and subtitle tracks a film keeps: the viewer's languages in
// order, the file's default mark, commentaries last, every mode of
// subtitles, what each container holds, burning, and the bitmap subtitles
// that cannot become text.

#include "encoder/track_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace encoder {
namespace {

// Builds an audio candidate in AC-3, which is why every sound in the expected texts reads "AC-3".
// Input is never set, and the records test reads such tracks back as input 0. ACopyable marks a
// sound the target may take as it is: the texts then show "copied" where the others show "→ AAC".
TTrackCandidate Sound(int32_t AStream, const char* ALanguage, bool ADefault = false, bool ACommentary = false,
                      bool ACopyable = false) {
  TTrackCandidate track;
  track.Kind = AVMEDIA_TYPE_AUDIO;
  track.Stream = AStream;
  track.CodecId = AV_CODEC_ID_AC3;
  track.Language = ALanguage;
  track.Default = ADefault;
  track.Commentary = ACommentary;
  track.Copyable = ACopyable;
  return track;
}

// Builds a subtitle candidate. A nonzero AInput together with AFile describes a side file read as
// a further input, and AStream is then its stream within that file. Film.en.srt comes back from
// Tracks() as input 1, stream 0, and the choice texts show such a file's name in brackets after
// the language.
TTrackCandidate Subtitle(int32_t AStream, const char* ALanguage, AVCodecID ACodec = AV_CODEC_ID_SUBRIP,
                         bool AForced = false, int32_t AInput = 0, const char* AFile = "") {
  TTrackCandidate track;
  track.Kind = AVMEDIA_TYPE_SUBTITLE;
  track.Input = AInput;
  track.Stream = AStream;
  track.CodecId = ACodec;
  track.Language = ALanguage;
  track.Forced = AForced;
  track.FileName = AFile;
  return track;
}

// The tracks of tests/fixtures/film.mkv, with an English commentary that
// fits the device, and a side file.
const std::vector<TTrackCandidate> kFilm = {
    Sound(1, "eng"), Sound(2, "deu", true), Sound(3, "eng", false, true, true),
    Subtitle(4, "eng"), Subtitle(5, "deu", AV_CODEC_ID_SUBRIP, true), Subtitle(6, "fra", AV_CODEC_ID_ASS),
    Subtitle(0, "eng", AV_CODEC_ID_SUBRIP, false, 1, "film.en.srt"),
};

// Every target converts sound to AAC, hence "→ AAC" in the texts. ADisc marks a disc target: the
// "dvd" case shows that it burns subtitles even in mode All, with no burn preference.
TTrackTarget Target(const char* AContainer, bool ADisc = false) {
  TTrackTarget target;
  target.Container = AContainer;
  target.DiscTarget = ADisc;
  target.AudioCodec = AV_CODEC_ID_AAC;
  return target;
}

// The brace order follows TTrackPreferences' members (languages, all audio, mode, burn), which
// differs from this helper's parameter order (languages, mode, all audio, burn).
TTrackPreferences Preferences(std::vector<std::string> ALanguages, TSubtitleMode AMode = TSubtitleMode::Foreign,
                              bool AAllAudio = false, bool ABurn = false) {
  return {std::move(ALanguages), AAllAudio, AMode, ABurn};
}

// Each row runs ChooseTracks once and compares TrackChoiceText's one-line summary, and the notes
// about tracks left out, with what is written.
TEST(TrackChoiceTest, TheChoiceForEachPreferenceInWords) {
  // No sound carries the default mark here, so with only "spa" listed the choice falls to the
  // first sound, English.
  const std::vector<TTrackCandidate> plain = {Sound(1, "eng"), Sound(2, "fra"), Subtitle(3, "eng")};
  // The sound has no language: the text calls it "track #1", and it counts as not foreign, so mode
  // Foreign adds no subtitles for an English viewer.
  const std::vector<TTrackCandidate> noLanguage = {Sound(1, ""), Subtitle(2, "eng"), Subtitle(3, "deu")};
  // Two bitmap tracks (PGS, VobSub) and a WebVTT side file. As soft tracks in mp4 only the side
  // file stays and each bitmap track gets a note, while burning may still take the PGS one.
  const std::vector<TTrackCandidate> pgs = {Sound(1, "deu"), Subtitle(2, "deu", AV_CODEC_ID_HDMV_PGS_SUBTITLE),
                                            Subtitle(3, "eng", AV_CODEC_ID_DVD_SUBTITLE),
                                            Subtitle(4, "eng", AV_CODEC_ID_WEBVTT, false, 1, "film.en.vtt")};
  // Forced subtitles in German, English and no language. With English sound the German one is
  // dropped, and the untagged one is kept and named "track #4".
  const std::vector<TTrackCandidate> forcedEach = {Sound(1, "eng"), Subtitle(2, "deu", AV_CODEC_ID_SUBRIP, true),
                                                   Subtitle(3, "eng", AV_CODEC_ID_SUBRIP, true),
                                                   Subtitle(4, "", AV_CODEC_ID_SUBRIP, true)};
  // A side file without a language is named in the text by its file name, "film.srt".
  const std::vector<TTrackCandidate> untaggedFile = {Sound(1, "eng"),
                                                     Subtitle(0, "", AV_CODEC_ID_SUBRIP, false, 1, "film.srt")};
  const struct {
    const char* what;
    // A reference, so the lists are not copied per row. The braced list in the commentary row
    // binds a temporary that aggregate initialization keeps alive as long as the cases array.
    const std::vector<TTrackCandidate>& candidates;
    TTrackPreferences preferences;
    TTrackTarget target;
    std::string text;
    // Defaults to empty, so every row except the bitmap one also asserts that no track was left
    // out with a note.
    std::vector<std::string> notes = {};
  } cases[] = {
      {"no languages: the default sound, forced subtitles", kFilm, Preferences({}), Target("matroska"),
       "sound German (default, AC-3 → AAC); subtitles German forced soft"},
      {"the first listed language that has sound; German forced subtitles do not serve English sound", kFilm,
       Preferences({"spa", "eng"}), Target("matroska"), "sound English (default, AC-3 → AAC)"},
      {"foreign sound: the first language's subtitles first and default", kFilm, Preferences({"fra", "eng"}),
       Target("matroska"), "sound English (default, AC-3 → AAC); subtitles French default soft"},
      {"no language matches: the file's default", kFilm, Preferences({"spa"}), Target("mp4"),
       "sound German (default, AC-3 → AAC); subtitles German default forced soft"},
      {"no default either: the first", plain, Preferences({"spa"}), Target("mp4"), "sound English (default, AC-3 → AAC)"},
      {"a commentary only when nothing else matches", {Sound(2, "deu", true), Sound(3, "eng", false, true, true)},
       Preferences({"eng"}), Target("mp4"), "sound English commentary (default, AC-3, copied)"},
      {"all audio in list order, the chosen one first", kFilm, Preferences({"eng", "deu"}, TSubtitleMode::Foreign, true),
       Target("mp4"),
       "sound English (default, AC-3 → AAC), English commentary (AC-3, copied), German (AC-3 → AAC)"},
      {"all audio, but AVI holds one; its subtitle burned", kFilm,
       Preferences({"deu", "eng"}, TSubtitleMode::Foreign, true), Target("avi"),
       "sound German (default, AC-3 → AAC); subtitles German forced burned"},
      {"subtitles in every listed language", kFilm, Preferences({"deu", "eng"}, TSubtitleMode::All), Target("matroska"),
       "sound German (default, AC-3 → AAC); subtitles German forced soft, English soft, English soft (film.en.srt)"},
      {"every subtitle when no language is listed", plain, Preferences({}, TSubtitleMode::All), Target("webm"),
       "sound English (default, AC-3 → AAC); subtitles English soft"},
      {"forced subtitles in the sound's language, or in none", forcedEach, Preferences({"eng"}), Target("matroska"),
       "sound English (default, AC-3 → AAC); subtitles English forced soft, track #4 forced soft"},
      {"a side file without a language goes by its name", untaggedFile, Preferences({}, TSubtitleMode::All, false, true),
       Target("mp4"), "sound English (default, AC-3 → AAC); subtitles film.srt burned"},
      {"no subtitles", kFilm, Preferences({"fra"}, TSubtitleMode::None), Target("matroska"),
       "sound German (default, AC-3 → AAC)"},
      {"burning: the forced one", kFilm, Preferences({"fra"}, TSubtitleMode::Foreign, false, true),
       Target("matroska"), "sound German (default, AC-3 → AAC); subtitles German forced burned"},
      {"burning for foreign sound: the viewer's own", kFilm, Preferences({"fra", "eng"}, TSubtitleMode::Foreign, false, true),
       Target("matroska"), "sound English (default, AC-3 → AAC); subtitles French burned"},
      {"burning: else the first", kFilm, Preferences({"eng"}, TSubtitleMode::All, false, true), Target("mp4"),
       "sound English (default, AC-3 → AAC); subtitles English burned"},
      {"a disc target burns", plain, Preferences({"eng"}, TSubtitleMode::All), Target("dvd", true),
       "sound English (default, AC-3 → AAC); subtitles English burned"},
      {"sound without a language is not foreign", noLanguage, Preferences({"eng"}), Target("mp4"),
       "sound track #1 (default, AC-3 → AAC)"},
      {"bitmap subtitles are left out of soft tracks", pgs, Preferences({"deu", "eng"}, TSubtitleMode::All),
       Target("mp4"),
       "sound German (default, AC-3 → AAC); subtitles English soft (film.en.vtt)",
       {"subtitles German (PGS) left out: pictures cannot become text subtitles",
        "subtitles English (VobSub) left out: pictures cannot become text subtitles"}},
      {"a bitmap subtitle is burned", pgs, Preferences({"deu"}, TSubtitleMode::All, false, true), Target("mp4"),
       "sound German (default, AC-3 → AAC); subtitles German burned"},
  };
  // Example, the "foreign sound" row: with fra then eng listed, kFilm has no French sound, so the
  // first listed language with sound, English, is chosen. That sound is foreign to the first
  // language, so French subtitles come first and are marked default.
  for (const auto& c : cases) {
    // Labels every failure inside this iteration with the row's description.
    SCOPED_TRACE(c.what);
    const TTrackChoice choice = ChooseTracks(c.candidates, c.preferences, c.target);
    EXPECT_EQ(TrackChoiceText(choice, c.target), c.text);
    EXPECT_EQ(choice.Notes, c.notes);
  }
}

// Tracks() lists sounds first (the chosen one, then the rest in list order), then subtitles. The
// French ASS stream 6 is absent because French is not listed.
TEST(TrackChoiceTest, TheOutputsRecordsOfTheKeptTracks) {
  const TTrackChoice choice =
      ChooseTracks(kFilm, Preferences({"eng", "deu"}, TSubtitleMode::All, true), Target("mp4"));
  const std::vector<TTrackMap> tracks = choice.Tracks();
  // Three sounds and three subtitles: English stream 4, the English side file, and German forced
  // stream 5.
  ASSERT_EQ(tracks.size(), 6u);
  const struct {
    AVMediaType kind;
    int32_t input, stream;
    const char* codec;
    const char* language;
    // Only the first sound is default; no subtitle is, because the chosen sound is in the first
    // listed language.
    bool isDefault, forced;
  } expected[] = {
      {AVMEDIA_TYPE_AUDIO, 0, 1, "", "eng", true, false},
      {AVMEDIA_TYPE_AUDIO, 0, 3, "copy", "eng", false, false},
      {AVMEDIA_TYPE_AUDIO, 0, 2, "", "deu", false, false},
      {AVMEDIA_TYPE_SUBTITLE, 0, 4, "mov_text", "eng", false, false},
      {AVMEDIA_TYPE_SUBTITLE, 1, 0, "mov_text", "eng", false, false},
      {AVMEDIA_TYPE_SUBTITLE, 0, 5, "mov_text", "deu", false, true},
  };
  for (size_t index = 0; index < tracks.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(tracks[index].Kind, expected[index].kind);
    EXPECT_EQ(tracks[index].Input, expected[index].input);
    EXPECT_EQ(tracks[index].Stream, expected[index].stream);
    EXPECT_EQ(tracks[index].Codec, expected[index].codec);
    EXPECT_EQ(tracks[index].Language, expected[index].language);
    EXPECT_EQ(tracks[index].Default, expected[index].isDefault);
    EXPECT_EQ(tracks[index].Forced, expected[index].forced);
  }
  // With nothing burned, BurnIn() reports kind AVMEDIA_TYPE_UNKNOWN.
  EXPECT_EQ(choice.BurnIn().Kind, AVMEDIA_TYPE_UNKNOWN);
  // False because the English and German sounds are converted; only the commentary is copied.
  EXPECT_FALSE(choice.SoundAllCopied());

  // "spa" matches no sound, so the default German one is chosen. Foreign mode with burning then
  // takes German forced stream 5.
  const TTrackChoice burned = ChooseTracks(kFilm, Preferences({"spa"}, TSubtitleMode::Foreign, false, true),
                                           Target("matroska"));
  const TTrackMap burn = burned.BurnIn();
  EXPECT_EQ(burn.Kind, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_EQ(burn.Input, 0);
  EXPECT_EQ(burn.Stream, 5);
  // The burned subtitle goes to BurnIn() and not into the output's records.
  ASSERT_EQ(burned.Tracks().size(), 1u);  // the sound alone
  EXPECT_EQ(burned.Tracks()[0].Kind, AVMEDIA_TYPE_AUDIO);

  // A single sound that the target may take as it is, so every sound is copied.
  const TTrackChoice copied = ChooseTracks({Sound(1, "eng", false, false, true)}, Preferences({}), Target("mp4"));
  EXPECT_TRUE(copied.SoundAllCopied());
}

// Mp4, mov, 3gp and ipod take mov_text, and webm takes webvtt. Matroska copies SubRip, ASS and SSA
// but converts WebVTT and mov_text to srt. Avi and mpegts give "", no soft subtitle codec.
TEST(TrackChoiceTest, EachContainerTakesItsOwnSubtitleCodec) {
  const struct {
    const char* container;
    AVCodecID source;
    const char* codec;
    bool legacyText = false;  // a side file only its decoder makes UTF-8
  } cases[] = {
      {"mp4", AV_CODEC_ID_SUBRIP, "mov_text"}, {"mov", AV_CODEC_ID_ASS, "mov_text"}, {"3gp", AV_CODEC_ID_WEBVTT, "mov_text"},
      {"ipod", AV_CODEC_ID_SUBRIP, "mov_text"}, {"webm", AV_CODEC_ID_SUBRIP, "webvtt"},
      {"matroska", AV_CODEC_ID_SUBRIP, "copy"}, {"matroska", AV_CODEC_ID_ASS, "copy"},
      {"matroska", AV_CODEC_ID_SSA, "copy"}, {"matroska", AV_CODEC_ID_WEBVTT, "srt"},
      {"matroska", AV_CODEC_ID_MOV_TEXT, "srt"}, {"avi", AV_CODEC_ID_SUBRIP, ""}, {"mpegts", AV_CODEC_ID_SUBRIP, ""},
      {"matroska", AV_CODEC_ID_SUBRIP, "srt", true}, {"matroska", AV_CODEC_ID_ASS, "ass", true},
      {"matroska", AV_CODEC_ID_SSA, "ass", true}, {"mp4", AV_CODEC_ID_SUBRIP, "mov_text", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SoftSubtitleCodec(c.container, c.source, c.legacyText), c.codec) << c.container << " " << c.legacyText;
  }
  // Avi holds one sound, which is why the AVI row keeps a single sound even when all audio is
  // asked for.
  for (const char* several : {"mp4", "mov", "matroska", "webm", "mpegts"}) EXPECT_TRUE(HoldsSeveralSoundTracks(several));
  for (const char* one : {"avi", "flv", "3gp", "mpeg", "vob", "asf"}) EXPECT_FALSE(HoldsSeveralSoundTracks(one));
  // The title counts regardless of case: "COMMENTARY" matches.
  EXPECT_TRUE(IsCommentary(false, false, "Director's COMMENTARY"));
  // The second flag alone makes a commentary, with an empty title.
  EXPECT_TRUE(IsCommentary(false, true, ""));
  EXPECT_FALSE(IsCommentary(false, false, "Main"));
}

}  // namespace
}  // namespace encoder

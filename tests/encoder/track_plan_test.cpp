// The plan chooses each film's tracks: its own streams with their marks,
// the subtitle files beside it as extra inputs (their encoding named, the
// unusable ones noted with the reason), burning that has the picture
// converted, and a clip with one sound track planned as before.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoder/run_plan.h"
#include "media/decode/ff_decoder.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/media/media_libraries.h"

namespace encoder {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;

const std::string kSrt = "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n";

// Each test gets its own temporary folder holding a copy of film.mkv, so the side files a test
// writes sit beside the film that is planned.
class TrackPlanTest : public media::testing::MediaLibrariesTest {
 protected:
  void SetUp() override {
    MediaLibrariesTest::SetUp();
    // mkdtemp fills in the trailing XXXXXX of the buffer in place, so pattern becomes the path of
    // the folder it made; the ASSERT stops the test when no folder could be made.
    std::string pattern = (fs::temp_directory_path() / "vask-tracks-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    film_ = (root_ / "film.mkv").string();
    fs::copy_file(Fixture("film.mkv"), film_);
  }
  // Removes the folder together with every side file and the output folder a test left there.
  void TearDown() override { fs::remove_all(root_); }

  // Binary mode writes the bytes exactly as given, with no newline translation, so encoding and
  // timing text reach the planner unchanged.
  void Write(const std::string& AName, const std::string& ABytes) {
    std::ofstream(root_ / AName, std::ios::binary) << ABytes;
  }

  // The records of the film planned for an output of AExt with APreferences.
  TFileTaskRecords Plan(const TTrackPreferences& APreferences, const std::string& AExt = "mkv",
                        const std::string& AInput = "") {
    // Only the input, the extension and the track preferences vary between tests; the codecs stay
    // libx264 and aac, so the planner's choices depend on the streams, the side files and the
    // container.
    TRunRequest request;
    request.Inputs = {AInput.empty() ? film_ : AInput};
    request.Folder = (root_ / "out").string();
    request.Profile.VideoCodec = "libx264";
    request.Profile.AudioCodec = "aac";
    request.Profile.FileExt = AExt;
    request.Tracks = APreferences;
    TFFDecoder probe;
    const TRunPlan plan = TRunPlan::Make(probe, request);
    // A plan that yields no file returns empty records, so the caller's checks fail instead of
    // indexing an empty list.
    EXPECT_EQ(plan.Files().size(), 1u);
    return plan.Files().empty() ? TFileTaskRecords{} : plan.Files()[0].Records;
  }

  fs::path root_;
  std::string film_;
};

// No side file is written here, so each case expects no notes and no extra inputs, and the sound
// track always comes first and is marked default.
TEST_F(TrackPlanTest, TheFilmsOwnTracksByPreference) {
  const struct {
    std::vector<std::string> languages;
    TSubtitleMode mode;
    std::string ext;
    std::string text;
  } cases[] = {
      {{}, TSubtitleMode::Foreign, "mkv", "sound German (default, AC-3 → AAC); subtitles German forced soft"},
      {{"eng"}, TSubtitleMode::All, "mp4", "sound English (default, AC-3 → AAC); subtitles English soft"},
      {{"fra", "eng"}, TSubtitleMode::Foreign, "mkv",
       "sound English (default, AC-3 → AAC); subtitles French default soft"},
      {{"eng"}, TSubtitleMode::None, "avi", "sound English (default, AC-3 → AAC)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTrackPreferences preferences;
    preferences.Languages = c.languages;
    preferences.Subtitles = c.mode;
    const TFileTaskRecords records = Plan(preferences, c.ext);
    EXPECT_EQ(records.Tracks, c.text);
    EXPECT_TRUE(records.TrackNotes.empty());
    EXPECT_TRUE(records.Extra.empty());
    // ASSERT rather than EXPECT, because the next lines read the first track.
    ASSERT_FALSE(records.Output.Tracks.empty());
    EXPECT_EQ(records.Output.Tracks[0].Kind, AVMEDIA_TYPE_AUDIO);
    EXPECT_TRUE(records.Output.Tracks[0].Default);
  }
}

TEST_F(TrackPlanTest, SideFilesBecomeInputsOrNotes) {
  Write("film.zh.srt", "1\n00:00:00,500 --> 00:00:01,500\n\xD6\xD0\xCE\xC4\n\n");  // GB18030
  Write("film.de.srt", "1\n00:00:xx,000 --> yy\nHallo\n\n");
  Write("film.English.forced.srt", kSrt);
  // A directory named like a subtitle file checks that a non-file is noted with its reason instead
  // of being opened.
  fs::create_directory(root_ / "film.en.srt");
  TTrackPreferences preferences;
  preferences.Languages = {"zho", "eng"};
  preferences.Subtitles = TSubtitleMode::All;
  const TFileTaskRecords records = Plan(preferences, "mp4");
  EXPECT_EQ(records.Tracks,
            "sound English (default, AC-3 → AAC); subtitles Chinese default soft (film.zh.srt), English soft, "
            "English forced soft (film.English.forced.srt)");
  EXPECT_EQ(records.TrackNotes, (std::vector<std::string>{"film.de.srt left out: its times cannot be read",
                                                          "film.en.srt left out: is a folder"}));
  // Extra lists only the usable side files, in the same order as they appear in the Tracks
  // summary.
  ASSERT_EQ(records.Extra.size(), 2u);
  EXPECT_EQ(records.Extra[0].FileName, (root_ / "film.zh.srt").string());
  EXPECT_EQ(records.Extra[0].ForceFormat, "srt");
  EXPECT_EQ(records.Extra[0].ExtOptions, "sub_charenc=GB18030");
  EXPECT_EQ(records.Extra[1].FileName, (root_ / "film.English.forced.srt").string());
  EXPECT_EQ(records.Extra[1].ExtOptions, "");
  const std::vector<TTrackMap>& tracks = records.Output.Tracks;
  // Output track inputs count the film as 0 and the extra inputs from 1 in Extra order: Chinese
  // comes from input 1 stream 0 and is converted to mov_text for mp4, English is the film's own
  // stream 4, and the forced English comes from input 2.
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[1].Input, 1);
  EXPECT_EQ(tracks[1].Stream, 0);
  EXPECT_EQ(tracks[1].Language, "zho");
  EXPECT_EQ(tracks[1].Codec, "mov_text");
  EXPECT_EQ(tracks[2].Input, 0);
  EXPECT_EQ(tracks[2].Stream, 4);
  EXPECT_EQ(tracks[3].Input, 2);
  EXPECT_TRUE(tracks[3].Forced);

  // Without subtitles no side file is read, and none is noted.
  preferences.Subtitles = TSubtitleMode::None;
  // Turning subtitles off is checked with the same files present, so their absence from Extra and
  // TrackNotes comes from the mode alone.
  const TFileTaskRecords none = Plan(preferences, "mp4");
  EXPECT_TRUE(none.Extra.empty());
  EXPECT_TRUE(none.TrackNotes.empty());
}

// "film.srt" tells no language: it is the viewer's own, read in its
// legacy encoding, and taken as their language's subtitles.
TEST_F(TrackPlanTest, ASideFileWithoutLanguageIsTheViewersOwn) {
  // The same bytes as the Chinese side file in the previous test, here under a name with no
  // language part.
  Write("film.srt", "1\n00:00:00,500 --> 00:00:01,500\n\xD6\xD0\xCE\xC4\n\n");  // GB18030
  TTrackPreferences preferences;
  preferences.Languages = {"zho", "eng"};
  const TFileTaskRecords records = Plan(preferences, "mp4");
  EXPECT_EQ(records.Tracks, "sound English (default, AC-3 → AAC); subtitles Chinese default soft (film.srt)");
  ASSERT_EQ(records.Extra.size(), 1u);
  EXPECT_EQ(records.Extra[0].ExtOptions, "sub_charenc=GB18030");
  // With no language listed it stays untagged and is kept only with every subtitle.
  preferences.Languages.clear();
  preferences.Subtitles = TSubtitleMode::All;
  const TFileTaskRecords untagged = Plan(preferences, "mp4");
  ASSERT_EQ(untagged.Extra.size(), 1u);
  // The bytes are unchanged, yet the encoding named is now CP1252, so the guessed encoding follows
  // the language list.
  EXPECT_EQ(untagged.Extra[0].ExtOptions, "sub_charenc=CP1252");
}

// Burning the film's German subtitle stream 5 into the picture forces the video to be encoded with
// libx264 instead of copied, and it leaves no subtitle among the output tracks.
TEST_F(TrackPlanTest, BurningConvertsThePicture) {
  TTrackPreferences preferences;
  preferences.Languages = {"deu"};
  preferences.Burn = true;
  const TFileTaskRecords records = Plan(preferences, "mkv");
  EXPECT_EQ(records.Output.BurnIn.Kind, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_EQ(records.Output.BurnIn.Input, 0);
  EXPECT_EQ(records.Output.BurnIn.Stream, 5);
  EXPECT_EQ(records.Output.VideoCodec, "libx264");
  EXPECT_FALSE(records.Video.Copied);
  EXPECT_EQ(records.Video.Reason, "subtitles burned in");
  EXPECT_EQ(records.Tracks, "sound German (default, AC-3 → AAC); subtitles German forced burned");
  for (const TTrackMap& track : records.Output.Tracks) EXPECT_EQ(track.Kind, AVMEDIA_TYPE_AUDIO);
}

TEST_F(TrackPlanTest, AClipWithOneSoundTrackIsPlannedAsBefore) {
  // H.264 and AAC both fit mp4, so both are copied; BurnIn kind UNKNOWN means nothing is burned
  // in.
  const TFileTaskRecords records = Plan({}, "mp4", Fixture("clip.mp4"));  // H.264 and AAC
  EXPECT_EQ(records.Output.VideoCodec, "copy");
  EXPECT_EQ(records.Output.AudioCodec, "copy");
  EXPECT_TRUE(records.Audio.Copied);
  EXPECT_EQ(records.Tracks, "sound track #1 (default, AAC, copied)");
  ASSERT_EQ(records.Output.Tracks.size(), 1u);
  EXPECT_EQ(records.Output.Tracks[0].Codec, "copy");
  EXPECT_EQ(records.Output.BurnIn.Kind, AVMEDIA_TYPE_UNKNOWN);
}

}  // namespace
}  // namespace encoder

// vaskconverter-cli chooses each film's sound and subtitles: --lang (else
// the locale's languages), --subs, --all-audio and --burn; --dry-run shows
// the choice and what was left out, --json and the done line carry them.

#include <filesystem>
#include <string>

#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

// Removes the variables that take precedence over LANG, so the LANG set after this prefix alone
// gives the locale's languages.
constexpr const char* kLocaleUnset = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES ";

// Each test starts with film.mkv copied into in/ and film.de.srt beside it. Every choice that
// reads side files must report that file as left out.
class CliTracksTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    film_ = Copy("film.mkv", "in/film.mkv");
    WriteText("in/film.de.srt", "1\n00:00:xx,000 --> yy\nHallo\n\n");  // times that cannot be read
  }
  // Binary mode writes the text's \n line ends into the file unchanged.
  void WriteText(const std::string& ARelative, const std::string& AText) {
    std::ofstream(folder_.File(ARelative), std::ios::binary) << AText;
  }
  // The dry run's lines for the film with AOptions.
  TCommandResult DryRun(const std::string& AOptions) {
    return Run("--dry-run -p 15-android-phone.pf -o " + Out("out") + " " + AOptions + " " + Quoted(film_));
  }

  std::string film_;
};

TEST_F(CliTracksTest, DryRunShowsTheTracksOfEachChoice) {
  const struct {
    std::string options;
    std::string tracks;
  } cases[] = {
      {"--lang eng --subs all", "tracks: sound English (default, AC-3 → AAC); subtitles English soft\n"},
      {"--lang French,en", "tracks: sound English (default, AC-3 → AAC); subtitles French default soft\n"},
      {"--lang ger --subs none", "tracks: sound German (default, AC-3 → AAC)\n"},
      {"--lang en,de --all-audio --subs none",
       "tracks: sound English (default, AC-3 → AAC), English commentary (AC-3 → AAC), German (AC-3 → AAC)\n"},
      {"--lang fre,eng --burn", "tracks: sound English (default, AC-3 → AAC); subtitles French burned\n"},
      {"--lang deu --burn", "tracks: sound German (default, AC-3 → AAC); subtitles German forced burned\n"},
  };
  // SCOPED_TRACE labels any failure with the options of the case that made it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const TCommandResult run = DryRun(c.options);
    EXPECT_EQ(run.status, 0) << errors_;
    EXPECT_NE(run.output.find(c.tracks), std::string::npos) << run.output;
    // Side files are read unless --subs none is given. For example, "--lang ger --subs none" must
    // show no note, while "--lang eng --subs all" and both --burn cases must show it.
    const bool readsSideFiles = c.options.find("--subs none") == std::string::npos;
    EXPECT_EQ(run.output.find("note: film.de.srt left out: its times cannot be read\n") != std::string::npos,
              readsSideFiles)
        << run.output;
  }
  // Burning subtitles in forces the picture to be converted, and the dry run states that on a line
  // of its own.
  const TCommandResult burned = DryRun("--lang deu --burn");
  EXPECT_NE(burned.output.find("video converted: subtitles burned in\n"), std::string::npos) << burned.output;
  // After all the dry runs, the input folder still holds just its two files: nothing was written
  // beside the film.
  EXPECT_TRUE(Names(folder_.File("in")) == (std::set<std::string>{"film.mkv", "film.de.srt"}));
}

// RunCommand is used instead of Run so that the environment can be set and stderr discarded. With
// a German locale the sound is German and German forced subtitles are kept. With a French locale
// the sound is still German, and French subtitles are the default beside German forced ones.
TEST_F(CliTracksTest, TheLocaleGivesTheLanguagesUnlessListed) {
  const TCommandResult german = RunCommand(std::string(kLocaleUnset) + "LANG=de_DE.UTF-8 " + VASK_BIN_DIR +
                                           "/vaskconverter-cli --dry-run --subs all -p 15-android-phone.pf -o " +
                                           Out("out") + " " + Quoted(film_) + " 2>/dev/null");
  EXPECT_NE(german.output.find("tracks: sound German (default, AC-3 → AAC); subtitles German forced soft\n"),
            std::string::npos)
      << german.output;
  const TCommandResult french = RunCommand(std::string(kLocaleUnset) + "LANG=fr_FR.UTF-8 " + VASK_BIN_DIR +
                                           "/vaskconverter-cli --dry-run -p 15-android-phone.pf -o " + Out("out") +
                                           " " + Quoted(film_) + " 2>/dev/null");
  EXPECT_NE(french.output.find("tracks: sound German (default, AC-3 → AAC); subtitles French default soft, "
                               "German forced soft\n"),
            std::string::npos)
      << french.output;
}

// Bad values end the run with status 2 before any film is looked at. An empty item after a comma,
// as in "de,", is an unknown language "". A shell-quoted empty value is its own error.
TEST_F(CliTracksTest, UnknownLanguagesAndModesAreUsageErrors) {
  const struct {
    std::string options;
    std::string error;
  } cases[] = {
      {"--lang de,xx", "error: --lang: unknown language \"xx\""},
      {"--lang de,", "error: --lang: unknown language \"\""},
      {"--subs some", "error: --subs needs none, foreign or all"},
      {"--lang ''", "error: --lang needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const TCommandResult run = DryRun(c.options);
    EXPECT_EQ(run.status, 2);
    // rfind with position 0 checks that errors_ begins with the expected message.
    EXPECT_EQ(errors_.rfind(c.error, 0), 0u) << errors_;
  }
}

// With -q, the JSON output carries each kept track and the warning text, without the "note: "
// prefix.
TEST_F(CliTracksTest, JsonAndTheDoneLineCarryTheTracksAndWhatWasLeftOut) {
  const TCommandResult json =
      Run("-q --json --lang fra,eng -p 15-android-phone.pf -o " + Out("json") + " " + Quoted(film_));
  ASSERT_EQ(json.status, 0) << json.output << errors_;
  EXPECT_NE(json.output.find(
                "\"tracks\":[{\"kind\":\"sound\",\"language\":\"eng\",\"codec\":\"aac\",\"default\":true,"
                "\"forced\":false,\"burned\":false,\"file\":null},{\"kind\":\"subtitles\",\"language\":\"fra\","
                "\"codec\":\"mov_text\",\"default\":true,\"forced\":false,\"burned\":false,\"file\":null}]"),
            std::string::npos)
      << json.output;
  EXPECT_NE(json.output.find("\"warnings\":[\"film.de.srt left out: its times cannot be read\"]"), std::string::npos)
      << json.output;

  // A readable English side file is added here, but the unreadable German one must still appear
  // after "left out" on the done line.
  WriteText("in/film.en.srt", "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n");
  const TCommandResult line = Run("-q --lang eng --subs all -p 15-android-phone.pf -o " + Out("line") + " " +
                                  Quoted(film_));
  ASSERT_EQ(line.status, 0) << line.output << errors_;
  // The output must begin with the done line, since -q leaves nothing before it.
  EXPECT_EQ(line.output.rfind("done: ", 0), 0u) << line.output;
  EXPECT_NE(line.output.find("; left out: film.de.srt (its times cannot be read)\n"), std::string::npos)
      << line.output;
}

}  // namespace
}  // namespace engine::testing

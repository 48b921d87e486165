/*
 * Tests TfrmCommon, which gathers the program's paths, links and settings from an application
 * folder's product.ini and the user's config.ini. The fixture builds a private home with XDG
 * config and data folders and a documents folder named in user-dirs.dirs. It points HOME and the
 * XDG variables at them and blanks the locale variables, so a TfrmCommon built in a test sees only
 * the files that test wrote. The tests cover the choice of language at start-up, the folders built
 * on the product tag, settings read on each call and written at once, save failures, CreateFolder,
 * split, the link openers through a shell hook, and the data files installed under
 * VASK_SOURCE_DIR.
 */
#include "settings/common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/shell.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Sets an environment variable for the life of the object and restores the
// previous value (or its absence) afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may overwrite the buffer that getenv returned.
    // An empty optional marks an absent variable, so the destructor unsets it instead of setting
    // it empty.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // The pointer is kept, not copied, so the name must outlive the object. Every caller here passes
  // a literal or a pointer from a static case table.
  const char* name_;
  std::optional<std::string> old_;
};

// A private home with its XDG folders, a documents folder named by
// user-dirs.dirs, and an application folder holding a product.ini.
class CommonTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the paths are ready before the ScopedEnv members
  // that read them.
  CommonTest()
      : root_(MakeRoot()),
        home_(root_ / "home"),
        configHome_(root_ / "xdg-config"),
        dataHome_(root_ / "xdg-data"),
        appFolder_(root_ / "app dir" / "prog"),
        homeEnv_("HOME", home_.string()),
        configEnv_("XDG_CONFIG_HOME", configHome_.string()),
        dataEnv_("XDG_DATA_HOME", dataHome_.string()),
        languageEnv_("LANGUAGE", ""),
        allEnv_("LC_ALL", ""),
        messagesEnv_("LC_MESSAGES", ""),
        langEnv_("LANG", "") {
    // Only the XDG root is made, not the program's folder inside it. The product-tag test relies
    // on that folder being absent until TfrmCommon creates it.
    fs::create_directories(configHome_);
    fs::create_directories(appFolder_);
    // FoldersFollowTheEnvironment expects the documents path to be home_/Dokumente, so the $HOME
    // here must resolve to the HOME set above.
    WriteFile(configHome_ / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  }
  ~CommonTest() override {
    // The error_code overload keeps a failed cleanup from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static fs::path MakeRoot() {
    std::string pattern = (fs::path(::testing::TempDir()) / "vask-common-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer. The failure throws because
    // a constructor's initializer list cannot use ASSERT.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  static void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // The trailing slash matches strCommonAppPath, which ends in one even when the folder is given
  // without it.
  std::string AppFolder() const { return appFolder_.string() + "/"; }
  std::string Documents() const { return (home_ / "Dokumente").string(); }
  // An empty tag gives "VaskConverter", and "X" gives "VaskXConverter".
  fs::path ConfigFolder(const std::string& tag = "") const {
    return configHome_ / ("Vask" + tag + "Converter");
  }
  void WriteProduct(const std::string& text) const { WriteFile(appFolder_ / "product.ini", text); }
  void WriteConfig(const std::string& text, const std::string& tag = "") const {
    WriteFile(ConfigFolder(tag) / "config.ini", text);
  }

  // The file:// URL of an installed help page, spelled as a browser would.
  std::string PageUrl(const std::string& lang, const std::string& page) const {
    return "file://" + Encoded(AppFolder() + "help/" + lang + "/" + page);
  }
  // Only spaces are escaped, which is enough for the fixture's "app dir" folder. A test whose path
  // holds other characters spells the escapes out itself.
  static std::string Encoded(const std::string& path) {
    std::string url;
    for (const char c : path) {
      if (c == ' ') {
        url += "%20";
      } else {
        url += c;
      }
    }
    return url;
  }

  const fs::path root_;
  const fs::path home_;
  const fs::path configHome_;
  const fs::path dataHome_;
  const fs::path appFolder_;

 private:
  ScopedEnv homeEnv_;
  ScopedEnv configEnv_;
  ScopedEnv dataEnv_;
  // No language from the locale but where a test sets one.
  ScopedEnv languageEnv_;
  ScopedEnv allEnv_;
  ScopedEnv messagesEnv_;
  ScopedEnv langEnv_;
};

// ---------------------------------------------------------------------------
// Start-up: language file and link set chosen by [common] language.

struct LanguageCase {
  const char* name;
  std::optional<std::string> config;  // config.ini contents; none: no file
  const char* localeVariable;         // set to localeValue for the case; "" for none
  const char* localeValue;
  const char* languageFile;
  const char* helpSet;    // help/<set>/ of help and web links; "" for none
  const char* importSet;  // help/<set>/ of the how-to-import link
};

// gtest prints the case name in failure messages instead of the struct's bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class CommonLanguageTest : public CommonTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(CommonLanguageTest, ChoosesLanguageFileAndLinkSet) {
  const LanguageCase& c = GetParam();
  if (c.config) WriteConfig(*c.config);
  // With no variable for the case, an unused name is set, so the locale variables all stay empty
  // from the fixture.
  const ScopedEnv locale(*c.localeVariable ? c.localeVariable : "VASK_UNUSED_LOCALE", c.localeValue);
  const TfrmCommon common(AppFolder());

  EXPECT_EQ(common.strCommonAppPath, AppFolder());
  EXPECT_EQ(common.strCommonLanguageFile, AppFolder() + c.languageFile);
  const std::string set = c.helpSet;
  // The local about page stands for the homepage, support and feedback links when product.ini
  // names none. An empty help set leaves all three empty.
  const std::string about = set.empty() ? "" : PageUrl(set, "about.html");
  EXPECT_EQ(common.strCommonHelpUrl, set.empty() ? "" : PageUrl(set, "index.html"));
  EXPECT_EQ(common.strCommonHomepageUrl, about);
  EXPECT_EQ(common.strCommonSupportEmail, about);
  EXPECT_EQ(common.strFeedbackUrl, about);
  EXPECT_EQ(common.strCommonHowToUseItunes, PageUrl(c.importSet, "import.html"));
}

// language=1 gives gb.ini and help set zh, and 2 gives en. 3 gives jp.ini and no help set, but the
// import link still uses en. An unknown number or a non-number falls back to en, and section and
// key names match without regard to case. The locale is used only when config.ini has no [common]
// language: a config with only [setting] still lets LANGUAGE pick Japanese, while language=2
// outweighs a Japanese LANG.
INSTANTIATE_TEST_SUITE_P(
    Languages, CommonLanguageTest,
    ::testing::Values(
        LanguageCase{"NoConfig", std::nullopt, "", "", "language/en.ini", "en", "en"},
        LanguageCase{"Chinese", "[common]\nlanguage=1\n", "", "", "language/gb.ini", "zh", "zh"},
        LanguageCase{"English", "[common]\nlanguage=2\n", "", "", "language/en.ini", "en", "en"},
        LanguageCase{"Japanese", "[common]\nlanguage=3\n", "", "", "language/jp.ini", "", "en"},
        LanguageCase{"Seven", "[common]\nlanguage=7\n", "", "", "language/en.ini", "en", "en"},
        LanguageCase{"NotANumber", "[common]\nlanguage=zh\n", "", "", "language/en.ini", "en", "en"},
        LanguageCase{"KeyCase", "[COMMON]\nLanguage=1\n", "", "", "language/gb.ini", "zh", "zh"},
        // Without [common] language the locale chooses; with it, the file.
        LanguageCase{"LangChinese", std::nullopt, "LANG", "zh_CN.UTF-8", "language/gb.ini", "zh", "zh"},
        LanguageCase{"LanguageJapanese", "[setting]\nfolder=/x\n", "LANGUAGE", "ja:en", "language/jp.ini", "",
                     "en"},
        LanguageCase{"AllTaiwan", std::nullopt, "LC_ALL", "zh_TW", "language/gb.ini", "zh", "zh"},
        LanguageCase{"MessagesGerman", std::nullopt, "LC_MESSAGES", "de_DE.UTF-8", "language/en.ini", "en", "en"},
        LanguageCase{"LangC", std::nullopt, "LANG", "C.UTF-8", "language/en.ini", "en", "en"},
        LanguageCase{"ConfigOverLocale", "[common]\nlanguage=2\n", "LANG", "ja_JP.UTF-8", "language/en.ini", "en",
                     "en"}),
    [](const auto& info) { return std::string(info.param.name); });

// The [links] keys of product.ini replace the about page for both help sets.
TEST_F(CommonTest, WebLinksComeFromProductFileForBothSets) {
  WriteProduct(
      "[links]\nhomepage=https://vask.example/home\nsupport=mailto:help@vask.example\n"
      "feedback=\n");
  // Each pass rewrites config.ini, and a new object picks up the language.
  for (const auto& [language, set] : {std::pair{1, "zh"}, std::pair{2, "en"}}) {
    SCOPED_TRACE(language);
    WriteConfig("[common]\nlanguage=" + std::to_string(language) + "\n");
    const TfrmCommon common(AppFolder());
    EXPECT_EQ(common.strCommonHomepageUrl, "https://vask.example/home");
    EXPECT_EQ(common.strCommonSupportEmail, "mailto:help@vask.example");
    // An empty key falls back to the local about page like a missing one.
    EXPECT_EQ(common.strFeedbackUrl, PageUrl(set, "about.html"));
    EXPECT_EQ(common.strCommonHelpUrl, PageUrl(set, "index.html"));
  }
  // Language 3 gets no web links at all, even though product.ini names them.
  WriteConfig("[common]\nlanguage=3\n");
  const TfrmCommon japanese(AppFolder());
  EXPECT_EQ(japanese.strCommonHomepageUrl, "");
  EXPECT_EQ(japanese.strCommonSupportEmail, "");
  EXPECT_EQ(japanese.strFeedbackUrl, "");
}

TEST_F(CommonTest, LocalPageUrlsEncodeUnsafeCharactersOfTheAppFolder) {
  // The folder name holds a non-ASCII letter, a space, '#' and '?'. The letter is escaped as its
  // two UTF-8 bytes, %C3%A9, and the others become %20, %23 and %3F.
  const fs::path odd = root_ / "Vidéo #1?";
  fs::create_directories(odd);
  const TfrmCommon common(odd.string());
  EXPECT_EQ(common.strCommonAppPath, odd.string() + "/");
  // root_ is escaped with the fixture's own Encoded, which handles only spaces, so the temporary
  // root must hold no other character that needs escaping.
  const std::string expected = "file://" + Encoded(root_.string()) + "/Vid%C3%A9o%20%231%3F/help/en/";
  EXPECT_EQ(common.strCommonHelpUrl, expected + "index.html");
  EXPECT_EQ(common.strCommonHowToUseItunes, expected + "import.html");
}

TEST_F(CommonTest, SkinIsReadAtStartUp) {
  // Without config.ini the skin is 1.
  EXPECT_EQ(TfrmCommon(AppFolder()).iCommonSkin, 1);
  WriteConfig("[skin]\nskin=4\n[common]\nlanguage=3\n");
  const TfrmCommon common(AppFolder());
  // The skin comes from [skin] and the language number from [common], both read at construction.
  EXPECT_EQ(common.iCommonSkin, 4);
  EXPECT_EQ(common.iLanguage, 3);
}

// ---------------------------------------------------------------------------
// Folders built on the product tag.

TEST_F(CommonTest, ProductTagNamesConfigurationAndOutputFolders) {
  // WriteProduct overwrites product.ini on each pass. The config folder is created by the
  // constructor and holds config.ini and log.txt. The default output folder sits under the
  // documents folder and carries the tag in its name.
  for (const std::string tag : {"", "X"}) {
    SCOPED_TRACE("tag '" + tag + "'");
    WriteProduct("[product]\nproductTag=" + tag + "\n");
    const std::string configFolder = ConfigFolder(tag).string() + "/";
    ASSERT_FALSE(fs::exists(configFolder));

    const TfrmCommon common(AppFolder());
    EXPECT_EQ(common.GetProductTag(), tag);
    EXPECT_EQ(common.GetConfigPath(), configFolder);
    EXPECT_TRUE(fs::is_directory(configFolder)) << "created at start-up";
    EXPECT_EQ(common.strCommonSettingFile, configFolder + "config.ini");
    EXPECT_EQ(common.GetIniConfigFileName(), configFolder + "config.ini");
    EXPECT_EQ(common.GetLogFileName(), configFolder + "log.txt");
    EXPECT_EQ(common.GetDefaultOutputFolder(), Documents() + "/Vask" + tag + "Converter");
  }
}

// The object is built before product.ini exists, and every later result follows the file's current
// contents. The file spells the section [Profile].
TEST_F(CommonTest, ProfilePassPhraseComesFromProductFile) {
  const TfrmCommon common(AppFolder());
  EXPECT_EQ(common.GetProfilePassPhrase(), "mulp") << "no product.ini";
  WriteProduct("[product]\nproductTag=\n[Profile]\nPassPhrase=open sesame\n");
  EXPECT_EQ(common.GetProfilePassPhrase(), "open sesame") << "read afresh, names without regard to case";
  WriteProduct("[product]\nproductTag=\n");
  EXPECT_EQ(common.GetProfilePassPhrase(), "mulp") << "no [profile] section";
}

// The data paths are the XDG variables set by the fixture, returned without a trailing slash.
TEST_F(CommonTest, FoldersFollowTheEnvironment) {
  const TfrmCommon common(AppFolder());
  EXPECT_EQ(common.GetAppPath(), AppFolder());
  EXPECT_EQ(common.GetIniProductFileName(), AppFolder() + "product.ini");
  EXPECT_EQ(common.GetAppDataPath(), configHome_.string());
  EXPECT_EQ(common.GetLocalAppDataPath(), dataHome_.string());
  EXPECT_EQ(common.GetMyDocmentPath(), Documents());
}

// Under tag "X" the settings live in VaskXConverter, so each folder is written there. The value is
// returned verbatim: a trailing slash is kept and a relative path is not resolved.
TEST_F(CommonTest, ConfiguredOutputFolderIsReturnedUnchanged) {
  WriteProduct("[product]\nproductTag=X\n");
  for (const std::string folder : {"/nowhere/at all/out", "/nowhere/out/", "relative/out"}) {
    SCOPED_TRACE(folder);
    WriteConfig("[setting]\nfolder=" + folder + "\n", "X");
    EXPECT_EQ(TfrmCommon(AppFolder()).GetDefaultOutputFolder(), folder);
    EXPECT_FALSE(fs::exists(folder)) << "nothing is created or checked";
  }
}

// ---------------------------------------------------------------------------
// The yes/no settings and the unused keys.

TEST_F(CommonTest, MissingConfigurationShowsHelpPromptAndImportOffer) {
  // Without config.ini the help prompt and the import offer are shown, logging and power-off are
  // off, and the wait is 30.
  const TfrmCommon common(AppFolder());
  EXPECT_TRUE(common.isDisplayHelpDialog());
  EXPECT_TRUE(common.isDisplayHowToUseItunes());
  EXPECT_FALSE(common.isMakeLogFile());
  EXPECT_FALSE(common.IsAutoPowerOff());
  EXPECT_EQ(common.GetAutoPowerOffWaitTime(), 30);
}

// "yes" and "" are not numbers, so the two help keys fall back to their default of 1 and read
// true, while logfile and autoPowerOff fall back to 0 and read false. "2" and "-1" are numbers
// other than 1, so they read false for all four.
TEST_F(CommonTest, YesNoKeysAreTrueOnlyForOne) {
  const std::map<std::string, bool> cases = {
      {"1", true}, {"0", false}, {"2", false}, {"-1", false}, {"yes", true}, {"", true}};
  const TfrmCommon common(AppFolder());
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE("value '" + value + "'");
    WriteConfig("[setting]\ndisplayHelpDialog=" + value + "\ndisplayHelpItunes=" + value +
                "\nlogfile=" + value + "\nautoPowerOff=" + value + "\n");
    EXPECT_EQ(common.isDisplayHelpDialog(), expected) << "read afresh on every call";
    EXPECT_EQ(common.isDisplayHowToUseItunes(), expected);
    // These two default to 0, so only an explicit 1 makes them true.
    EXPECT_EQ(common.isMakeLogFile(), value == "1");
    EXPECT_EQ(common.IsAutoPowerOff(), value == "1");
  }
  // The wait time is a whole number in [setting].
  WriteConfig("[setting]\nautoPowerOff_WaitTime=45\n");
  EXPECT_EQ(common.GetAutoPowerOffWaitTime(), 45);
}

TEST_F(CommonTest, YesNoWritesGoToConfigFileAtOnce) {
  // The file already holds other keys, and the checks at the end show that the writes keep them.
  WriteConfig("[common]\nlanguage=1\n[setting]\nfolder=/keep/me\n");
  TfrmCommon common(AppFolder());
  const platform::IniFile file(common.strCommonSettingFile);
  // Member-function pointers let both settings run the same sequence: write false, then true, and
  // check the file and the getter each time.
  struct Setter {
    const char* key;
    void (TfrmCommon::*set)(bool);
    bool (TfrmCommon::*get)() const;
  };
  for (const Setter& s : {Setter{"displayHelpDialog", &TfrmCommon::SetDisplayHelpDialog,
                                 &TfrmCommon::isDisplayHelpDialog},
                          Setter{"displayHelpItunes", &TfrmCommon::SetDisplayHowToUseItunes,
                                 &TfrmCommon::isDisplayHowToUseItunes}}) {
    SCOPED_TRACE(s.key);
    (common.*s.set)(false);
    // A boolean is stored as "0" or "1". The "?" default would show a missing key.
    EXPECT_EQ(file.ReadString("setting", s.key, "?"), "0");
    EXPECT_FALSE((common.*s.get)());
    (common.*s.set)(true);
    EXPECT_EQ(file.ReadString("setting", s.key, "?"), "1");
    EXPECT_TRUE((common.*s.get)());
  }
  EXPECT_EQ(file.ReadString("common", "language", ""), "1");
  EXPECT_EQ(file.ReadString("setting", "folder", ""), "/keep/me");
}

// The track settings: the languages default to the window's language, and
// each write lands in config.ini at once and reads back.
TEST_F(CommonTest, TrackSettingsDefaultToTheWindowsLanguageAndReadBackWhatWasWritten) {
  // The default track languages follow [common] language: 1 gives zho, 2 gives eng and 3 gives
  // jpn. The subtitle mode defaults to "foreign", and the other two settings are off.
  for (const auto& [language, codes] : {std::pair{1, "zho"}, std::pair{2, "eng"}, std::pair{3, "jpn"}}) {
    WriteConfig("[common]\nlanguage=" + std::to_string(language) + "\n");
    const TfrmCommon fresh(AppFolder());
    EXPECT_EQ(fresh.GetTrackLanguages(), codes) << language;
    EXPECT_EQ(fresh.GetSubtitleMode(), "foreign");
    EXPECT_FALSE(fresh.isKeepAllSoundTracks());
    EXPECT_FALSE(fresh.isBurnSubtitles());
  }
  TfrmCommon common(AppFolder());
  const platform::IniFile file(common.strCommonSettingFile);
  // The list is stored as given, blanks and a full language name included, with no check on write.
  common.SetTrackLanguages("deu, English");
  common.SetKeepAllSoundTracks(true);
  common.SetSubtitleMode("all");
  common.SetBurnSubtitles(true);
  EXPECT_EQ(file.ReadString("setting", "trackLanguages", ""), "deu, English");
  EXPECT_EQ(file.ReadString("setting", "allSoundTracks", ""), "1");
  EXPECT_EQ(file.ReadString("setting", "subtitles", ""), "all");
  EXPECT_EQ(file.ReadString("setting", "burnSubtitles", ""), "1");
  EXPECT_EQ(common.GetTrackLanguages(), "deu, English");
  EXPECT_TRUE(common.isKeepAllSoundTracks());
  EXPECT_EQ(common.GetSubtitleMode(), "all");
  EXPECT_TRUE(common.isBurnSubtitles());
  // A mode written by hand that means nothing reads as the default.
  common.SetSubtitleMode("sometimes");
  EXPECT_EQ(common.GetSubtitleMode(), "foreign");
  // "none" is a mode that the getter accepts.
  common.SetSubtitleMode("none");
  EXPECT_EQ(common.GetSubtitleMode(), "none");
}

TEST_F(CommonTest, WriteThatCannotReachConfigFileRaises) {
  TfrmCommon common(AppFolder());
  // The config folder made by the constructor is removed and a file is put in its place.
  fs::remove_all(ConfigFolder());
  // Replace the folder by a file, so that nothing can be created inside.
  WriteFile(ConfigFolder(), "not a folder");
  // Without an OnSaveFailed handler, a failed write raises platform::Exception.
  EXPECT_THROW(common.SetDisplayHelpDialog(false), platform::Exception);
  EXPECT_THROW(common.SetDisplayHowToUseItunes(true), platform::Exception);
  EXPECT_TRUE(common.isDisplayHelpDialog()) << "reads still give the default";
}

// With a handler, each setting that cannot be saved reaches it, with the
// file and the system's reason, and nothing raises: a folder stands where
// config.ini should be, which stops even root from writing it.
TEST_F(CommonTest, SettingsThatCannotBeSavedReachTheHandlerWithTheReason) {
  WriteConfig("[setting]\nfolder=/keep/me\n");
  TfrmCommon common(AppFolder());
  const fs::path config = ConfigFolder() / "config.ini";
  // config.ini is removed and a folder is made at its path.
  fs::remove(config);
  fs::create_directories(config);
  std::vector<std::string> reasons;
  common.OnSaveFailed = [&](const std::string& AReason) { reasons.push_back(AReason); };
  const std::pair<const char*, std::function<void()>> writes[] = {
      {"folder", [&] { common.SetDefaultOutputFolder("/somewhere/else"); }},
      {"displayHelpDialog", [&] { common.SetDisplayHelpDialog(false); }},
      {"displayHelpItunes", [&] { common.SetDisplayHowToUseItunes(false); }},
      {"copyStreams", [&] { common.SetCopyFittingStreams(false); }},
      {"trackLanguages", [&] { common.SetTrackLanguages("deu"); }},
      {"allSoundTracks", [&] { common.SetKeepAllSoundTracks(true); }},
      {"subtitles", [&] { common.SetSubtitleMode("all"); }},
      {"burnSubtitles", [&] { common.SetBurnSubtitles(true); }},
  };
  // Each setter must reach the handler exactly once, so a failure that is swallowed or reported
  // twice fails the size check.
  for (const auto& [key, write] : writes) {
    SCOPED_TRACE(key);
    reasons.clear();
    EXPECT_NO_THROW(write());
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find(config.string()), std::string::npos) << reasons[0];
    // The reason includes the system's error text for writing to a directory.
    EXPECT_NE(reasons[0].find("Is a directory"), std::string::npos) << reasons[0];
  }
  EXPECT_TRUE(fs::is_directory(config));
  EXPECT_TRUE(fs::is_empty(config)) << "no temporary file is left behind";
}

// ---------------------------------------------------------------------------
// CreateFolder and split.

TEST_F(CommonTest, CreateFolderDropsTrailingSlashesAndCreatesParents) {
  const fs::path target = root_ / "a" / "b c" / "d";
  // The doubled trailing slash is dropped, and the parents "a" and "b c" are created as well.
  TfrmCommon::CreateFolder(target.string() + "//");
  EXPECT_TRUE(fs::is_directory(target));

  // An existing folder is left as it is, contents included.
  WriteFile(target / "kept.txt", "x");
  TfrmCommon::CreateFolder(target.string());
  EXPECT_TRUE(fs::exists(target / "kept.txt"));

  // Failures are not reported: a file in the way, an empty name.
  WriteFile(root_ / "file", "x");
  // The parent is a regular file, so creation fails without an error.
  EXPECT_NO_THROW(TfrmCommon::CreateFolder((root_ / "file" / "sub").string()));
  EXPECT_NO_THROW(TfrmCommon::CreateFolder(""));
  EXPECT_FALSE(fs::exists(root_ / "file" / "sub"));
}

struct SplitCase {
  const char* source;
  const char* separator;
  std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << "'" << c.source << "' at '" << c.separator << "'";
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// The cases show how split works. Empty pieces are dropped, whether they come from a leading,
// trailing or repeated separator. A separator may be several characters long and is matched with
// case, so "aXbxc" splits only at the lowercase x. Matches are taken left to right without
// overlap, so "aaa" at "aa" leaves "a". An empty separator returns the source whole, and an empty
// source gives no pieces.
TEST_P(SplitTest, GivesNonEmptyPiecesInOrder) {
  const SplitCase& c = GetParam();
  EXPECT_THAT(TfrmCommon::split(c.source, c.separator), ElementsAreArray(c.pieces));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"a;b;c", ";", {"a", "b", "c"}},
                      SplitCase{";a", ";", {"a"}},
                      SplitCase{"", ";", {}},
                      SplitCase{"alone", ";", {"alone"}},
                      SplitCase{";;a;;b;", ";", {"a", "b"}},
                      SplitCase{";;;", ";", {}},
                      SplitCase{"01:02:03.250", ".", {"01:02:03", "250"}},
                      SplitCase{"01:02:03", ":", {"01", "02", "03"}},
                      SplitCase{"x<CRLF>y<CRLF><CRLF>z", "<CRLF>", {"x", "y", "z"}},
                      SplitCase{"aaa", "aa", {"a"}},
                      SplitCase{"aXbxc", "x", {"aXb", "c"}},
                      SplitCase{"a;b", "", {"a;b"}}));

// ---------------------------------------------------------------------------
// Links handed to the desktop.

class ShellRecorder {
 public:
  ShellRecorder() {
    // For the object's lifetime the hook receives every target that would be opened on the
    // desktop, in order.
    platform::SetShellOpenHook([this](const std::string& target) {
      opened.push_back(target);
      return false;  // the result is ignored
    });
  }
  // The hook is removed, so later tests hand links to the shell as usual.
  ~ShellRecorder() { platform::SetShellOpenHook(nullptr); }
  ShellRecorder(const ShellRecorder&) = delete;
  ShellRecorder& operator=(const ShellRecorder&) = delete;

  std::vector<std::string> opened;
};

TEST_F(CommonTest, LinkOpenersHandTheirLinksToTheShell) {
  WriteProduct(
      "[links]\nhomepage=https://vask.example/\nsupport=mailto:s@vask.example\n"
      "feedback=https://vask.example/feedback\n");
  const TfrmCommon common(AppFolder());
  ShellRecorder shell;
  common.shellForHomePageUrl();
  common.shellForSupportEmail();
  common.shellForFeedback();
  common.shellForHelpUrl();
  common.shellForHowToUseItunes();
  common.onlineUpdate();
  common.visitHyperLink(common.GetLogFileName());
  // onlineUpdate opens the homepage link, and visitHyperLink passes a plain file path through
  // unchanged. The help pages use en because no config.ini exists.
  EXPECT_THAT(shell.opened,
              ElementsAre("https://vask.example/", "mailto:s@vask.example",
                          "https://vask.example/feedback", PageUrl("en", "index.html"),
                          PageUrl("en", "import.html"), "https://vask.example/",
                          ConfigFolder().string() + "/log.txt"));
}

// ---------------------------------------------------------------------------
// The installed data: links point at pages that exist, and the language files
// carry every key that the windows read.

TEST_F(CommonTest, InstalledLinksPointAtExistingPages) {
  // The source tree's data folder is used as the application folder, so the links are checked
  // against the files that are installed.
  const std::string data = std::string(VASK_SOURCE_DIR) + "/data/";
  for (const int language : {1, 2, 3}) {
    SCOPED_TRACE(language);
    WriteConfig("[common]\nlanguage=" + std::to_string(language) + "\n");
    const TfrmCommon common(data);
    EXPECT_TRUE(fs::is_regular_file(common.strCommonLanguageFile));
    for (const std::string& link :
         {common.strCommonHomepageUrl, common.strCommonSupportEmail, common.strFeedbackUrl,
          common.strCommonHelpUrl, common.strCommonHowToUseItunes}) {
      if (link.empty() || !link.starts_with("file://")) continue;
      const std::string path = link.substr(7);
      // The source path needs no escapes, so the URL's path is the file path itself.
      ASSERT_EQ(path.find('%'), std::string::npos) << "source path needs no encoding";
      EXPECT_TRUE(fs::is_regular_file(path)) << link;
    }
  }
}

struct LanguageKeys {
  const char* section;
  std::vector<const char*> keys;
};

const std::vector<LanguageKeys>& AllLanguageKeys() {
  // Each section lists every key that the windows read from a language file. The static table is
  // built once, on the first call.
  static const std::vector<LanguageKeys> keys = {
      {"App", {"Title"}},
      {"frmMain",
       {"version", "N_Control", "N_Add", "N_BatchAdd", "N_Remove", "N_ClearAll", "N_Splitter1",
        "N_Convert", "N_Splitter2", "N_Exit", "N_Options", "N_Setting", "N_Tools", "N_ViewLog",
        "N_Help", "N_LocalHelp", "N_HomePage", "N_Support", "N_FeedBack", "N_Update", "columns0",
        "columns1", "columns2", "columns3", "ButtonAdd", "ButtonRemove", "ButtonClearAll",
        "ButtonMoveUp", "ButtonMoveDown", "GroupBoxOutputFormat", "LabelOutputFormat",
        "ButtonSettingAdvance", "GroupBoxOutputFolder", "LabelOutputFolder",
        "ButtonSelectOuputFolder", "labelOutputFolderNotice", "strCommonButtonConverterStart",
        "strCommonButtonConverterStop", "strLanguage_MsgDontLoadAVLib",
        "strLanguage_ProgressCurrent", "strLanguage_ProgressTotal",
        "strLanguage_ErrorFormatVideoBirateDefault", "strLanguage_ErrorFormatVideoFrameRateDefault",
        "strLanguage_ErrorFormatVideoSizeDefault", "strLanguage_ErrorFormatAudioBitrateDefault",
        "strLanguage_ErrorFormatAudioSampleRateDefault", "strLanguage_ErrorFormatAudioChannelDefault",
        "strLanguage_MsgProcessFinished", "strLanguage_MsgCannotOpen",
        "strLanguage_MsgNoProfile", "strLanguage_MsgNoOutputFolder", "strLanguage_MsgNoTask",
        "strLanguage_MsgNotAFolder",
        "strLanguage_ProgressTimeLeft",
        "strLanguage_ProgressDone",
        "strLanguage_ProgressFailed",
        "strLanguage_ProgressStopped",
        "strLanguage_ProgressWaiting",
        "strLanguage_ProgressSkipped",
        "strLanguage_VideoCopied",
        "strLanguage_VideoConverted",
        "strLanguage_AudioCopied",
        "strLanguage_AudioConverted",
        "strLanguage_MsgRunEnded",
        "strLanguage_MsgRunStopped",
        "strLanguage_MsgAVLibSearch",
        "strLanguage_Preparing",
        "strLanguage_PreparingCount",
        "strLanguage_MsgSettingsNotSaved",
        "strLanguage_ProgressFailedAtOnce",
        "strLanguage_ProgressNotStarted",
        "strLanguage_NotStartedReason",
        "strLanguage_SavedAs",
        "strLanguage_ProgressDamaged",
        "strLanguage_ProgressDamagedOne",
        "strLanguage_ProgressCopiedDamaged",
        "strLanguage_ProgressCopiedDamagedOne",
        "strLanguage_ProgressDamagedPackets",
        "strLanguage_ProgressDamagedPacketsOne",
        "strLanguage_MenuPlayOutput",
        "strLanguage_MenuOpenOutputFolder",
        "strLanguage_MsgRunWasStopped",
        "strLanguage_MsgRunSkipped",
        "strLanguage_MsgRunDamaged",
        "strLanguage_MsgRunNotStarted",
        "strLanguage_NotAVideo",
        "strLanguage_CutShort",
        "strLanguage_CannotBeRead",
        "strLanguage_PermissionDenied",
        "strLanguage_NoSuchFile"}},
      {"frmSettingAdvance",
       {"Caption", "GroupBoxSettingsVideo", "labelVideoBitrate", "labelFrameRate", "labelVideoSize",
        "GroupBoxSettingsAudio", "labelAudioBitrate", "labelSampleRate", "labelChannel", "ButtonOK",
        "ButtonCancel"}},
      {"frmOverWrite",
       {"Caption", "labelDes", "buttonOverWrite", "buttonIgnore", "buttonAutoName", "buttonCancel", "labelFile",
        "labelAutoName", "checkBoxNotice"}},
      {"frmRunSummary", {"Caption", "buttonCopy", "buttonOpenFolder", "buttonClose"}},
      {"frmBatchAdd",
       {"Caption", "labelDirectory", "checkBoxIsSubDirectorie", "labelFileNameExt",
        "labelNoticeFileNameExt", "buttonOK", "buttonCancel"}},
      {"frmSetting", {"Caption", "CheckBoxViewDemo", "CheckBoxViewHowToUseItunes", "CheckBoxCopyStreams",
                      "LabelLanguage", "LabelTrackLanguages", "EditTrackLanguagesHint", "CheckBoxAllSoundTracks",
                      "LabelSubtitles", "strSubtitlesNone", "strSubtitlesForeign", "strSubtitlesAll",
                      "CheckBoxBurnSubtitles", "strUnknownLanguages", "ButtonOK", "ButtonCancel"}},
      {"frmHelpDialog",
       {"title", "labelWelcom", "labelIntroduction", "checkBoxDontDisplay", "ButtonYes", "ButtonNo"}},
  };
  return keys;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Matches are counted without overlap: the search resumes after the end of each match, so "%s%s"
  // counts 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The lead byte sets the length of a character: below 0x80 it is 1, 110xxxxx gives 2, 1110xxxx
// gives 3 and 11110xxx gives 4. Each following byte must start with the bits 10. For example, lead
// 0xE6 shifted right by 4 is 0xE, so two continuation bytes must follow.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                                                     : (lead >> 3) == 0x1E ? 4 : 0;
    // Any other lead byte, or a character cut off by the end of the text, makes the text invalid.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

class LanguageFileTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string FileName() const {
    return std::string(VASK_SOURCE_DIR) + "/data/language/" + GetParam();
  }
};

TEST_P(LanguageFileTest, HasEveryKeyWithText) {
  const platform::IniFile file(FileName());
  ASSERT_TRUE(fs::is_regular_file(FileName()));
  for (const LanguageKeys& section : AllLanguageKeys()) {
    // The section must hold exactly these keys in any order, with none missing and none extra.
    std::vector<std::string> expected(section.keys.begin(), section.keys.end());
    EXPECT_THAT(file.ReadSection(section.section), ::testing::UnorderedElementsAreArray(expected))
        << "[" << section.section << "]";
    for (const char* key : section.keys) {
      const std::string value = file.ReadString(section.section, key, "");
      EXPECT_FALSE(value.empty()) << "[" << section.section << "] " << key;
      EXPECT_TRUE(IsUtf8(value)) << "[" << section.section << "] " << key;
      // Only the format texts may hold a placeholder (in order, or with
      // the argument's index where a language puts them otherwise: "%1:s");
      // nothing else carries a lone percent sign.
      const std::string rest = std::regex_replace(value, std::regex("%([0-9]:)?[sd]|%%"), "");
      EXPECT_EQ(rest.find('%'), std::string::npos) << "[" << section.section << "] " << key;
    }
  }
  // The file holds no section beyond those listed.
  EXPECT_EQ(file.ReadSections().size(), AllLanguageKeys().size());
}

TEST_P(LanguageFileTest, SeparatorsAndFormatTexts) {
  const platform::IniFile file(FileName());
  EXPECT_EQ(file.ReadString("frmMain", "N_Splitter1", ""), "-");
  EXPECT_EQ(file.ReadString("frmMain", "N_Splitter2", ""), "-");

  struct FormatText {
    const char* section;
    const char* key;
    size_t placeholders;
  };
  // Two arguments are passed even where one placeholder is expected. The count of "TAG" must still
  // match, so the surplus argument is not used.
  for (const FormatText& f : {FormatText{"App", "Title", 1},
                              FormatText{"frmMain", "labelOutputFolderNotice", 1},
                              FormatText{"frmMain", "strLanguage_MsgAVLibSearch", 2},
                              FormatText{"frmHelpDialog", "labelWelcom", 2}}) {
    SCOPED_TRACE(f.key);
    const std::string text = file.ReadString(f.section, f.key, "");
    EXPECT_EQ(Count(text, "%s"), f.placeholders);
    // Formatted as the language loader does it, the tag lands in every place.
    const std::string formatted = platform::Format(text, "TAG", "TAG");
    EXPECT_EQ(Count(formatted, "TAG"), f.placeholders);
    EXPECT_EQ(formatted.find('%'), std::string::npos);
  }
  // The end-of-run notification: the converted count first, then the failed one.
  const std::string runEnded = file.ReadString("frmMain", "strLanguage_MsgRunEnded", "");
  EXPECT_EQ(Count(runEnded, "%d"), 2u);
  // The two counts are distinct, so their positions show the order of the arguments.
  const std::string counts = platform::Format(runEnded, 71, 29);
  EXPECT_LT(counts.find("71"), counts.find("29")) << counts;
  EXPECT_EQ(counts.find('%'), std::string::npos) << counts;
  // The preparing's count: the files planned first, then all of them.
  const std::string preparing = file.ReadString("frmMain", "strLanguage_PreparingCount", "");
  EXPECT_EQ(Count(preparing, "%d"), 2u);
  const std::string planned = platform::Format(preparing, 120, 500);
  EXPECT_LT(planned.find("120"), planned.find("500")) << planned;
  EXPECT_EQ(planned.find('%'), std::string::npos) << planned;
  const std::string stopped = platform::Format(file.ReadString("frmMain", "strLanguage_MsgRunStopped", ""), 13);
  EXPECT_NE(stopped.find("13"), std::string::npos) << stopped;
  EXPECT_EQ(stopped.find('%'), std::string::npos) << stopped;

  // The overwrite question: the file's name and its folder, each once,
  // whatever order the language puts them in; the other name.
  const std::string question =
      platform::Format(file.ReadString("frmOverWrite", "labelFile", ""), "clip.mp4", "/home/u/Videos");
  EXPECT_EQ(Count(question, "clip.mp4"), 1u) << question;
  EXPECT_EQ(Count(question, "/home/u/Videos"), 1u) << question;
  EXPECT_EQ(question.find('%'), std::string::npos) << question;
  const std::string otherName = platform::Format(file.ReadString("frmOverWrite", "labelAutoName", ""), "clip (2).mp4");
  EXPECT_NE(otherName.find("clip (2).mp4"), std::string::npos) << otherName;
  // The texts of one count or one name: each lands once, nothing is left over.
  for (const char* key : {"strLanguage_MsgRunSkipped", "strLanguage_MsgRunDamaged", "strLanguage_MsgRunNotStarted",
                          "strLanguage_ProgressDamaged", "strLanguage_ProgressCopiedDamaged",
                          "strLanguage_ProgressDamagedPackets", "strLanguage_SavedAs"}) {
    SCOPED_TRACE(key);
    const std::string text = file.ReadString("frmMain", key, "");
    // A text with one %s takes the number as a string, and the others take it as an integer. Both
    // must print 4711 exactly once.
    const std::string formatted = Count(text, "%s") == 1 ? platform::Format(text, "4711") : platform::Format(text, 4711);
    EXPECT_EQ(Count(formatted, "4711"), 1u) << formatted;
    EXPECT_EQ(formatted.find('%'), std::string::npos) << formatted;
  }

  const std::string unknown =
      platform::Format(file.ReadString("frmSetting", "strUnknownLanguages", ""), "klingonish");
  EXPECT_EQ(Count(unknown, "klingonish"), 1u) << unknown;
  EXPECT_EQ(unknown.find('%'), std::string::npos) << unknown;

  // With an empty tag the title must still read well once the loader has
  // appended " " and the version: no doubled, leading or trailing blank.
  const std::string title = platform::Format(file.ReadString("App", "Title", ""), "");
  EXPECT_EQ(title.find("  "), std::string::npos);
  EXPECT_NE(title.front(), ' ');
  EXPECT_NE(title.back(), ' ');
}

INSTANTIATE_TEST_SUITE_P(Files, LanguageFileTest, ::testing::Values("en.ini", "gb.ini", "jp.ini"),
                         [](const auto& info) {
                           return std::string(info.param).substr(0, 2);
                         });

}  // namespace

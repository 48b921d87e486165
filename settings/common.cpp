/*
 * Builds the configuration object from the application folder. The constructor fixes the paths,
 * creates the per-user configuration folder, reads the language and skin from config.ini, and
 * picks the language file and Help links. Afterwards every getter opens config.ini or product.ini
 * anew through platform::IniFile. Every setter ends in SaveSetting, the single place where a
 * failed write is either raised or handed to OnSaveFailed. Links are opened through
 * visitHyperLink, which reports a link the desktop could not open to OnOpenFailed.
 */
#include "settings/common.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "platform/shell.h"
#include "platform/special_folders.h"
#include "platform/system_language.h"
#include "platform/text_pieces.h"
#include "settings/profile_cipher.h"

namespace {

// These are the values stored in [common] language. ChooseLanguage and GetTrackLanguages compare
// against them and treat any other number as English.
constexpr int kLanguageChinese = 1;
constexpr int kLanguageJapanese = 3;
constexpr int kLanguageEnglish = 2;

// The [common] language value for the language of the user's locale, when
// config.ini names none: Chinese and Japanese where the locale asks for
// them, English for every other language and for none.
int LanguageOfSystem() {
  const std::string language = platform::SystemLanguage();
  if (language == "zh") return kLanguageChinese;
  if (language == "ja") return kLanguageJapanese;
  return kLanguageEnglish;
}

std::string WithTrailingSlash(std::string folder) {
  // An empty folder becomes "/" and "data" becomes "data/", so paths appended later never need
  // their own separator.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A file:// URL for an absolute path. Everything but the unreserved
// characters and "/" is percent-encoded, so blanks, "#", "?" and non-ASCII
// names survive the trip through the desktop's URL parser.
std::string FileUrl(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are never plain, so each byte of a UTF-8 character is encoded on its
    // own.
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      // High nibble, then low nibble: a blank (0x20) gives "%20", "#" gives "%23", and "é" (bytes
      // C3 A9) gives "%C3%A9".
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

}  // namespace

TfrmCommon::TfrmCommon() : TfrmCommon(platform::DataFolder()) {}

TfrmCommon::TfrmCommon(std::string appFolder) : appFolder_(WithTrailingSlash(std::move(appFolder))) {
  FormCreate();
}

void TfrmCommon::FormCreate() {
  // The application path must be set before ChooseLanguage, which builds the language file name
  // and the local pages from it. GetConfigPath also reads product.ini from there for the product
  // tag.
  strCommonAppPath = GetAppPath();
  const std::string configPath = GetConfigPath();
  strCommonSettingFile = configPath + "config.ini";
  // Nothing installs the configuration folder on this platform; without it
  // every write to config.ini and log.txt would fail.
  CreateFolder(configPath);
  const platform::IniFile config(strCommonSettingFile);
  // A language stored in config.ini wins, so a user's choice outlives a change of locale; the
  // locale is consulted only when the key is absent.
  iLanguage = config.ValueExists("common", "language") ? config.ReadInteger("common", "language", 2)
                                                       : LanguageOfSystem();
  iCommonSkin = config.ReadInteger("skin", "skin", 1);
  // Runs last because it switches on iLanguage.
  ChooseLanguage();
}

// Chinese and English each have a full set of links. Japanese has no set of
// its own: it only borrows the English how-to-import page.
void TfrmCommon::ChooseLanguage() {
  LinkSet links;
  // Any iLanguage other than 1 or 3, such as 0 or 7 typed into config.ini, falls to the English
  // file and links.
  switch (iLanguage) {
    case kLanguageChinese:
      strCommonLanguageFile = strCommonAppPath + "language/gb.ini";
      links = ReadLinkSet("zh");
      break;
    case kLanguageJapanese:
      strCommonLanguageFile = strCommonAppPath + "language/jp.ini";
      // The other four Japanese links stay empty strings.
      links.howToUseItunes = ReadLinkSet("en").howToUseItunes;
      break;
    default:
      strCommonLanguageFile = strCommonAppPath + "language/en.ini";
      links = ReadLinkSet("en");
      break;
  }
  strCommonHomepageUrl = links.homepage;
  strCommonSupportEmail = links.support;
  strFeedbackUrl = links.feedback;
  strCommonHelpUrl = links.help;
  strCommonHowToUseItunes = links.howToUseItunes;
}

// The how-to pages are installed with the program; the web links come from
// product.ini [links], and a link left empty there opens the local About page.
TfrmCommon::LinkSet TfrmCommon::ReadLinkSet(std::string_view helpFolder) const {
  // One read of product.ini serves all three web keys of the set.
  const platform::IniFile product(GetIniProductFileName());
  const std::string about = LocalPage(helpFolder, "about.html");
  const auto web = [&](std::string_view key) {
    std::string link = product.ReadString("links", key, "");
    return link.empty() ? about : link;
  };
  // The order follows LinkSet's fields. Example: with [links] homepage empty, homepage becomes the
  // file URL of help/<folder>/about.html.
  return LinkSet{web("homepage"), web("support"), web("feedback"),
                 LocalPage(helpFolder, "index.html"), LocalPage(helpFolder, "import.html")};
}

std::string TfrmCommon::LocalPage(std::string_view helpFolder, std::string_view page) const {
  std::string path = strCommonAppPath + "help/";
  path.append(helpFolder).append("/").append(page);
  return FileUrl(path);
}

std::string TfrmCommon::GetAppPath() const { return appFolder_; }

std::string TfrmCommon::GetIniProductFileName() const { return GetAppPath() + "product.ini"; }

std::string TfrmCommon::GetProductTag() const {
  return platform::IniFile(GetIniProductFileName()).ReadString("product", "productTag", "");
}

std::string TfrmCommon::GetProfilePassPhrase() const {
  return platform::IniFile(GetIniProductFileName())
      .ReadString("profile", "passPhrase", settings::kDefaultProfilePassPhrase);
}

std::string TfrmCommon::GetAppDataPath() const { return platform::RoamingAppDataFolder(); }

std::string TfrmCommon::GetLocalAppDataPath() const { return platform::LocalAppDataFolder(); }

std::string TfrmCommon::GetMyDocmentPath() const { return platform::DocumentsFolder(); }

std::string TfrmCommon::GetConfigPath() const {
  // The roaming folder carries no trailing "/", so one is inserted. For a roaming folder
  // "/home/u/.config" and tag "Pro" this gives "/home/u/.config/VaskProConverter/"; an empty tag
  // gives "VaskConverter/".
  return GetAppDataPath() + "/Vask" + GetProductTag() + "Converter/";
}

std::string TfrmCommon::GetIniConfigFileName() const { return GetConfigPath() + "config.ini"; }

std::string TfrmCommon::GetLogFileName() const { return GetConfigPath() + "log.txt"; }

std::string TfrmCommon::GetDefaultOutputFolder() const {
  std::string folder = platform::IniFile(strCommonSettingFile).ReadString("setting", "folder", "");
  // An empty [setting] folder counts as unset and falls back to the documents folder.
  if (!folder.empty()) return folder;
  return GetMyDocmentPath() + "/Vask" + GetProductTag() + "Converter";
}

void TfrmCommon::SetDefaultOutputFolder(const std::string& AFolder) { SaveSetting("setting", "folder", AFolder); }

int TfrmCommon::ReadSetting(std::string_view section, std::string_view key, int def) const {
  return platform::IniFile(strCommonSettingFile).ReadInteger(section, key, def);
}

void TfrmCommon::WriteSetting(std::string_view section, std::string_view key, int value) {
  SaveSetting(section, key, std::to_string(value));
}

void TfrmCommon::SaveSetting(std::string_view section, std::string_view key, std::string_view value) {
  try {
    // Only platform::Exception is caught. Without a handler it is rethrown unchanged; with one,
    // the caller continues as if the write had succeeded.
    platform::IniFile(strCommonSettingFile).WriteString(section, key, value);
  } catch (const platform::Exception& e) {
    if (!OnSaveFailed) throw;
    OnSaveFailed(e.Message());
  }
}

bool TfrmCommon::isDisplayHelpDialog() const {
  // Only the stored integer 1 counts as yes: 0, 2 or -1 all read as false, while an absent key
  // reads as the default 1.
  return ReadSetting("setting", "displayHelpDialog", 1) == 1;
}

bool TfrmCommon::isDisplayHowToUseItunes() const {
  return ReadSetting("setting", "displayHelpItunes", 1) == 1;
}

void TfrmCommon::SetDisplayHelpDialog(bool display) {
  WriteSetting("setting", "displayHelpDialog", display ? 1 : 0);
}

void TfrmCommon::SetDisplayHowToUseItunes(bool display) {
  WriteSetting("setting", "displayHelpItunes", display ? 1 : 0);
}

bool TfrmCommon::isCopyFittingStreams() const { return ReadSetting("setting", "copyStreams", 1) == 1; }

void TfrmCommon::SetCopyFittingStreams(bool copy) { WriteSetting("setting", "copyStreams", copy ? 1 : 0); }

std::string TfrmCommon::GetTrackLanguages() const {
  // The fallback follows the language read at start, not one written later by SetLanguage.
  const char* fallback = iLanguage == kLanguageChinese ? "zho" : iLanguage == kLanguageJapanese ? "jpn" : "eng";
  return platform::IniFile(strCommonSettingFile).ReadString("setting", "trackLanguages", fallback);
}

void TfrmCommon::SetTrackLanguages(const std::string& ALanguages) {
  SaveSetting("setting", "trackLanguages", ALanguages);
}

bool TfrmCommon::isKeepAllSoundTracks() const { return ReadSetting("setting", "allSoundTracks", 0) == 1; }

void TfrmCommon::SetKeepAllSoundTracks(bool AKeep) { WriteSetting("setting", "allSoundTracks", AKeep ? 1 : 0); }

std::string TfrmCommon::GetSubtitleMode() const {
  const std::string mode = platform::IniFile(strCommonSettingFile).ReadString("setting", "subtitles", "foreign");
  // The comparison is exact, so "All" or "NONE" in config.ini reads as "foreign".
  return mode == "none" || mode == "all" ? mode : "foreign";
}

void TfrmCommon::SetSubtitleMode(const std::string& AMode) { SaveSetting("setting", "subtitles", AMode); }

bool TfrmCommon::isBurnSubtitles() const { return ReadSetting("setting", "burnSubtitles", 0) == 1; }

void TfrmCommon::SetBurnSubtitles(bool ABurn) { WriteSetting("setting", "burnSubtitles", ABurn ? 1 : 0); }

void TfrmCommon::SetLanguage(int language) { WriteSetting("common", "language", language); }

bool TfrmCommon::isMakeLogFile() const { return ReadSetting("setting", "logfile", 0) == 1; }

bool TfrmCommon::IsAutoPowerOff() const { return ReadSetting("setting", "autoPowerOff", 0) == 1; }

int TfrmCommon::GetAutoPowerOffWaitTime() const {
  return ReadSetting("setting", "autoPowerOff_WaitTime", 30);
}

void TfrmCommon::CreateFolder(std::string path) { platform::CreateFolder(std::move(path)); }

std::vector<std::string> TfrmCommon::split(std::string_view source, std::string_view separator) {
  return platform::NonEmptyTextPieces(source, separator);
}

void TfrmCommon::visitHyperLink(const std::string& link) const {
  // A failure reported by ShellOpen reaches OnOpenFailed only when a handler is set; otherwise it
  // is dropped.
  if (!platform::ShellOpen(link) && OnOpenFailed) OnOpenFailed(link);
}

void TfrmCommon::shellForHomePageUrl() const { visitHyperLink(strCommonHomepageUrl); }

void TfrmCommon::shellForSupportEmail() const { visitHyperLink(strCommonSupportEmail); }

void TfrmCommon::shellForFeedback() const { visitHyperLink(strFeedbackUrl); }

void TfrmCommon::shellForHelpUrl() const { visitHyperLink(strCommonHelpUrl); }

void TfrmCommon::shellForHowToUseItunes() const { visitHyperLink(strCommonHowToUseItunes); }

void TfrmCommon::onlineUpdate() const { shellForHomePageUrl(); }

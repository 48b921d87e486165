#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The configuration object: it knows where everything lives (the application
// folder, the per-user configuration folder with config.ini and log.txt, the
// product file, the language file, the default output folder) and which links
// the Help menu opens, and it offers the small services the shell uses
// everywhere: creating a folder with its parents, splitting a string and
// handing a document or link to the desktop.
//
// Exactly one instance lives for the whole run. The program entry creates it
// (after the main window, the advanced settings and the batch-add dialogs) and
// publishes it through the plain global pointer `frmCommon`, which the program
// entry defines and clears again when it destroys the instance (app/program/forms.h).
// Nothing below app/ uses that global; tests create their own instances.
//
// Every operation runs on the main thread. config.ini and product.ini are read
// afresh on every call that reads them; the fields below are filled once by the
// constructor and are read-only afterwards.
class TfrmCommon {
 public:
  // The application folder is the program's data folder: the folder of the
  // running executable, or the installed one (platform::DataFolder).
  TfrmCommon();
  // The application folder is appFolder ("/" is appended when missing); for
  // tests and for hosts that install the data files elsewhere.
  explicit TfrmCommon(std::string appFolder);

  TfrmCommon(const TfrmCommon&) = delete;
  TfrmCommon& operator=(const TfrmCommon&) = delete;

  // Start-up values. Written only by the constructor, on the main thread;
  // read-only afterwards, so any thread may read them without a lock.
  std::string strCommonAppPath;         // application folder, ends in "/"
  std::string strCommonSettingFile;     // full name of config.ini
  std::string strCommonLanguageFile;    // full name of the chosen language file
  int iLanguage = 2;                    // [common] language as read, else that of the locale
  int iCommonSkin = 1;                  // [skin] skin as read; nothing acts on it
  std::string strCommonHomepageUrl;     // home page of the chosen link set
  std::string strCommonSupportEmail;    // support link (mailto:) of the set
  std::string strFeedbackUrl;           // feedback page of the set
  std::string strCommonHelpUrl;         // how-to page of the set
  std::string strCommonHowToUseItunes;  // page on copying videos to the device

  // Folders and files. Folders returned with a trailing "/" say so; the
  // special folders never end in "/" (empty when the system cannot name them).
  std::string GetAppPath() const;             // application folder, with "/"
  std::string GetIniProductFileName() const;  // GetAppPath + "product.ini"
  std::string GetProductTag() const;          // [product] productTag, default empty
  // [profile] passPhrase of product.ini, default "mulp": the key phrase of
  // enciphered device profiles.
  std::string GetProfilePassPhrase() const;
  std::string GetAppDataPath() const;         // roaming application data
  std::string GetLocalAppDataPath() const;    // local application data
  std::string GetMyDocmentPath() const;       // the user's documents folder
  std::string GetConfigPath() const;          // roaming + "/Vask" + tag + "Converter/"
  std::string GetIniConfigFileName() const;   // GetConfigPath + "config.ini"
  std::string GetLogFileName() const;         // GetConfigPath + "log.txt"
  // [setting] folder of config.ini as it stands when set, else the documents
  // folder + "/Vask" + tag + "Converter" (no trailing "/").
  std::string GetDefaultOutputFolder() const;
  // Remembers AFolder as [setting] folder of config.ini (see OnSaveFailed).
  void SetDefaultOutputFolder(const std::string& AFolder);

  // The yes/no settings of config.ini: true only for the value 1 (default 1).
  bool isDisplayHelpDialog() const;
  bool isDisplayHowToUseItunes() const;
  // [setting] copyStreams: streams the device already plays are copied, not converted.
  bool isCopyFittingStreams() const;
  // Write the key at once as 1 or 0 (see OnSaveFailed).
  void SetDisplayHelpDialog(bool display);
  void SetDisplayHowToUseItunes(bool display);
  void SetCopyFittingStreams(bool copy);
  // The sound and subtitles a film keeps:
  // [setting] trackLanguages: the viewer's languages, most wanted first, as
  // the user wrote them (codes or names between commas); default the
  // window's language ("eng", "zho" or "jpn").
  std::string GetTrackLanguages() const;
  void SetTrackLanguages(const std::string& ALanguages);
  // [setting] allSoundTracks: every sound track in those languages, not
  // only the best one (default 0).
  bool isKeepAllSoundTracks() const;
  void SetKeepAllSoundTracks(bool AKeep);
  // [setting] subtitles: "none", "foreign" (forced tracks, and one in the
  // viewer's language when the sound is in another) or "all" (every track
  // in the viewer's languages); anything else reads as "foreign".
  std::string GetSubtitleMode() const;
  void SetSubtitleMode(const std::string& AMode);
  // [setting] burnSubtitles: the chosen subtitle drawn into the picture (default 0).
  bool isBurnSubtitles() const;
  void SetBurnSubtitles(bool ABurn);
  // Writes [common] language (1 Chinese, 2 English, 3 Japanese), which the
  // next start reads; the language in use stays (see OnSaveFailed).
  void SetLanguage(int language);

  // Every setting is saved through one path. A config.ini that cannot be
  // written (a read-only file or folder, a full disk, a folder in its place)
  // leaves the file as it was and hands the reason, which names the file,
  // to OnSaveFailed, once for each failed write; the caller goes on. Without
  // a handler the write raises platform::Exception with that reason.
  std::function<void(const std::string& AReason)> OnSaveFailed;

  // Keys that config.ini knows but nothing acts on: the log is always
  // written and the computer is never turned off.
  bool isMakeLogFile() const;            // [setting] logfile = 1, default 0
  bool IsAutoPowerOff() const;           // [setting] autoPowerOff = 1, default 0
  int GetAutoPowerOffWaitTime() const;   // [setting] autoPowerOff_WaitTime, default 30

  // Creates the folder and every missing parent; trailing "/" are ignored.
  // Reports nothing: a folder that cannot be created fails later, where
  // something is written into it.
  static void CreateFolder(std::string path);

  // The non-empty pieces of source between occurrences of separator (exact,
  // case-sensitive). Two separators in a row or one at either end give no
  // empty piece; an empty source gives none; a source without the separator
  // (or an empty separator) gives the source itself.
  static std::vector<std::string> split(std::string_view source, std::string_view separator);

  // Hand a link, file or folder to the desktop to open; the result is ignored.
  // Opens a folder, file or page with the desktop's program for it; where
  // nothing opens it, OnOpenFailed hears of it (the link as given).
  void visitHyperLink(const std::string& link) const;
  std::function<void(const std::string& link)> OnOpenFailed;
  void shellForHomePageUrl() const;
  void shellForSupportEmail() const;
  void shellForFeedback() const;
  void shellForHelpUrl() const;
  void shellForHowToUseItunes() const;
  void onlineUpdate() const;  // the same as shellForHomePageUrl

 private:
  // The five links of one language's set.
  struct LinkSet {
    std::string homepage;
    std::string support;
    std::string feedback;
    std::string help;
    std::string howToUseItunes;
  };

  void FormCreate();
  void ChooseLanguage();
  // The set whose local pages live in help/<helpFolder>/.
  LinkSet ReadLinkSet(std::string_view helpFolder) const;
  std::string LocalPage(std::string_view helpFolder, std::string_view page) const;
  int ReadSetting(std::string_view section, std::string_view key, int def) const;
  void WriteSetting(std::string_view section, std::string_view key, int value);
  // The one write of a setting (OnSaveFailed).
  void SaveSetting(std::string_view section, std::string_view key, std::string_view value);

  const std::string appFolder_;  // set at construction, never changed
};

#pragma once

#include <QMainWindow>
#include <QString>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/list/file_list_view.h"
#include "app/list/row_prober.h"
#include "app/program/log_file.h"
#include "app/run/conversion_run.h"
#include "encoder/ff_encoder.h"
#include "encoder/profile_output_records.h"
#include "media/decode/ff_decoder.h"
#include "media/log/ff_logger.h"
#include "settings/advanced_values.h"
#include "settings/video_profile.h"

class QAction;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class TfrmRunSummary;

// One entry of the device list: the profile file and its two titles.
struct TProfile {
  std::string strFileName;
  std::string strPfTitle_gb;
  std::string strPfTitle_en;
};

// The converter's main window: the input list, the device list, the output
// folder and the convert button, with the File, Options, Tools and Help menus.
// It lives on the main thread only.
class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Switches between the idle (true) and the converting (false) state.
  void EnableForm(bool bFlag);

  // The log writer: appends each delivered line to log.txt.
  void FFLoggerLog(const void* Sender, uint32_t AThreadID, media::TLogLevel ALogLevel, const std::string& ALogMsg);

  // The input list (frm_main_file_list.cpp).
  void ActionAddFile();
  // Appends a row for the file at once; a worker probes it (RowProber), and
  // its end-time cell then shows the duration, or why the file cannot be
  // converted. A file that cannot be read is marked so at once; an entry
  // that must not be opened (a named pipe, a folder) gets a message instead
  // (one for a whole batch).
  void AddFileToListView(const std::string& strFile);
  // Whether rows are still being probed.
  bool Probing() const { return RowProber && RowProber->Busy(); }
  // Adds the files of a folder whose names end in "." + strExt ("*" or
  // empty: all), searching the sub-folders that match too when asked.
  void addDirectorieToListView(const std::string& strFolder, bool isIncludeSubDirectorie, const std::string& strExt);
  // The batch-add dialog's folder: refused with a message when empty (a tree
  // entry that is no folder), otherwise searched as addDirectorieToListView.
  void AddChosenFolder(const std::string& strFolder, bool isIncludeSubDirectorie, const std::string& strExt);
  // Files and folders dropped on the list or named on the command line, added
  // in their order once the window has been shown: a file as
  // AddFileToListView adds it, a folder with all its sub-folders, taking the
  // files of the open dialog's supported types. Nothing is taken during a run.
  void AddPathsToListView(const std::vector<std::string>& APaths);
  void ActionRemoveFile();
  void ActionClearAllFile();
  void ActionMoveUp();
  void ActionMoveDown();

  // The conversion driver (frm_main_conversion.cpp). ActionStart plans the
  // rows on a worker and returns at once; the run starts when the plan has
  // come back and the questions about outputs that exist are answered.
  // ActionStop stops the preparing (nothing starts) or the run.
  void ActionStart();
  void ActionStop();
  void FFEncoderProgress(encoder::TCustomEncoder* Sender, encoder::PProgressInfo AProgressInfo);
  void FFEncoderTerminate(encoder::TCustomEncoder* Sender, const encoder::TTerminateInfo& ATerminateInfo);
  // The end-of-run summary of the rows' marks (frm_main_conversion.cpp);
  // AStopped: the user stopped the run.
  void ShowRunSummary(bool AStopped = false);
  // A done file's damage in the window's language, for its row.
  QString DamageText(const encoder::TDamage& ADamage) const;
  // The advanced settings dialog (frm_main_dialogs.cpp): fills it from
  // VideoProfile and shows it without waiting.
  void ButtonSettingAdvanceClick();
  // The language text for a value the advanced settings refused.
  QString ErrorFormatText(settings::TAdvancedField AField) const;

  // From ActionStart until the run has ended or been stopped.
  bool Converting() const { return ConversionRun.State != app::TConversionRun::TState::Idle; }
  // From ActionStart until the run starts (or the start is given up).
  bool Preparing() const { return ConversionRun.State == app::TConversionRun::TState::Preparing; }

  // Controls, named as their language keys.
  QTableWidget* ListViewFiles = nullptr;
  QGroupBox* GroupBoxButtons = nullptr;
  QPushButton* ButtonAdd = nullptr;
  QPushButton* ButtonRemove = nullptr;
  QPushButton* ButtonClearAll = nullptr;
  QPushButton* ButtonMoveUp = nullptr;
  QPushButton* ButtonMoveDown = nullptr;
  QGroupBox* GroupBoxOutputFormat = nullptr;
  QLabel* LabelOutputFormat = nullptr;
  QComboBox* ComboBoxOutputFormat = nullptr;
  QPushButton* ButtonSettingAdvance = nullptr;
  QGroupBox* GroupBoxOutputFolder = nullptr;
  QLabel* LabelOutputFolder = nullptr;
  QLineEdit* EditOutputFolder = nullptr;
  QPushButton* ButtonSelectOuputFolder = nullptr;
  QLabel* labelOutputFolderNotice = nullptr;
  QPushButton* ButtonConverter = nullptr;
  // Beside the convert button while the rows are planned: "Preparing…",
  // then how many of them are.
  QLabel* LabelPreparing = nullptr;
  // The end-of-run summary when files failed: the counts, the failures in a
  // list that scrolls, a copy of them, the offer of the output folder.
  TfrmRunSummary* RunSummaryDialog = nullptr;
  // The open-file dialog of ActionAddFile, made at its first use; it keeps
  // its folder from one use to the next.
  QFileDialog* OpenDialog = nullptr;

  // Main menu.
  QMenu* N_Control = nullptr;
  QAction* N_Add = nullptr;
  QAction* N_BatchAdd = nullptr;
  QAction* N_Remove = nullptr;
  QAction* N_ClearAll = nullptr;
  QAction* N_Splitter1 = nullptr;
  QAction* N_Convert = nullptr;
  QAction* N_Splitter2 = nullptr;
  QAction* N_Exit = nullptr;
  QMenu* N_Options = nullptr;
  QAction* N_Setting = nullptr;
  QMenu* N_Tools = nullptr;
  QAction* N_ViewLog = nullptr;
  QMenu* N_Help = nullptr;
  QAction* N_LocalHelp = nullptr;
  QAction* N_HomePage = nullptr;
  QAction* N_Support = nullptr;
  QAction* N_FeedBack = nullptr;
  QAction* N_Update = nullptr;
  // The input list's context menu.
  QMenu* RowMenu = nullptr;
  QAction* N_PlayOutput = nullptr;
  QAction* N_OpenOutputFolder = nullptr;

  // Texts from the language file.
  QString strLanguage_version;
  QString strLanguage_ProductName;
  QString strLanguage_MsgDontLoadAVLib;
  QString strLanguage_ProgressCurrent;
  QString strLanguage_ProgressTotal;
  QString strCommonButtonConverterStart;
  QString strCommonButtonConverterStop;
  QString strLanguage_ErrorFormatVideoBirateDefault;
  QString strLanguage_ErrorFormatVideoFrameRateDefault;
  QString strLanguage_ErrorFormatVideoSizeDefault;
  QString strLanguage_ErrorFormatAudioBitrateDefault;
  QString strLanguage_ErrorFormatAudioSampleRateDefault;
  QString strLanguage_ErrorFormatAudioChannelDefault;
  QString strLanguage_MsgProcessFinished;
  QString strLanguage_MsgCannotOpen;
  QString strLanguage_MsgNoProfile;  // shown when the profile folder offers no device
  QString strLanguage_MsgNoOutputFolder;  // a start with an empty output folder text
  QString strLanguage_MsgNoTask;          // a start in which no file could become a task
  QString strLanguage_MsgNotAFolder;      // a dialog's tree entry that is no folder
  // A running row's bar text: its percentage and time left ("%d%%, %s left").
  QString strLanguage_ProgressTimeLeft;
  // An ended row's bar text by outcome, with the time the task took ("Done in %s").
  QString strLanguage_ProgressDone;
  QString strLanguage_ProgressFailed;
  QString strLanguage_ProgressStopped;
  // A row waiting for a free task slot, and one left out because its output exists.
  QString strLanguage_ProgressWaiting;
  QString strLanguage_ProgressSkipped;
  // A row that failed before its task ran ("Failed"), and one a stop left
  // unstarted ("Not started"), with that row's tool tip.
  QString strLanguage_ProgressFailedAtOnce;
  QString strLanguage_ProgressNotStarted;
  QString strLanguage_NotStartedReason;
  // A done row whose input was damaged (one "%d"; the "One" texts, where the
  // language has them, for a count of one).
  QString strLanguage_ProgressDamaged;
  QString strLanguage_ProgressDamagedOne;
  QString strLanguage_ProgressCopiedDamaged;
  QString strLanguage_ProgressCopiedDamagedOne;
  QString strLanguage_ProgressDamagedPackets;
  QString strLanguage_ProgressDamagedPacketsOne;
  // A row's tool tip line naming the file its conversion wrote ("Saved as %s").
  QString strLanguage_SavedAs;
  // The list's context menu.
  QString strLanguage_MenuPlayOutput;
  QString strLanguage_MenuOpenOutputFolder;
  // Heads the summary of a run the user stopped.
  QString strLanguage_MsgRunWasStopped;
  // How a done file's streams went into its output, when one was copied.
  QString strLanguage_VideoCopied;
  QString strLanguage_VideoConverted;
  QString strLanguage_AudioCopied;
  QString strLanguage_AudioConverted;
  // While the rows are planned: "Preparing…", then "Preparing… %d of %d".
  QString strLanguage_Preparing;
  QString strLanguage_PreparingCount;
  // Said once a session when config.ini cannot be written, before the reason.
  QString strLanguage_MsgSettingsNotSaved;
  // Why a row's file cannot be converted, found when it was added; "%s" in
  // CannotBeRead is the cause: PermissionDenied, NoSuchFile or the system's.
  QString strLanguage_NotAVideo;
  QString strLanguage_CutShort;
  QString strLanguage_CannotBeRead;
  QString strLanguage_PermissionDenied;
  QString strLanguage_NoSuchFile;

  // The run in progress. Declared before FFEncoder, so that it outlives the
  // component, whose teardown may still deliver the end of a run.
  app::TConversionRun ConversionRun{FFEncoder};

  // Non-visual components owned by the window.
  TFFEncoder FFEncoder;
  TFFDecoder FFDecoder;
  std::unique_ptr<media::TFFLogger> FFLogger;
  // The profile of the selected device: the conversion and the advanced
  // settings take the device's values from here.
  TVideoProfile VideoProfile;

  std::vector<TProfile> arrayCommonProfiles;
  bool bFirstShow = true;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CreateMenu();
  void BindCommands();

  void FormCreate();
  void FormShow();
  void FormPaint();
  void FormClose();
  void LoadLanguageFile(const std::string& fileName);
  void LoadProfile();
  void ComboBoxOutputFormatChange(int index);
  void LogProfileScanErrors();
  void LoadMediaLibraries();
  void ShowMissingMediaLibraries(const std::string& ALibraryFolder);
  void ShowOutputFolder();
  void EmptyLogFile();
  void StopLogging(const std::string& AReason);
  // A setting that could not be saved (TfrmCommon::OnSaveFailed).
  void SaySettingsNotSaved(const std::string& AReason);

  void ButtonConverterClick();
  // Binds the list's buttons, its bar drawing and its drops (frm_main_file_list.cpp).
  void SetUpFileList();
  // The rows' double click and context menu (frm_main_row_actions.cpp).
  void SetUpRowActions();
  void PlayRowOutput(int ARow);
  void OpenRowOutputFolder(int ARow);
  // Adds the paths of AddPathsToListView once the window's events run again.
  void ScheduleAddingPaths();
  void AddPendingPaths();
  // Binds the encoder's events and the File menu's Start item (frm_main_conversion.cpp).
  void SetUpConversionDriver();
  // Enters (true) or leaves the converting state: the controls as
  // EnableForm switches them, and the File menu's list items with them.
  void EnterConvertingState(bool AConverting);
  // What a run over every row asks of the plan, made from the rows' texts
  // and the profile (a value that is no number raises here).
  encoder::TRunRequest RowsRequest() const;
  // The preparing's count beside the convert button.
  void ShowPreparing(size_t APlanned, size_t ATotal);
  // The plan has come back from its worker: the questions, then the run.
  void PlanReady();
  void StartPlannedRun(encoder::TRunPlan APlan);
  // Gives the preparing up (its worker stopped) and returns to idle.
  void StopPreparing();
  // Back to idle after a start that did not become a run.
  void LeavePreparing();
  // Marks the row of a file whose outcome is known.
  void MarkRowOutcome(size_t ARow);
  struct TRowOutcomeText {
    app::TRowOutcome Outcome;
    QString Text;
  };
  TRowOutcomeText RowOutcomeText(size_t AFile) const;
  encoder::TProfileOutputValues ShippedProfileValues() const;
  QString CopiedStreamsText(const encoder::TFileTaskRecords& ARecords) const;
  // Whether a click on Convert during a run asks for a stop: not a second
  // click right after the start.
  bool StopWanted() const;
  void ButtonSelectOuputFolderClick();

  // The probe's findings for the rows that are still in the list.
  void ShowProbeResults(const std::vector<app::TRowProber::TResult>& AResults);
  // The window's words for a verdict; empty when the file may convert.
  QString VerdictWords(const media::TProbeVerdict& AVerdict) const;

  // Probes the rows as they are added; made at the first. As a member it
  // goes before the window's child widgets (the list) do.
  std::unique_ptr<app::TRowProber> RowProber;
  uint64_t lastRowId_ = 0;  // the id given to the latest row
  bool bShown_ = false;
  // Paths waiting for AddPendingPaths, and whether it is at work.
  std::deque<std::string> pendingPaths_;
  bool addingPaths_ = false;
  app::LogFile logFile_;  // log.txt, open from the first show on
  bool loggingStopped_ = false;
  bool settingsNotSavedSaid_ = false;  // said once a session
  // While files are added as one batch (a folder, a drop, several chosen
  // files), the refused ones are gathered here and said in one message.
  class TRefusalBatch {
   public:
    explicit TRefusalBatch(TfrmMain& AMain);
    ~TRefusalBatch();
    TRefusalBatch(const TRefusalBatch&) = delete;
    TRefusalBatch& operator=(const TRefusalBatch&) = delete;

   private:
    TfrmMain& main_;
    bool outer_;  // an enclosing batch gathers them
    std::vector<std::string> refusals_;
  };
  std::vector<std::string>* refusals_ = nullptr;  // the log file could not be written: no more lines this session
  // Profiles the scan left out, as log lines; logged once the log file has
  // been emptied at the first show.
  std::vector<std::string> profileScanErrors_;
};

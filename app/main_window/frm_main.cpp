#include "app/main_window/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include "app/dialogs/design_geometry.h"
#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_directory.h"
#include "app/dialogs/frm_help_dialog.h"
#include "app/dialogs/frm_run_summary.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/list/file_list_view.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "app/program/log_file.h"
#include "media/filters/native_filter_registry.h"
#include "media/loader/library_search.h"
#include "platform/dispatch.h"
#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "settings/common.h"
#include "settings/profile_folder.h"

namespace {

constexpr int kClientWidth = 474;
constexpr int kClientHeight = 432;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  app::PlaceAt(button, l, t, w, h);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  app::PlaceAt(label, l, t, w, h);
  return label;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
  auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
  group->setObjectName(QString::fromLatin1(name));
  app::PlaceAt(group, l, t, w, h);
  return group;
}

QAction* MakeItem(QMenu* menu, const char* name, const char* caption) {
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  CreateControls();
  RunSummaryDialog = new TfrmRunSummary(this);
  CreateMenu();
  BindCommands();
  SetUpFileList();
  SetUpRowActions();
  SetUpConversionDriver();
  // The window takes the size of its menu bar and fixed client area, and keeps it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setFixedSize(layout()->totalMinimumSize());
  FFLogger = std::make_unique<media::TFFLogger>();
  FFLogger->SetOnLog([this](const void* sender, uint32_t threadId, media::TLogLevel level, const std::string& msg) {
    app::RunReportingErrors([&] { FFLoggerLog(sender, threadId, level, msg); });
  });
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // A plan still being made is given up; its worker ends before anything
  // it reports to could go.
  ConversionRun.Preparation.reset();
  // A run still going is stopped here, so that its outputs are put in place
  // (a cut one as a stop leaves it); what it delivers meanwhile changes no row.
  ConversionRun.Closing = true;
  ConversionRun.Plan.Stop(true);
  // Lines delivered after this point have no window to go to.
  if (FFLogger) FFLogger->SetOnLog(nullptr);
  if (frmCommon) {
    frmCommon->OnOpenFailed = nullptr;
    frmCommon->OnSaveFailed = nullptr;
  }
}

void TfrmMain::CreateControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  app::FixClientSize(client, kClientWidth, kClientHeight);
  setCentralWidget(client);

  ListViewFiles = new QTableWidget(0, 4, client);
  ListViewFiles->setObjectName(QStringLiteral("ListViewFiles"));
  app::PlaceAt(ListViewFiles, 8, 10, 458, 202);
  ListViewFiles->setHorizontalHeaderLabels({"Files", "Start Time", "End Time", "Progress"});
  const int columnWidths[] = {200, 75, 80, 99};
  for (int column = 0; column < 4; ++column) ListViewFiles->setColumnWidth(column, app::DesignPx(columnWidths[column]));
  ListViewFiles->setShowGrid(true);
  ListViewFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewFiles->verticalHeader()->setVisible(false);
  ListViewFiles->horizontalHeader()->setHighlightSections(false);
  // One line a row, long paths shortened in the middle (the full path is the
  // row's tool tip); the file column takes what the others leave, so the
  // columns fit the list with or without a vertical scroll bar.
  ListViewFiles->setWordWrap(false);
  ListViewFiles->setTextElideMode(Qt::ElideMiddle);
  ListViewFiles->horizontalHeader()->setSectionResizeMode(app::kFileColumn, QHeaderView::Stretch);
  ListViewFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  GroupBoxButtons = MakeGroup(client, "GroupBoxButtons", "", 8, 215, 458, 42);
  ButtonAdd = MakeButton(GroupBoxButtons, "ButtonAdd", "Add", 3, 8, 66, 25);
  ButtonRemove = MakeButton(GroupBoxButtons, "ButtonRemove", "Remove", 76, 8, 66, 25);
  ButtonClearAll = MakeButton(GroupBoxButtons, "ButtonClearAll", "Clear All", 149, 8, 66, 25);
  ButtonMoveUp = MakeButton(GroupBoxButtons, "ButtonMoveUp", "Move Up", 313, 8, 66, 25);
  ButtonMoveDown = MakeButton(GroupBoxButtons, "ButtonMoveDown", "Move Down", 387, 8, 66, 25);

  GroupBoxOutputFormat = MakeGroup(client, "GroupBoxOutputFormat", "设置", 8, 257, 458, 49);
  LabelOutputFormat = MakeLabel(GroupBoxOutputFormat, "LabelOutputFormat", "您的设备：", 9, 21, 105, 13);
  ComboBoxOutputFormat = new QComboBox(GroupBoxOutputFormat);
  ComboBoxOutputFormat->setObjectName(QStringLiteral("ComboBoxOutputFormat"));
  ComboBoxOutputFormat->setEditable(false);
  app::PlaceAt(ComboBoxOutputFormat, 81, 18, 310, 21);
  ButtonSettingAdvance = MakeButton(GroupBoxOutputFormat, "ButtonSettingAdvance", "高级设置", 397, 16, 56, 25);

  GroupBoxOutputFolder = MakeGroup(client, "GroupBoxOutputFolder", "输出", 8, 306, 458, 65);
  LabelOutputFolder = MakeLabel(GroupBoxOutputFolder, "LabelOutputFolder", "输出目录：", 9, 21, 105, 13);
  EditOutputFolder = new QLineEdit(GroupBoxOutputFolder);
  EditOutputFolder->setObjectName(QStringLiteral("EditOutputFolder"));
  app::PlaceAt(EditOutputFolder, 81, 17, 310, 21);
  ButtonSelectOuputFolder = MakeButton(GroupBoxOutputFolder, "ButtonSelectOuputFolder", "选择...", 397, 14, 56, 25);
  labelOutputFolderNotice = MakeLabel(GroupBoxOutputFolder, "labelOutputFolderNotice", "", 9, 44, 425, 13);

  ButtonConverter = MakeButton(client, "ButtonConverter", "立刻转换", 177, 386, 120, 35);
  LabelPreparing = MakeLabel(client, "LabelPreparing", "", 303, 397, 163, 13);
  LabelPreparing->hide();
}

void TfrmMain::CreateMenu() {
  N_Control = menuBar()->addMenu(QStringLiteral("&File"));
  N_Control->setObjectName(QStringLiteral("N_Control"));
  N_Add = MakeItem(N_Control, "N_Add", "&Add");
  N_BatchAdd = MakeItem(N_Control, "N_BatchAdd", "&BatchAdd");
  N_Remove = MakeItem(N_Control, "N_Remove", "&Remove");
  N_ClearAll = MakeItem(N_Control, "N_ClearAll", "&Clear All");
  N_Splitter1 = MakeItem(N_Control, "N_Splitter1", "");
  N_Splitter1->setSeparator(true);
  N_Convert = MakeItem(N_Control, "N_Convert", "Start");
  N_Splitter2 = MakeItem(N_Control, "N_Splitter2", "");
  N_Splitter2->setSeparator(true);
  N_Exit = MakeItem(N_Control, "N_Exit", "Exit");

  N_Options = menuBar()->addMenu(QStringLiteral("&Options"));
  N_Options->setObjectName(QStringLiteral("N_Options"));
  N_Setting = MakeItem(N_Options, "N_Setting", "&Setting");

  N_Tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  N_Tools->setObjectName(QStringLiteral("N_Tools"));
  N_ViewLog = MakeItem(N_Tools, "N_ViewLog", "View Log");

  N_Help = menuBar()->addMenu(QStringLiteral("Help"));
  N_Help->setObjectName(QStringLiteral("N_Help"));
  N_LocalHelp = MakeItem(N_Help, "N_LocalHelp", "Help");
  N_HomePage = MakeItem(N_Help, "N_HomePage", "Web Site");
  N_Support = MakeItem(N_Help, "N_Support", "Support");
  N_FeedBack = MakeItem(N_Help, "N_FeedBack", "Feedback");
  N_Update = MakeItem(N_Help, "N_Update", "Update");
}

void TfrmMain::BindCommands() {
  auto bind = [this](auto* sender, auto signal, auto handler) {
    connect(sender, signal, this, [handler] { app::RunReportingErrors(handler); });
  };
  // A menu item that stands for a button runs the button's command even when
  // the button itself is disabled.
  auto clickOf = [](QPushButton* button) { return [button] { emit button->clicked(false); }; };
  bind(N_Add, &QAction::triggered, clickOf(ButtonAdd));
  bind(N_Remove, &QAction::triggered, clickOf(ButtonRemove));
  bind(N_ClearAll, &QAction::triggered, clickOf(ButtonClearAll));
  bind(N_BatchAdd, &QAction::triggered, [] { FrmBatchAdd->show(); });
  bind(N_Exit, &QAction::triggered, [this] { close(); });
  bind(N_Setting, &QAction::triggered, [] { frmSetting->show(); });
  bind(N_ViewLog, &QAction::triggered, [] { frmCommon->visitHyperLink(frmCommon->GetLogFileName()); });
  bind(N_LocalHelp, &QAction::triggered, [] { frmCommon->shellForHelpUrl(); });
  bind(N_HomePage, &QAction::triggered, [] { frmCommon->shellForHomePageUrl(); });
  bind(N_Support, &QAction::triggered, [] { frmCommon->shellForSupportEmail(); });
  bind(N_FeedBack, &QAction::triggered, [] { frmCommon->shellForFeedback(); });
  bind(N_Update, &QAction::triggered, [] { frmCommon->onlineUpdate(); });
  bind(ButtonConverter, &QPushButton::clicked, [this] { ButtonConverterClick(); });
  bind(ButtonSettingAdvance, &QPushButton::clicked, [this] { ButtonSettingAdvanceClick(); });
  bind(ButtonSelectOuputFolder, &QPushButton::clicked, [this] { ButtonSelectOuputFolderClick(); });
  connect(ComboBoxOutputFormat, &QComboBox::currentIndexChanged, this,
          [this](int index) { app::RunReportingErrors([&] { ComboBoxOutputFormatChange(index); }); });
}

void TfrmMain::FormCreate() { bFirstShow = true; }

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (bShown_) return;
  bShown_ = true;
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  app::RunReportingErrors([this] { FormShow(); });
}

void TfrmMain::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  app::RunReportingErrors([this] { FormPaint(); });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  FormClose();
  QMainWindow::closeEvent(event);
}

void TfrmMain::FormShow() {
  // A folder or page that nothing on the desktop opens is said so.
  frmCommon->OnOpenFailed = [this](const std::string& link) {
    QString text = strLanguage_MsgCannotOpen;
    app::Application::ShowMessage(text.replace(QStringLiteral("%s"), QString::fromStdString(link)));
  };
  // Settings that cannot be saved never stop what the user is doing.
  frmCommon->OnSaveFailed = [this](const std::string& reason) { SaySettingsNotSaved(reason); };
  LoadLanguageFile(frmCommon->strCommonLanguageFile);
  EnableForm(true);
  LoadProfile();
  ShowOutputFolder();
  LoadMediaLibraries();
  EmptyLogFile();
  LogProfileScanErrors();
  ScheduleAddingPaths();
}

void TfrmMain::FormPaint() {
  if (!bFirstShow) return;
  bFirstShow = false;
  if (frmCommon->isDisplayHelpDialog()) frmHelpDialog->show();
}

// A plan being made is given up: nothing starts behind a closed window.
void TfrmMain::FormClose() {
  if (Preparing()) StopPreparing();
  arrayCommonProfiles.clear();
}

void TfrmMain::EnableForm(bool bFlag) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           ButtonAdd, ButtonRemove, ButtonClearAll, ButtonMoveUp, ButtonMoveDown, ButtonSettingAdvance,
           ButtonSelectOuputFolder, EditOutputFolder, ComboBoxOutputFormat}) {
    control->setEnabled(bFlag);
  }
  const QString& caption = bFlag ? strCommonButtonConverterStart : strCommonButtonConverterStop;
  ButtonConverter->setText(caption);
  N_Convert->setText(caption);
}

// Fills the device list with the English titles of the profile files, in
// name order, and makes the last one the active profile. A file that does
// not load is left out and noted for the log; without any profile the
// window says so and the convert button stays disabled.
void TfrmMain::LoadProfile() {
  const std::vector<std::string> files =
      settings::ListProfileFiles(frmCommon->GetAppPath() + "profile", [] { platform::ProcessMessages(); });
  VideoProfile.SetPassPhrase(frmCommon->GetProfilePassPhrase());
  const QSignalBlocker quiet(ComboBoxOutputFormat);
  arrayCommonProfiles.clear();
  arrayCommonProfiles.reserve(files.size());
  ComboBoxOutputFormat->clear();
  for (const std::string& file : files) {
    try {
      VideoProfile.LoadProfileFromFile(file);
      arrayCommonProfiles.push_back({file, VideoProfile.GetChineseProfileName(), VideoProfile.GetProfileName()});
      ComboBoxOutputFormat->addItem(QString::fromStdString(VideoProfile.GetProfileName()));
    } catch (const std::exception& e) {
      profileScanErrors_.push_back("Device profile \"" + file + "\" left out: " + e.what());
    }
    VideoProfile.ClearAll();
  }
  ButtonConverter->setEnabled(!arrayCommonProfiles.empty());
  if (arrayCommonProfiles.empty()) {
    app::Application::ShowMessage(strLanguage_MsgNoProfile);
    return;
  }
  ComboBoxOutputFormat->setCurrentIndex(ComboBoxOutputFormat->count() - 1);
  VideoProfile.LoadProfileFromFile(arrayCommonProfiles.back().strFileName);
}

void TfrmMain::ComboBoxOutputFormatChange(int index) {
  if (index < 0 || static_cast<size_t>(index) >= arrayCommonProfiles.size()) return;
  // The advanced settings hold the values of the device they were opened
  // for: another device closes them unsaved.
  if (frmSettingAdvance && frmSettingAdvance->isVisible()) frmSettingAdvance->hide();
  VideoProfile.LoadProfileFromFile(arrayCommonProfiles[static_cast<size_t>(index)].strFileName);
}

void TfrmMain::LogProfileScanErrors() {
  for (const std::string& line : profileScanErrors_) FFLogger->Log(this, media::llError, line);
  profileScanErrors_.clear();
}

void TfrmMain::LoadMediaLibraries() {
  const std::string libraryFolder = frmCommon->strCommonAppPath + "lib";
  if (!FFEncoder.AVLibLoaded()) {
    // A successful load also hands the libraries' log to FFLogger.
    if (!FFEncoder.LoadAVLib(libraryFolder)) ShowMissingMediaLibraries(libraryFolder);
  }
  if (FFEncoder.AVLibLoaded()) media::RegisterProgramFilters();
  if (!FFDecoder.AVLibLoaded()) FFDecoder.LoadAVLib(libraryFolder);
}

// The language's message, then where the libraries were looked for and the
// Debian packages that hold them (in the language file's words when it has
// them).
void TfrmMain::ShowMissingMediaLibraries(const std::string& ALibraryFolder) {
  std::string pattern =
      platform::IniFile(frmCommon->strCommonLanguageFile).ReadString("frmMain", "strLanguage_MsgAVLibSearch", "");
  if (pattern.empty()) pattern = media::kLibrarySearchPattern;
  const media::TLibrarySearch search = media::LibrarySearchOf(media::EncoderLibraries, ALibraryFolder);
  app::Application::ShowMessage(strLanguage_MsgDontLoadAVLib + QStringLiteral("\n\n") +
                                QString::fromStdString(media::LibrarySearchText(search, pattern)));
}

void TfrmMain::ShowOutputFolder() {
  std::string folder = frmCommon->GetDefaultOutputFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  frmCommon->CreateFolder(folder);
  EditOutputFolder->setText(QString::fromStdString(folder));
}

void TfrmMain::EmptyLogFile() {
  try {
    logFile_.Empty(frmCommon->GetLogFileName());
  } catch (const platform::Exception& e) {
    StopLogging(e.what());
  }
}

// Lines delivered while the program ends, once the configuration object
// that names the log file is gone (a worker stopped in the window's
// teardown), have nowhere to go.
void TfrmMain::FFLoggerLog(const void*, uint32_t, media::TLogLevel, const std::string& aLogMsg) {
  if (loggingStopped_ || !frmCommon) return;
  try {
    logFile_.Append(frmCommon->GetLogFileName(), aLogMsg);
  } catch (const platform::Exception& e) {
    StopLogging(e.what());
  }
}

// A log file that cannot be written is said once; nothing more is logged
// this session. The message waits for the window's next turn, so that the
// line's writer (a worker, maybe) is not held by the box.
void TfrmMain::StopLogging(const std::string& AReason) {
  if (loggingStopped_) return;
  loggingStopped_ = true;
  const QString message = QString::fromStdString(AReason);
  QTimer::singleShot(0, this, [message] { app::Application::ShowMessage(message); });
}

// Said once a session, with the file and the system's reason: a second
// setting or run would only repeat it. The message waits for the window's
// next turn, so that what was saving (a start) goes on meanwhile.
void TfrmMain::SaySettingsNotSaved(const std::string& AReason) {
  if (settingsNotSavedSaid_) return;
  settingsNotSavedSaid_ = true;
  const QString message = strLanguage_MsgSettingsNotSaved + QStringLiteral("\n\n") + QString::fromStdString(AReason);
  QTimer::singleShot(0, this, [message] { app::Application::ShowMessage(message); });
}

void TfrmMain::ButtonConverterClick() {
  if (!Converting()) {
    ActionStart();
  } else if (StopWanted()) {
    ActionStop();
  }
}

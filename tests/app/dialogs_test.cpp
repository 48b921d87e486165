// The secondary windows of the shell: their controls and proportions, that
// no design caption is clipped, centring on the owner, and the behaviour of
// the help prompt, the settings dialog, the directory chooser, the overwrite
// dialog and the batch-add dialog's OK button.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/dialogs/design_geometry.h"
#include "app/dialogs/folder_tree.h"
#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_directory.h"
#include "app/dialogs/frm_help_dialog.h"
#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/program/application.h"
#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "platform/shell.h"
#include "settings/common.h"
#include "tests/app/test_app.h"

namespace {

namespace fs = std::filesystem;

// A private folder for the whole test run, removed at its end.
class TestRoot {
 public:
  // Creates one uniquely named folder under the system temporary folder. mkdtemp rewrites the
  // trailing XXXXXX in place, which is why the pattern is held in a mutable string. If it fails,
  // path_ stays empty, and SetUp's assertion turns that into a failed test.
  TestRoot() {
    std::string pattern = (fs::temp_directory_path() / "vask-dialogs-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  // Removes the folder and everything in it. The error_code overload keeps a failed removal from
  // throwing out of a destructor, and an empty path skips removal altogether.
  ~TestRoot() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The function-local static creates the folder on first call and destroys it at program exit, so
// every test in the run shares one root.
const fs::path& Root() {
  static const TestRoot root;
  return root.Path();
}

// Shared by all tests in the run; unlike the configuration folder it gets no per-test suffix, so
// folders a test creates here remain for the tests that follow.
fs::path HomeFolder() { return Root() / "home"; }

// Each test gets HOME and the XDG folders inside the private folder, with a
// configuration folder of its own, so that neither the folder trees nor
// config.ini touch the user's; the variables are restored afterwards.
class DialogsTest : public ::testing::Test {
 protected:
  // The order matters: the variables are pointed into the private folder before TfrmCommon is
  // built, so any path it derives from them already lies there. A failed mkdtemp stops the test at
  // the assertion before anything is written.
  void SetUp() override {
    apptest::EnsureApplication();
    ASSERT_FALSE(Root().empty());
    // The counter gives each test a fresh configuration folder, for example config-3 for the third
    // test set up, so a config.ini written by one test is never read by another.
    const fs::path config = Root() / ("config-" + std::to_string(++counter_));
    fs::create_directories(config);
    fs::create_directories(HomeFolder());
    // Each variable's earlier value is saved before setenv overwrites it, with nullopt recorded
    // for an unset one, so TearDown can tell "restore" from "remove".
    for (const auto& [name, value] : {std::pair{"HOME", HomeFolder()}, std::pair{"XDG_CONFIG_HOME", config},
                                      std::pair{"XDG_DATA_HOME", HomeFolder() / ".local/share"}}) {
      const char* previous = getenv(name);
      saved_.push_back({name, previous ? std::optional<std::string>(previous) : std::nullopt});
      setenv(name, value.c_str(), 1);
    }
    // Built only after the environment is redirected; its own folder is Root()/app, and it lives
    // until the fixture is destroyed.
    common_ = std::make_unique<TfrmCommon>((Root() / "app").string());
  }

  // A variable that was unset before the test is unset again rather than left holding an empty
  // value.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

  // Truncates and rewrites config.ini with exactly the given text, so an empty string leaves an
  // empty file; the settings tests use that as "no settings".
  void WriteConfig(const std::string& text) {
    std::ofstream(common_->GetIniConfigFileName(), std::ios::trunc) << text;
  }

  // Opens the file afresh on each call, so it sees what the dialogs have just written. The
  // "<missing>" default lets a test tell an absent key from an empty value.
  std::string ConfigValue(const char* key) const {
    return platform::IniFile(common_->GetIniConfigFileName()).ReadString("setting", key, "<missing>");
  }

  std::unique_ptr<TfrmCommon> common_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  // inline static needs no definition outside the class and keeps counting across all tests of the
  // run.
  static inline int counter_ = 0;
};

// --- Layout -----------------------------------------------------------------

struct ControlSpec {
  // Serves both as the object name looked up with findChild and as the trace label, so it must
  // match the widget's objectName.
  const char* name;
  const char* kind;
  const char* parent;  // nullptr: the window itself
  // Given in design units; the test maps it to pixels with app::DesignRect before comparing it
  // with the widget's geometry.
  QRect design;
  // nullptr skips the caption check, while an empty string demands an empty caption.
  const char* caption;
  // Marks labels whose caption wraps over several lines; these are checked by height-for-width
  // instead of single-line width.
  bool wrapped;
  // Returns the dialog's public member pointer, so the test can check it is the very widget that
  // findChild finds.
  std::function<QWidget*(QDialog&)> member;
};

// The captureless lambda downcasts the generic QDialog to the concrete dialog type and reads the
// member. Because #member stringizes the member's name, that name must equal the control's object
// name.
#define CONTROL(Dialog, member, kind, parent, l, t, w, h, caption) \
  ControlSpec { #member, kind, parent, QRect(l, t, w, h), caption, false, [](QDialog& d) -> QWidget* { \
    return static_cast<Dialog&>(d).member;                                                           \
  }                                                                                                   \
  }
// Same as CONTROL for top-level word-wrapped labels: the kind is fixed to QLabel, the parent to
// the window itself, and wrapped to true.
#define WRAPPED(Dialog, member, l, t, w, h, caption) \
  ControlSpec { #member, "QLabel", nullptr, QRect(l, t, w, h), caption, true, [](QDialog& d) -> QWidget* { \
    return static_cast<Dialog&>(d).member;                                                                 \
  }                                                                                                         \
  }

// One checked window. name is its expected objectName, and make builds it for a given TfrmCommon
// and owner.
struct WindowSpec {
  const char* name;
  std::function<std::unique_ptr<QDialog>(TfrmCommon&, QWidget*)> make;
  // The design client size. It is used only as a ratio and as a lower bound on width, never
  // compared as an exact size.
  QSize client;
  bool minimise;  // a minimise button besides the close button
  std::vector<ControlSpec> controls;
};

// Every test calls this afresh and constructs each dialog anew, so no widget state carries over
// from one test or window to the next.
std::vector<WindowSpec> Windows() {
  using A = TfrmSettingAdvance;
  using B = TFrmBatchAdd;
  using D = TFrmDirectory;
  using H = TfrmHelpDialog;
  using S = TfrmSetting;
  using O = TfrmOverWrite;
  // Parent names for the controls inside the two group boxes. Their rectangles are relative to the
  // box; for example, labelVideoBitrate sits at (8,16) inside a box that itself sits at (8,16) in
  // the window.
  const char* video = "GroupBoxSettingsVideo";
  const char* audio = "GroupBoxSettingsAudio";
  return {
      {"frmSettingAdvance",
       [](TfrmCommon&, QWidget* owner) { return std::make_unique<A>(owner); },
       {478, 142},
       false,
       {CONTROL(A, GroupBoxSettingsVideo, "QGroupBox", nullptr, 8, 16, 262, 85, "视频选项"),
        CONTROL(A, labelVideoBitrate, "QLabel", video, 8, 16, 135, 15, "Video Bitrate"),
        CONTROL(A, comboBoxVideoBitrate, "QComboBox", video, 145, 11, 105, 21, ""),
        CONTROL(A, labelFrameRate, "QLabel", video, 8, 37, 135, 13, "Frame Rate"),
        CONTROL(A, comboBoxFrameRate, "QComboBox", video, 145, 35, 105, 21, ""),
        CONTROL(A, labelVideoSize, "QLabel", video, 8, 61, 135, 13, "Video Size"),
        CONTROL(A, comboBoxVideoSize, "QComboBox", video, 145, 59, 105, 21, ""),
        CONTROL(A, GroupBoxSettingsAudio, "QGroupBox", nullptr, 274, 16, 195, 85, "音频选项"),
        CONTROL(A, labelAudioBitrate, "QLabel", audio, 8, 16, 68, 15, "Audio Bitrate"),
        CONTROL(A, comboBoxAudioBitrate, "QComboBox", audio, 79, 11, 105, 21, ""),
        CONTROL(A, labelSampleRate, "QLabel", audio, 8, 38, 68, 16, "Sample Rate"),
        CONTROL(A, comboBoxSampleRate, "QComboBox", audio, 79, 35, 105, 21, ""),
        CONTROL(A, labelChannel, "QLabel", audio, 8, 61, 69, 14, "Channel"),
        CONTROL(A, comboBoxChannel, "QComboBox", audio, 79, 58, 105, 21, ""),
        CONTROL(A, ButtonOK, "QPushButton", nullptr, 149, 109, 75, 25, "&OK"),
        CONTROL(A, ButtonCancel, "QPushButton", nullptr, 253, 109, 75, 25, "&Cancel")}},
      {"FrmBatchAdd",
       [](TfrmCommon&, QWidget* owner) { return std::make_unique<B>(owner); },
       {402, 271},
       false,
       {CONTROL(B, labelDirectory, "QLabel", nullptr, 8, 8, 281, 13, "Directory"),
        CONTROL(B, RzShellTreeView, "QTreeView", nullptr, 8, 27, 386, 150, ""),
        CONTROL(B, checkBoxIsSubDirectorie, "QCheckBox", nullptr, 8, 176, 361, 21, "Include Sub Directorie"),
        CONTROL(B, labelFileNameExt, "QLabel", nullptr, 4, 208, 101, 15, "扩展名"),
        CONTROL(B, editExt, "QLineEdit", nullptr, 98, 205, 35, 21, "*"),
        CONTROL(B, labelNoticeFileNameExt, "QLabel", nullptr, 135, 206, 193, 17, "(*为任意，其它请输入，如avi等)"),
        CONTROL(B, buttonOK, "QPushButton", nullptr, 80, 237, 83, 30, "&OK"),
        CONTROL(B, buttonCancel, "QPushButton", nullptr, 224, 237, 83, 30, "&Cancel")}},
      {"FrmDirectory",
       [](TfrmCommon&, QWidget* owner) { return std::make_unique<D>(owner); },
       {401, 306},
       false,
       {CONTROL(D, LabelDirectory, "QLabel", nullptr, 8, 16, 177, 13, "Directory"),
        CONTROL(D, RzShellTreeView, "QTreeView", nullptr, 8, 35, 385, 228, ""),
        CONTROL(D, ButtonOK, "QPushButton", nullptr, 102, 269, 83, 30, "&OK"),
        CONTROL(D, ButtonCancel, "QPushButton", nullptr, 216, 269, 83, 30, "&Cancel")}},
      {"frmHelpDialog",
       [](TfrmCommon& common, QWidget* owner) { return std::make_unique<H>(common, owner); },
       {363, 199},
       false,
       {WRAPPED(H, LabelWelcom, 10, 20, 345, 53, nullptr),
        WRAPPED(H, LabelIntroduction, 10, 97, 345, 36,
                "Would you like to view a short demo of how to use it quickly and easily?"),
        CONTROL(H, ButtonYes, "QPushButton", nullptr, 63, 146, 105, 25, "&YES"),
        CONTROL(H, ButtonNo, "QPushButton", nullptr, 195, 146, 105, 25, "&NO"),
        CONTROL(H, CheckBoxDontDisplay, "QCheckBox", nullptr, 2, 179, 361, 17, "Don't show this dialog again")}},
      {"frmSetting",
       [](TfrmCommon& common, QWidget* owner) { return std::make_unique<S>(common, owner); },
       {347, 278},
       true,
       {CONTROL(S, CheckBoxViewDemo, "QCheckBox", nullptr, 16, 27, 323, 17, nullptr),
        CONTROL(S, CheckBoxViewHowToUseItunes, "QCheckBox", nullptr, 16, 51, 323, 17, nullptr),
        CONTROL(S, CheckBoxCopyStreams, "QCheckBox", nullptr, 16, 75, 323, 17, nullptr),
        CONTROL(S, LabelLanguage, "QLabel", nullptr, 16, 103, 180, 17, "Language (from the next start):"),
        CONTROL(S, ComboBoxLanguage, "QComboBox", nullptr, 200, 100, 131, 21, ""),
        CONTROL(S, LabelTrackLanguages, "QLabel", nullptr, 16, 131, 180, 17, "Sound and subtitle languages:"),
        CONTROL(S, EditTrackLanguages, "QLineEdit", nullptr, 200, 128, 131, 21, nullptr),
        CONTROL(S, CheckBoxAllSoundTracks, "QCheckBox", nullptr, 16, 155, 323, 17, nullptr),
        CONTROL(S, LabelSubtitles, "QLabel", nullptr, 16, 183, 180, 17, "Subtitles:"),
        CONTROL(S, ComboBoxSubtitles, "QComboBox", nullptr, 200, 180, 131, 21, nullptr),
        CONTROL(S, CheckBoxBurnSubtitles, "QCheckBox", nullptr, 16, 207, 323, 17, nullptr),
        CONTROL(S, ButtonOK, "QPushButton", nullptr, 81, 240, 75, 25, "&OK"),
        CONTROL(S, ButtonCancel, "QPushButton", nullptr, 192, 240, 75, 25, "&Cancel")}},
      {"frmOverWrite",
       [](TfrmCommon&, QWidget* owner) { return std::make_unique<O>(owner); },
       {354, 166},
       false,
       {CONTROL(O, labelDes, "QLabel", nullptr, 0, 12, 353, 17, "文件已存在，是否覆盖？"),
        CONTROL(O, labelFile, "QLabel", nullptr, 12, 34, 330, 34, ""),
        CONTROL(O, labelAutoName, "QLabel", nullptr, 12, 70, 330, 30, ""),
        CONTROL(O, buttonOverWrite, "QPushButton", nullptr, 10, 106, 78, 25, "覆盖"),
        CONTROL(O, buttonIgnore, "QPushButton", nullptr, 96, 106, 78, 25, "忽略"),
        CONTROL(O, buttonAutoName, "QPushButton", nullptr, 182, 106, 78, 25, "自动命名"),
        CONTROL(O, buttonCancel, "QPushButton", nullptr, 268, 106, 78, 25, "取消 (Esc)"),
        CONTROL(O, checkBoxNotice, "QCheckBox", nullptr, 8, 140, 321, 17, "下次不再提示，均依此次选择执行")}},
  };
}

// The kinds are tried in this order. QAbstractButton covers both push buttons and check boxes.
// Combo boxes, tree views and any other kind yield an empty string.
QString CaptionOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return {};
}

// For each control it checks that findChild locates it by name, that the public member is that
// widget, its class, its direct parent by object name, its pixel geometry and, when one is given,
// its caption.
TEST_F(DialogsTest, EveryWindowHasItsControlsWhereDesigned) {
  for (const WindowSpec& window : Windows()) {
    SCOPED_TRACE(window.name);
    // A null owner is passed because layout does not depend on the owner.
    auto dialog = window.make(*common_, nullptr);
    EXPECT_EQ(dialog->objectName(), window.name);
    for (const ControlSpec& spec : window.controls) {
      SCOPED_TRACE(spec.name);
      auto* control = dialog->findChild<QWidget*>(QString::fromLatin1(spec.name));
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(spec.member(*dialog), control);
      EXPECT_TRUE(control->inherits(spec.kind)) << control->metaObject()->className();
      const QString parent = spec.parent ? QString::fromLatin1(spec.parent) : dialog->objectName();
      EXPECT_EQ(control->parentWidget()->objectName(), parent);
      // The expected rectangle is the design rectangle scaled by DesignRect, so the dialog must
      // place its controls through the same mapping.
      EXPECT_EQ(control->geometry(), app::DesignRect(spec.design.x(), spec.design.y(), spec.design.width(),
                                                     spec.design.height()));
      if (spec.caption) {
        EXPECT_EQ(CaptionOf(control), QString::fromUtf8(spec.caption));
      }
      // The value boxes take typed values; the language and subtitle boxes are fixed lists.
      if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Only the two fixed-list boxes, language and subtitles, may be non-editable; every other
        // combo box must be editable.
        const std::string name = spec.name;
        EXPECT_EQ(combo->isEditable(), name != "ComboBoxLanguage" && name != "ComboBoxSubtitles");
      }
    }
  }
}

// Each window must be fixed at its shown size, keep the design's width-to-height ratio within 1 %,
// and be no narrower than the design. For example, design 478×142 has a ratio of about 3.366, and
// a shown 717×213 has about 3.366 too, so it passes.
TEST_F(DialogsTest, ClientAreasAreFixedInTheDesignProportions) {
  for (const WindowSpec& window : Windows()) {
    SCOPED_TRACE(window.name);
    auto dialog = window.make(*common_, nullptr);
    const QSize size = dialog->size();
    // Minimum and maximum both equal to the size is what keeps the window from being resized.
    EXPECT_EQ(dialog->minimumSize(), size);
    EXPECT_EQ(dialog->maximumSize(), size);
    const double designRatio = double(window.client.width()) / window.client.height();
    const double ratio = double(size.width()) / size.height();
    EXPECT_NEAR(ratio / designRatio, 1.0, 0.01);
    EXPECT_GE(size.width(), window.client.width());
  }
}

// The window-type bits must be exactly Qt::Dialog. Close is always offered, maximise and context
// help never are, and minimise appears only where the table says so, which here is frmSetting
// alone.
TEST_F(DialogsTest, TitleBarsOfferCloseAndOnlyTheSettingsDialogMinimise) {
  for (const WindowSpec& window : Windows()) {
    SCOPED_TRACE(window.name);
    auto dialog = window.make(*common_, nullptr);
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), window.minimise);
  }
}

// A push button draws its caption centred in the style's contents rectangle.
// (Its size hint is no measure here: it carries the style's minimum button
// width, which says nothing about the caption.)
int CaptionRoom(const QPushButton& button) {
  // Fills the style option the way a push button does when it paints, so the contents rectangle is
  // the one the style really uses. The auto-default feature is added because a style may reserve
  // frame room for default buttons, which narrows the contents.
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  if (button.isDefault() || button.autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

int CaptionWidth(const QPushButton& button) {
  // TextShowMnemonic makes the '&' in a caption such as "&OK" count as an underline marker rather
  // than as a drawn character.
  return button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
}

TEST_F(DialogsTest, NoDesignCaptionIsClipped) {
  for (const WindowSpec& window : Windows()) {
    SCOPED_TRACE(window.name);
    auto dialog = window.make(*common_, nullptr);
    for (const ControlSpec& spec : window.controls) {
      QWidget* control = spec.member(*dialog);
      // Line edits and group boxes also have captions through CaptionOf, but only labels and
      // buttons are measured here.
      const bool captioned = qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control);
      if (!captioned || CaptionOf(control).isEmpty()) continue;
      SCOPED_TRACE(spec.name);
      const std::string caption = CaptionOf(control).toStdString();
      if (spec.wrapped) {
        // heightForWidth at the label's own width is the height the wrapped text needs, and it
        // must fit within the designed height.
        EXPECT_LE(control->heightForWidth(control->width()), control->height()) << caption;
      } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        EXPECT_LE(CaptionWidth(*button), CaptionRoom(*button)) << caption;
      } else {
        // For labels and check boxes, the size hint's width covers the whole caption (plus the
        // indicator, for a check box), so it must fit the designed width.
        EXPECT_LE(control->sizeHint().width(), control->width()) << caption;
      }
    }
  }
}

TEST_F(DialogsTest, WindowsAreCentredOnTheirOwnerWhenShown) {
  // The owner is shown first so that it has a real frame geometry to centre on.
  QWidget owner;
  owner.setGeometry(120, 90, 900, 700);
  owner.show();
  for (const WindowSpec& window : Windows()) {
    SCOPED_TRACE(window.name);
    auto dialog = window.make(*common_, &owner);
    // Two owner positions show that centring follows the owner's current place rather than a fixed
    // screen point.
    for (const QPoint ownerAt : {QPoint(120, 90), QPoint(300, 40)}) {
      owner.move(ownerAt);
      // A dialog the user dragged away is centred again at its next showing.
      dialog->move(5, 5);
      dialog->show();
      // Lets the show and any queued move or resize take effect before the frames are measured.
      QCoreApplication::processEvents();
      const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
      // Up to two pixels in total are allowed for rounding when a size is odd.
      EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
      dialog->hide();
    }
  }
}

// --- Folder trees -----------------------------------------------------------

TEST_F(DialogsTest, FolderTreeListsFoldersOnlyAndStartsAtHome) {
  // HOME points here after SetUp, so a tree that starts "at home" starts inside the private
  // folder.
  const fs::path home = HomeFolder();
  fs::create_directories(home / "videos");
  // A file beside the folder; the tree must leave it out.
  std::ofstream(home / "clip.avi") << "x";
  TFrmDirectory dialog;
  QTreeView* tree = dialog.RzShellTreeView;
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(model, nullptr);

  // No selection call is made, so the home folder must already be selected when the dialog is
  // built.
  EXPECT_EQ(app::SelectedFolderPath(tree), QString::fromStdString(home.string()));
  const QModelIndex homeIndex = model->index(QString::fromStdString(home.string()));
  // Every ancestor of home must be expanded, otherwise the selected folder would not be visible in
  // the tree.
  for (QModelIndex up = homeIndex.parent(); up.isValid(); up = up.parent()) EXPECT_TRUE(tree->isExpanded(up));

  // The model lists a folder's entries in the background.
  QElapsedTimer clock;
  // The row count stays at zero until the background listing arrives, hence the wait of at most
  // five seconds while events are processed.
  clock.start();
  while (model->rowCount(homeIndex) == 0 && clock.elapsed() < 5000) QCoreApplication::processEvents();
  // One more pass handles events that were queued after the first rows appeared.
  QCoreApplication::processEvents();
  QStringList names;
  // Column 0 holds the entry names.
  for (int row = 0; row < model->rowCount(homeIndex); ++row) names << model->index(row, 0, homeIndex).data().toString();
  // Exactly one entry is allowed: the folder. The file clip.avi must be filtered out.
  EXPECT_EQ(names, QStringList{"videos"});
}

// --- Directory chooser ------------------------------------------------------

TEST_F(DialogsTest, DirectoryChooserOkGivesTheSelectedFolder) {
  // A folder name with a space checks that such paths come back unchanged.
  const fs::path target = HomeFolder() / "output folder";
  fs::create_directories(target);
  TFrmDirectory dialog;
  ASSERT_TRUE(app::SelectFolder(dialog.RzShellTreeView, QString::fromStdString(target.string())));
  // Queued with a zero delay so the click runs inside exec's own event loop, after the dialog has
  // been shown.
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.ButtonOK->click(); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  // folderPath is a std::string and must equal the native path string exactly.
  EXPECT_EQ(dialog.folderPath, target.string());
  EXPECT_FALSE(dialog.isVisible());
}

// Each of the three endings must reject, leave folderPath empty and hide the dialog.
TEST_F(DialogsTest, DirectoryChooserCancelEscapeAndCloseLeaveNoFolder) {
  struct Case {
    const char* name;
    std::function<void(TFrmDirectory&)> end;
  } cases[] = {
      {"Cancel button", [](TFrmDirectory& d) { d.ButtonCancel->click(); }},
      {"Escape key",
       [](TFrmDirectory& d) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&d, &escape);
       }},
      {"title-bar close", [](TFrmDirectory& d) { d.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFrmDirectory dialog;
    // An earlier OK has chosen a folder; ending without OK forgets it.
    dialog.ButtonOK->click();
    // The earlier OK stores the folder selected at start, the home folder, so the empty check
    // below proves that ending without OK clears it.
    ASSERT_FALSE(dialog.folderPath.empty());
    // Captures c and dialog by reference; both outlive the exec call that runs the lambda.
    QTimer::singleShot(0, &dialog, [&] { c.end(dialog); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.folderPath, "");
    EXPECT_FALSE(dialog.isVisible());
  }
}

// --- Overwrite dialog -------------------------------------------------------

TEST_F(DialogsTest, OverwriteButtonsRecordTheChoiceAndEndWithYesOrNo) {
  // A pointer to member selects which button to click on a fresh dialog for each case. Ticking
  // checkBoxNotice turns each one-off choice into its All variant, and an unticked Ignore leaves
  // the way at OverWriteAsk. Ignore ends with No, the other two with Yes.
  struct Case {
    QPushButton* TfrmOverWrite::*button;
    bool remember;
    TOverWriteWay way;
    int result;
  } cases[] = {
      {&TfrmOverWrite::buttonOverWrite, false, TOverWriteWay::OverWrite, QMessageBox::Yes},
      {&TfrmOverWrite::buttonOverWrite, true, TOverWriteWay::OverWriteAll, QMessageBox::Yes},
      {&TfrmOverWrite::buttonIgnore, false, TOverWriteWay::OverWriteAsk, QMessageBox::No},
      {&TfrmOverWrite::buttonIgnore, true, TOverWriteWay::OverWriteIgnoreAll, QMessageBox::No},
      {&TfrmOverWrite::buttonAutoName, false, TOverWriteWay::OverWriteAutoName, QMessageBox::Yes},
      {&TfrmOverWrite::buttonAutoName, true, TOverWriteWay::OverWriteAutoNameAll, QMessageBox::Yes},
  };
  for (const Case& c : cases) {
    TfrmOverWrite dialog;
    // The trace names the clicked button and the state of the box, for example "buttonIgnore
    // ticked".
    SCOPED_TRACE((dialog.*c.button)->objectName().toStdString() + (c.remember ? " ticked" : " clear"));
    // A fresh dialog starts at OverWriteAsk.
    EXPECT_EQ(dialog.aOverWriteWay, TOverWriteWay::OverWriteAsk);
    // A value other than the expected one, so that every button must set it.
    dialog.aOverWriteWay = TOverWriteWay::OverWriteIgnore;
    dialog.checkBoxNotice->setChecked(c.remember);
    QTimer::singleShot(0, &dialog, [&] { (dialog.*c.button)->click(); });
    // exec returns the QMessageBox code set by the button, not QDialog::Accepted or Rejected.
    EXPECT_EQ(dialog.exec(), c.result);
    EXPECT_EQ(dialog.aOverWriteWay, c.way);
  }
  TfrmOverWrite dialog;
  // buttonAutoName is the only default button of the three, so Enter picks the auto-name choice.
  EXPECT_TRUE(dialog.buttonAutoName->isDefault());
  EXPECT_FALSE(dialog.buttonOverWrite->isDefault());
  EXPECT_FALSE(dialog.buttonIgnore->isDefault());
}

// --- Batch add --------------------------------------------------------------

TEST_F(DialogsTest, BatchAddOkHidesThenPassesFolderSubFoldersAndTrimmedExtension) {
  // One folder is selected once and the same dialog is reused for every case, so each case also
  // shows that OK leaves the dialog ready for the next use.
  const fs::path folder = HomeFolder() / "clips";
  fs::create_directories(folder);
  // Spaces and tabs around the typed extension are trimmed, "*" passes through as it is, and input
  // made only of spaces becomes an empty string.
  struct Case {
    QString typed;
    bool subFolders;
    std::string ext;
  } cases[] = {{" avi ", true, "avi"}, {"\tmp4\t", false, "mp4"}, {"*", false, "*"}, {"  ", true, ""}};
  TFrmBatchAdd dialog;
  ASSERT_TRUE(app::SelectFolder(dialog.RzShellTreeView, QString::fromStdString(folder.string())));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    struct Call {
      std::string path;
      bool include;
      std::string ext;
      bool visible;
    };
    std::vector<Call> calls;
    // Reassigned in each case so that it fills this case's vector. It records visibility at the
    // moment of the call, which shows the dialog is hidden before the callback runs.
    dialog.OnAddDirectory = [&](const std::string& path, bool include, const std::string& ext) {
      calls.push_back({path, include, ext, dialog.isVisible()});
    };
    dialog.editExt->setText(c.typed);
    dialog.checkBoxIsSubDirectorie->setChecked(c.subFolders);
    // Shown so that the hide done by OK can be observed.
    dialog.show();
    dialog.buttonOK->click();
    // Each click must produce exactly one call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, folder.string());
    EXPECT_EQ(calls[0].include, c.subFolders);
    EXPECT_EQ(calls[0].ext, c.ext);
    EXPECT_FALSE(calls[0].visible);
    EXPECT_FALSE(dialog.isVisible());
  }
}

// Cancel and Escape must hide the dialog without calling OnAddDirectory, and must keep the
// extension, the tick and the selected folder for the next showing.
TEST_F(DialogsTest, BatchAddCancelOnlyHidesAndKeepsTheDialogsState) {
  const fs::path folder = HomeFolder() / "keep";
  fs::create_directories(folder);
  TFrmBatchAdd dialog;
  // A fresh dialog starts with "*" and an unticked sub-folder box.
  EXPECT_EQ(dialog.editExt->text(), "*");
  EXPECT_FALSE(dialog.checkBoxIsSubDirectorie->isChecked());
  int calls = 0;
  dialog.OnAddDirectory = [&](const std::string&, bool, const std::string&) { ++calls; };
  ASSERT_TRUE(app::SelectFolder(dialog.RzShellTreeView, QString::fromStdString(folder.string())));
  dialog.editExt->setText("mkv");
  dialog.checkBoxIsSubDirectorie->setChecked(true);
  // Both endings run in turn on the same dialog, with the same typed state.
  for (const auto& end : std::vector<std::function<void()>>{
           [&] { dialog.buttonCancel->click(); },
           [&] {
             // The Escape key press is sent straight to the dialog, as a user's key would reach
             // it.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&dialog, &escape);
           }}) {
    dialog.show();
    end();
    EXPECT_FALSE(dialog.isVisible());
    // Shown again to confirm that the state survived the hide.
    dialog.show();
    EXPECT_EQ(dialog.editExt->text(), "mkv");
    EXPECT_TRUE(dialog.checkBoxIsSubDirectorie->isChecked());
    EXPECT_EQ(app::SelectedFolderPath(dialog.RzShellTreeView), QString::fromStdString(folder.string()));
    dialog.hide();
  }
  // Neither ending may call the add handler.
  EXPECT_EQ(calls, 0);
}

// --- Help prompt ------------------------------------------------------------

TEST_F(DialogsTest, HelpPromptBoxWritesTheSettingInvertedAtOnce) {
  // Each click writes displayHelpDialog as the inverse of the box: a ticked "don't display" writes
  // 0. The common object reports the new value straight away.
  TfrmHelpDialog dialog(*common_);
  dialog.CheckBoxDontDisplay->click();
  EXPECT_TRUE(dialog.CheckBoxDontDisplay->isChecked());
  EXPECT_EQ(ConfigValue("displayHelpDialog"), "0");
  EXPECT_FALSE(common_->isDisplayHelpDialog());
  dialog.CheckBoxDontDisplay->click();
  EXPECT_EQ(ConfigValue("displayHelpDialog"), "1");
  EXPECT_TRUE(common_->isDisplayHelpDialog());
  // Setting the box from code is no click and writes nothing.
  dialog.CheckBoxDontDisplay->setChecked(true);
  // setChecked emits no clicked signal, so the stored value stays "1".
  EXPECT_EQ(ConfigValue("displayHelpDialog"), "1");
}

TEST_F(DialogsTest, HelpPromptYesOpensTheHelpLinkAndNoOnlyHides) {
  std::vector<std::string> opened;
  // The hook records each shell-open target and reports success, so no outside program is started.
  platform::SetShellOpenHook([&opened](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  TfrmHelpDialog dialog(*common_);
  dialog.show();
  // No must hide the dialog without opening anything.
  dialog.ButtonNo->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(opened.empty());
  dialog.show();
  dialog.ButtonYes->click();
  EXPECT_FALSE(dialog.isVisible());
  // The hook is cleared before the assertions, so a failing ASSERT cannot leave it set for later
  // tests.
  platform::SetShellOpenHook(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  // The opened target must be the common object's help link, and that link must not be empty.
  EXPECT_EQ(opened[0], common_->strCommonHelpUrl);
  EXPECT_FALSE(opened[0].empty());
}

// --- Settings dialog --------------------------------------------------------

TEST_F(DialogsTest, SettingsDialogTicksItsBoxesFromTheConfiguration) {
  // Each case writes the configuration before building the dialog. Among these cases, the demo box
  // is ticked only when its key is absent or 1, while the iTunes box is unticked only when its key
  // is 0.
  struct Case {
    const char* config;
    bool demo;
    bool itunes;
  } cases[] = {
      {"", true, true},
      {"[setting]\ndisplayHelpDialog=0\ndisplayHelpItunes=1\n", false, true},
      {"[setting]\ndisplayHelpDialog=1\ndisplayHelpItunes=0\n", true, false},
      {"[setting]\ndisplayHelpDialog=2\ndisplayHelpItunes=yes\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    WriteConfig(c.config);
    TfrmSetting dialog(*common_);
    EXPECT_EQ(dialog.CheckBoxViewDemo->isChecked(), c.demo);
    EXPECT_EQ(dialog.CheckBoxViewHowToUseItunes->isChecked(), c.itunes);
    // Ticking the boxes from the configuration writes nothing back.
    EXPECT_EQ(ConfigValue("displayHelpDialog") == "<missing>", std::string(c.config).empty());
  }
}

TEST_F(DialogsTest, SettingsDialogBoxesWriteTheirKeysAtOnce) {
  // Both keys start at 0, so each click makes a visible change.
  WriteConfig("[setting]\ndisplayHelpDialog=0\ndisplayHelpItunes=0\n");
  TfrmSetting dialog(*common_);
  dialog.show();
  // The click ticks the demo box, writes 1 for its own key and leaves the other key untouched.
  dialog.CheckBoxViewDemo->click();
  EXPECT_EQ(ConfigValue("displayHelpDialog"), "1");
  EXPECT_EQ(ConfigValue("displayHelpItunes"), "0");
  dialog.CheckBoxViewHowToUseItunes->click();
  EXPECT_EQ(ConfigValue("displayHelpItunes"), "1");
  dialog.CheckBoxViewHowToUseItunes->click();
  EXPECT_EQ(ConfigValue("displayHelpItunes"), "0");
  // Cancel hides and undoes nothing; OK hides as well.
  dialog.ButtonCancel->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(ConfigValue("displayHelpDialog"), "1");
  dialog.show();
  dialog.ButtonOK->click();
  EXPECT_FALSE(dialog.isVisible());
}

// The track fields show config.ini (the languages defaulting to the
// window's) and write their keys when the user changes them; a languages
// field left unchanged writes nothing.
TEST_F(DialogsTest, SettingsDialogTrackFieldsShowAndWriteTheirKeys) {
  // A [common] language of 3 (shown as 日本語 by the language test) and no [setting] keys: the track
  // fields must then show their defaults.
  WriteConfig("[common]\nlanguage=3\n");
  {
    // A separate TfrmCommon is built after the write so that it reads language 3; common_ was
    // built in SetUp, before the write. The block destroys it and its dialog before the second
    // part.
    TfrmCommon japanese((Root() / "app").string());
    TfrmSetting dialog(japanese);
    EXPECT_EQ(dialog.EditTrackLanguages->text(), "jpn");
    EXPECT_EQ(dialog.ComboBoxSubtitles->currentData().toString(), "foreign");
    EXPECT_FALSE(dialog.CheckBoxAllSoundTracks->isChecked());
    EXPECT_FALSE(dialog.CheckBoxBurnSubtitles->isChecked());
    // Emitting editingFinished stands for the user leaving the field. Since the text is still the
    // default, nothing is written.
    emit dialog.EditTrackLanguages->editingFinished();
    EXPECT_EQ(ConfigValue("trackLanguages"), "<missing>");
  }
  // The second configuration sets every track key, overriding all the defaults.
  WriteConfig("[setting]\ntrackLanguages=deu, eng\nallSoundTracks=1\nsubtitles=none\nburnSubtitles=1\n");
  TfrmSetting dialog(*common_);
  EXPECT_EQ(dialog.EditTrackLanguages->text(), "deu, eng");
  EXPECT_TRUE(dialog.CheckBoxAllSoundTracks->isChecked());
  EXPECT_EQ(dialog.ComboBoxSubtitles->currentData().toString(), "none");
  EXPECT_TRUE(dialog.CheckBoxBurnSubtitles->isChecked());
  dialog.show();
  // Outer spaces are trimmed on writing while the inner ones stay, so "  fra, German " is stored
  // as "fra, German".
  dialog.EditTrackLanguages->setText("  fra, German ");
  emit dialog.EditTrackLanguages->editingFinished();
  EXPECT_EQ(ConfigValue("trackLanguages"), "fra, German");
  // A piece that names no language is kept as typed and said.
  static QStringList said;
  // static so that the captureless lambda given as the reporter can reach it.
  said.clear();
  // The setter returns the reporter it replaces, so it can be put back right after the edit.
  const auto previous = app::Application::SetMessageReporter([](const QString& AText) { said << AText; });
  dialog.EditTrackLanguages->setText("deu, Deutsch");
  emit dialog.EditTrackLanguages->editingFinished();
  app::Application::SetMessageReporter(previous);
  EXPECT_EQ(ConfigValue("trackLanguages"), "deu, Deutsch");
  ASSERT_EQ(said.size(), 1);
  // The message must name the unrecognised piece "Deutsch" and must not name the valid piece
  // "deu".
  EXPECT_TRUE(said[0].contains("Deutsch")) << said[0].toStdString();
  EXPECT_FALSE(said[0].contains("deu,")) << said[0].toStdString();
  dialog.CheckBoxAllSoundTracks->click();
  EXPECT_EQ(ConfigValue("allSoundTracks"), "0");
  dialog.CheckBoxBurnSubtitles->click();
  EXPECT_EQ(ConfigValue("burnSubtitles"), "0");
  // setCurrentIndex from code does not emit activated, so the test emits it itself, as a user's
  // choice would. Index 2 holds the "all" value.
  dialog.ComboBoxSubtitles->setCurrentIndex(2);
  emit dialog.ComboBoxSubtitles->activated(2);
  EXPECT_EQ(ConfigValue("subtitles"), "all");
}

// The language box offers the three languages by their own names, shows
// the one in use (from config.ini, else from the locale), and a choice is
// written at once for the next start, which then speaks it.
TEST_F(DialogsTest, SettingsDialogChoosesTheLanguageOfTheNextStart) {
  // Each case builds a fresh TfrmCommon under its own LANG and configuration. Without a configured
  // language the locale decides; a configured 3 overrides a zh_CN locale; a configured 9 shows
  // English even under a ja_JP locale.
  const struct {
    const char* config;
    const char* lang;
    const char* shown;
  } cases[] = {
      {"", "C.UTF-8", "English"},
      {"", "zh_CN.UTF-8", "中文"},
      {"[common]\nlanguage=3\n", "zh_CN.UTF-8", "日本語"},
      {"[common]\nlanguage=9\n", "ja_JP.UTF-8", "English"},
  };
  // LANG is not among the variables SetUp saves, so this test saves and restores it itself.
  const char* previous = getenv("LANG");
  const std::optional<std::string> lang = previous ? std::optional<std::string>(previous) : std::nullopt;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.config) + c.lang);
    WriteConfig(c.config);
    setenv("LANG", c.lang, 1);
    TfrmCommon common((Root() / "app").string());
    TfrmSetting dialog(common);
    QStringList names;
    for (int item = 0; item < dialog.ComboBoxLanguage->count(); ++item) names << dialog.ComboBoxLanguage->itemText(item);
    EXPECT_EQ(names, (QStringList{"English", "中文", "日本語"}));
    EXPECT_EQ(dialog.ComboBoxLanguage->currentText(), QString::fromUtf8(c.shown));
  }
  lang ? setenv("LANG", lang->c_str(), 1) : unsetenv("LANG");

  // Starts the second part with no language key at all.
  WriteConfig("");
  TfrmSetting dialog(*common_);
  const std::string before = common_->strCommonLanguageFile;
  // Each choice writes its number to [common] language, and the next TfrmCommon then picks the
  // matching file; for example, 日本語 writes 3 and gives a language file ending in jp.ini.
  for (const auto& [name, value, file] : {std::tuple{"日本語", "3", "jp.ini"}, std::tuple{"中文", "1", "gb.ini"}}) {
    SCOPED_TRACE(name);
    const int item = dialog.ComboBoxLanguage->findText(QString::fromUtf8(name));
    ASSERT_GE(item, 0);
    dialog.ComboBoxLanguage->setCurrentIndex(item);
    emit dialog.ComboBoxLanguage->activated(item);
    EXPECT_EQ(platform::IniFile(common_->GetIniConfigFileName()).ReadString("common", "language", ""), value);
    // The window in use keeps its language; the next start takes the choice.
    EXPECT_EQ(common_->strCommonLanguageFile, before);
    // A temporary TfrmCommon built on the same folder reads the value that was just written.
    EXPECT_TRUE(TfrmCommon((Root() / "app").string()).strCommonLanguageFile.ends_with(file));
  }
}

// A configuration that cannot be written: the handler raises, a click hands
// the error to the application's error report, and the box keeps its state.
QStringList g_reports;
// Collects every error report, so the test can count the reports each click adds.
void RecordReport(const QString& message) { g_reports << message; }
// Installed as the ini file's rename function, it makes every rename fail by returning -1.
int FailRename(const char*, const char*) { return -1; }

// Calling a handler directly must throw platform::Exception. A real click must instead toggle the
// box and add exactly one report, so the exception is handed to the reporter on the click path.
TEST_F(DialogsTest, FailedWritesReachTheErrorReportAndBoxesKeepTheirState) {
  TfrmSetting setting(*common_);
  TfrmHelpDialog help(*common_);
  struct Case {
    const char* name;
    QCheckBox* box;
    std::function<void()> handler;
  } cases[] = {
      {"demo", setting.CheckBoxViewDemo, [&] { setting.CheckBoxViewDemoClick(); }},
      {"itunes", setting.CheckBoxViewHowToUseItunes, [&] { setting.CheckBoxViewHowToUseItunesClick(); }},
      {"don't display", help.CheckBoxDontDisplay, [&] { help.CheckBoxDontDisplayClick(); }},
  };
  g_reports.clear();
  const auto previous = app::Application::SetErrorReporter(&RecordReport);
  platform::SetIniRenameFunctionForTesting(&FailRename);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.handler(), platform::Exception);
    const bool before = c.box->isChecked();
    const qsizetype reports = g_reports.size();
    c.box->click();
    EXPECT_EQ(c.box->isChecked(), !before);
    EXPECT_EQ(g_reports.size(), reports + 1);
  }
  // Both hooks are restored before the final checks, so later tests write normally.
  platform::SetIniRenameFunctionForTesting(nullptr);
  app::Application::SetErrorReporter(previous);
  // No failed write left a key in config.ini.
  EXPECT_EQ(ConfigValue("displayHelpDialog"), "<missing>");
  EXPECT_EQ(ConfigValue("displayHelpItunes"), "<missing>");
}

}  // namespace

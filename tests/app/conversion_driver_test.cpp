// The conversion driver in the real main window: every row converted at
// once with its own bar, the idle state and the question at the end, rows
// that cannot be converted, stopping midway, and starts that cannot go.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <map>
#include <set>

#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/list/file_list_view.h"
#include "app/program/forms.h"
#include "app/run/existing_outputs.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/records_text.h"
#include "settings/common.h"
#include "tests/app/main_window_fixture.h"

namespace {

using apptest::Fixture;
using app::TRowOutcome;
namespace fs = std::filesystem;

// A 20-second 640x480 clip made once for the whole test run, long enough
// for several progress reports while three of them convert at once.
class LongClip {
 public:
  LongClip() {
    std::string pattern = (fs::temp_directory_path() / "vask-long-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder_ = pattern;
    const std::string path = (folder_ / "long.avi").string();
    const auto [output, status] = apptest::RunShell(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=44100 -t 20 -c:v mpeg4 -q:v 4 -c:a mp2 '" + path + "' 2>&1");
    if (status == 0) path_ = path;
  }
  ~LongClip() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  fs::path folder_;
  std::string path_;
};

const std::string& LongClipPath() {
  static const LongClip clip;
  return clip.Path();
}

struct TProbe {
  int status = -1;
  std::string format, video, audio, size;
};

TProbe Probe(const std::string& path) {
  const auto [output, status] = apptest::RunShell(
      "ffprobe -v error -show_entries format=format_name:stream=codec_type,codec_name,width,height "
      "-of default=nw=1 '" + path + "' 2>/dev/null");
  TProbe probe;
  probe.status = status;
  std::string type, codec, width;
  size_t start = 0;
  while (start < output.size()) {
    const size_t end = std::min(output.find('\n', start), output.size());
    const std::string line = output.substr(start, end - start);
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (key == "format_name") probe.format = value;
    if (key == "codec_name") codec = value;
    if (key == "width") width = value;
    if (key == "height" && value != "N/A") probe.size = width + "x" + value;
    if (key == "codec_type") {
      if (value == "video") probe.video = codec;
      if (value == "audio") probe.audio = codec;
    }
    start = end + 1;
  }
  return probe;
}

// The byte offsets of the first "moov" and "mdat" boxes of an MP4 file.
std::pair<size_t, size_t> MoovAndMdat(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {bytes.find("moov"), bytes.find("mdat")};
}

class ConversionDriverTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // MPEG-4 video at the source's size with AAC sound; the extra option
    // text puts the index first, which shows that it reached the output.
    AddProfile("a-test-mp4.pf", {"Test MP4", "mp4", "mpeg4", "1000k", "25", "auto", "aac", "128k", "44100", "2",
                                 "movflags=+faststart"});
    AddProfile("b-test-avi.pf", {"Test AVI", "avi", "mpeg4", "512k", "25", "320x240", "libmp3lame", "128k", "44100", "2", ""});
  }

  TfrmMain& StartWithProfile(const char* title, int displayHelpItunes = 0) {
    TfrmMain& main = Start(displayHelpItunes);
    main.ComboBoxOutputFormat->setCurrentIndex(main.ComboBoxOutputFormat->findText(title));
    EXPECT_EQ(main.VideoProfile.GetProfileName(), title);
    main_ = &main;
    return main;
  }

  // Copies of the long clip named as given, in a folder of the test.
  std::vector<std::string> LongInputs(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    if (LongClipPath().empty()) {
      ADD_FAILURE() << "ffmpeg could not make the long clip";
      return paths;
    }
    for (const std::string& name : names) {
      const fs::path path = root_ / "in" / name;
      fs::create_directories(path.parent_path());
      fs::copy_file(LongClipPath(), path, fs::copy_options::overwrite_existing);
      paths.push_back(path.string());
    }
    return paths;
  }

  QTableWidget& List() { return *main_->ListViewFiles; }
  int Bar(int row) { return app::RowProgress(List(), row); }
  TRowOutcome Outcome(int row) { return app::RowOutcome(List(), row); }
  bool Idle() { return main_->ButtonAdd->isEnabled() && !main_->Converting(); }

  // Presses the convert button and pumps until the run has ended; `each`
  // runs after every round of events.
  bool ConvertAll(double seconds, const std::function<void()>& each = nullptr) {
    // Reports every 100 ms instead of every second, so that short runs show progress.
    main_->FFEncoder.SetProgressInterval(100);
    main_->ButtonConverter->click();
    return PumpUntil([&] { return Idle(); }, seconds, each);
  }

  TfrmMain* main_ = nullptr;
};

// Two slots: the first two rows convert at once, the third waits for one
// of them and then converts in its turn.
TEST_F(ConversionDriverTest, FilesConvertAsManyAtOnceAsThereAreSlotsEachWithItsOwnBar) {
  TfrmMain& main = StartWithProfile("Test MP4");
  main.ConversionRun.Slots = 2;
  const std::vector<std::string> inputs = LongInputs({"one.avi", "two.avi", "three"});
  ASSERT_EQ(inputs.size(), 3u);
  for (const std::string& input : inputs) main.AddFileToListView(input);

  int mostMovingTogether = 0;
  bool busyStateSeen = false;
  bool lastWaited = false;
  std::set<int> movedRows;
  ASSERT_TRUE(ConvertAll(240, [&] {
    int moving = 0;
    for (int row = 0; row < 3; ++row) {
      if (Bar(row) > 0) movedRows.insert(row);
      if (Bar(row) > 0 && Outcome(row) == TRowOutcome::None) ++moving;
    }
    mostMovingTogether = std::max(mostMovingTogether, moving);
    lastWaited = lastWaited || app::RowProgressText(List(), 2) == main.strLanguage_ProgressWaiting;
    busyStateSeen = busyStateSeen || (!main.ButtonAdd->isEnabled() && !main.N_Add->isEnabled() &&
                                      !main.N_ClearAll->isEnabled() &&
                                      main.ButtonConverter->text() == main.strCommonButtonConverterStop);
  }));
  EXPECT_EQ(mostMovingTogether, 2) << "two bars should move during the same period, never three";
  EXPECT_TRUE(lastWaited) << "the third row did not show that it waits";
  EXPECT_EQ(movedRows.size(), 3u);
  EXPECT_TRUE(busyStateSeen);

  for (const char* name : {"one.mp4", "two.mp4", "three.mp4"}) {
    SCOPED_TRACE(name);
    const std::string output = (out_ / name).string();
    ASSERT_TRUE(fs::exists(output));
    const TProbe probe = Probe(output);
    EXPECT_EQ(probe.status, 0);
    EXPECT_EQ(probe.format, "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(probe.video, "mpeg4");
    EXPECT_EQ(probe.audio, "aac");
    EXPECT_EQ(probe.size, "640x480");  // "auto": the source's size
    const auto [moov, mdat] = MoovAndMdat(output);
    EXPECT_LT(moov, mdat) << "the profile's extra option text was not applied";
  }
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Bar(row), 0) << row;
    EXPECT_EQ(Outcome(row), TRowOutcome::Done) << row;
  }
  EXPECT_EQ(main.ButtonConverter->text(), main.strCommonButtonConverterStart);
  EXPECT_EQ(main.N_Convert->text(), main.strCommonButtonConverterStart);
  EXPECT_TRUE(main.N_Add->isEnabled());
  EXPECT_TRUE(main.EditOutputFolder->isEnabled());
  EXPECT_TRUE(apptest::g_questions.isEmpty());
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

// A running row shows its percentage and, after its first seconds, its time
// left; an ended row its outcome in words with the time it took, and a row
// that never became a task its outcome alone, the reason in its tool tip.
// A done row names its output: double-clicking it plays that file, and the
// context menu opens the folder that holds it.
TEST_F(ConversionDriverTest, RowsShowTimeLeftWhileRunningAndTheirOutcomeInWordsOnceEnded) {
  TfrmMain& main = StartWithProfile("Test AVI");
  const std::vector<std::string> inputs = LongInputs({"one.avi", "two.avi"});
  ASSERT_EQ(inputs.size(), 2u);
  for (const std::string& input : inputs) main.AddFileToListView(input);
  main.AddFileToListView(Fixture("random.avi"));
  double now = 0;
  // Three seconds per look: the estimate shows from the first progress
  // event on, however fast the machine converts.
  main.ConversionRun.Clock = [&] { return now += 3; };
  const QRegularExpression running(QStringLiteral("^\\d{1,3}%(, \\d+:\\d\\d left)?$"));
  QStringList wrong;
  std::set<int> leftShown;
  ASSERT_TRUE(ConvertAll(240, [&] {
    for (int row = 0; row < 2; ++row) {
      const QString text = app::RowProgressText(List(), row);
      if (Outcome(row) != TRowOutcome::None || text.isEmpty()) continue;
      if (!running.match(text).hasMatch()) wrong << text;
      if (text.contains("left")) leftShown.insert(row);
    }
  }));
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(" | ").toStdString();
  EXPECT_EQ(leftShown, (std::set<int>{0, 1}));
  const QRegularExpression done(QStringLiteral("^Done in \\d+:\\d\\d$"));
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(Outcome(row), TRowOutcome::Done);
    const QString text = app::RowProgressText(List(), row);
    EXPECT_TRUE(done.match(text).hasMatch()) << text.toStdString();
  }
  EXPECT_EQ(Outcome(2), TRowOutcome::Failed);
  EXPECT_EQ(app::RowProgressText(List(), 2), "Failed");
  const QString failedTip = List().item(2, app::kProgressColumn)->toolTip();
  EXPECT_TRUE(failedTip.startsWith(QString::fromStdString(Fixture("random.avi")))) << failedTip.toStdString();

  const QString output = QString::fromStdString((out_ / "one.avi").string());
  EXPECT_EQ(app::RowOutput(List(), 0), output);
  EXPECT_TRUE(List().item(0, app::kFileColumn)->toolTip().contains("Saved as " + output));
  EXPECT_EQ(app::RowOutput(List(), 2), "");
  apptest::g_opened.clear();
  emit List().cellDoubleClicked(2, 0);  // nothing to play
  emit List().cellDoubleClicked(0, 3);
  app::SelectRow(List(), 1);
  main.N_OpenOutputFolder->trigger();
  app::SelectRow(List(), 2);
  main.N_OpenOutputFolder->trigger();  // a row without output: the output folder
  const std::vector<std::string> opened = {output.toStdString(), out_.string(), main.EditOutputFolder->text().toStdString()};
  EXPECT_EQ(apptest::g_opened, opened);
}

// The records of one task as vaskconverter-cli --dry-run prints them.
std::string RecordsText(const std::string& input, const encoder::TFFmpeg& task) {
  return "task: " + input + "\n" + encoder::RecordsText(*task.InputOptions(0), *task.OutputOptions(0));
}

// The command-line host plans a run with the window's own code: for the
// same profile and files (two of them named alike) its output names and
// records (option texts included) are the ones the window gave the encoder.
TEST_F(ConversionDriverTest, TheCommandLineHostPlansAsTheWindowDoes) {
  TfrmMain& main = StartWithProfile("Test MP4");
  fs::create_directories(root_ / "other");
  fs::copy_file(Fixture("clip.avi"), root_ / "other/clip.mkv");
  const std::vector<std::string> inputs = {Fixture("clip.mkv"), Fixture("odd-321x241.avi"),
                                           (root_ / "other/clip.mkv").string()};
  for (const std::string& input : inputs) main.AddFileToListView(input);
  main.ButtonConverter->click();
  ASSERT_TRUE(PumpUntilPrepared(main));
  ASSERT_EQ(main.FFEncoder.TasksCount(), 3);
  std::string window;
  for (int task = 0; task < 3; ++task) {
    window += RecordsText(inputs[static_cast<size_t>(task)], main.FFEncoder.Task(task));
  }
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 120));

  std::string files;
  for (const std::string& input : inputs) files += " '" + input + "'";
  fs::remove_all(out_);
  const auto [cli, status] = apptest::RunShell(std::string(VASK_BIN_DIR) + "/vaskconverter-cli -p '" +
                                               (appDir_ / "profile/a-test-mp4.pf").string() + "' -o '" +
                                               out_.string() + "' --lang eng --dry-run" + files);
  EXPECT_EQ(status, 0);
  // The dry run adds what it decided for each picture, which the window
  // shows in the tool tip of the row's progress cell, and for each kind of
  // stream whether it is copied, which the row of a done file says.
  std::string records;
  std::string notes;
  std::string ways;
  for (size_t at = 0; at < cli.size();) {
    const size_t end = std::min(cli.find('\n', at), cli.size() - 1) + 1;
    const std::string line = cli.substr(at, end - at);
    const bool way = line.starts_with("video ") || line.starts_with("audio ");
    const bool note = line.starts_with("picture: ") || line.starts_with("tracks: ") || line.starts_with("note: ");
    (note ? notes : way ? ways : records) += line;
    at = end;
  }
  EXPECT_EQ(records, window);
  std::string windowNotes;
  for (int row = 0; row < 3; ++row) {
    // The row's tip holds the picture, the tracks kept and those left out, a line each.
    const QStringList lines = app::RowPictureNote(*main.ListViewFiles, row).split(QLatin1Char('\n'));
    for (qsizetype line = 0; line < lines.size(); ++line) {
      windowNotes += (line == 0 ? "picture: " : line == 1 ? "tracks: " : "note: ") + lines[line].toStdString() + "\n";
    }
    EXPECT_NE(main.ListViewFiles->item(row, app::kProgressColumn)->toolTip().toStdString().find(" fps"),
              std::string::npos);
  }
  EXPECT_EQ(notes, windowNotes);
  // The MPEG-4 pictures of the AVI files fit the profile and are copied; the
  // VP8 ones are not, and their MP3 sound is no AAC.
  EXPECT_EQ(ways,
            "video converted: codec vp8, not mpeg4\naudio converted: codec vorbis, not aac\n"
            "video copied\naudio converted: codec mp3, not aac\nvideo copied\naudio converted: codec mp3, not aac\n");
  EXPECT_NE(notes.find("picture: 321x241, 25 fps, copied\n"), std::string::npos) << notes;
  for (int row : {1, 2}) {
    EXPECT_TRUE(app::RowProgressText(*main.ListViewFiles, row).endsWith(" (video copied, audio converted)"))
        << app::RowProgressText(*main.ListViewFiles, row).toStdString();
  }
  EXPECT_EQ(app::RowProgressText(*main.ListViewFiles, 0).indexOf("copied"), -1);
  EXPECT_NE(window.find("output.ExtOptions=strict=experimental<CRLF>threads="), std::string::npos) << window;
  EXPECT_NE(window.find("output.VideoCodec=copy\n"), std::string::npos) << window;
  EXPECT_NE(window.find("output.FileName=" + (out_ / "clip (2).mp4").string() + "\n"), std::string::npos) << window;
}

TEST_F(ConversionDriverTest, EndOfRunQuestionFollowsTheSetting) {
  const struct {
    int setting;
    bool answerYes;
    int questions;
    bool opens;
  } cases[] = {{1, true, 1, true}, {1, false, 1, false}, {0, true, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("displayHelpItunes=" + std::to_string(c.setting) + (c.answerYes ? " yes" : " no"));
    forms_.reset();
    fs::remove_all(out_);
    apptest::g_questions.clear();
    apptest::g_opened.clear();
    apptest::g_answerYes = c.answerYes;
    TfrmMain& main = StartWithProfile("Test AVI", c.setting);
    main.AddFileToListView(Fixture("clip.mp4"));
    ASSERT_TRUE(ConvertAll(60));
    EXPECT_EQ(apptest::g_questions.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(apptest::g_questions[0], "1 files converted, 0 failed\n\n" + main.strLanguage_MsgProcessFinished);
    }
    EXPECT_TRUE(apptest::g_messages.isEmpty()) << "a run where all went well says nothing more";
    if (c.opens) {
      ASSERT_EQ(apptest::g_opened.size(), 2u);
      EXPECT_EQ(apptest::g_opened[0], main.EditOutputFolder->text().toStdString());
      EXPECT_EQ(apptest::g_opened[1], frmCommon->strCommonHowToUseItunes);
    } else {
      EXPECT_TRUE(apptest::g_opened.empty());
    }
    EXPECT_EQ(Probe((out_ / "clip.avi").string()).size, "320x240");
  }
}

// The File menu's Start item runs the convert command; a row whose file
// cannot be opened is marked and left out, and the others convert with
// progress in their own rows.
TEST_F(ConversionDriverTest, UnopenableRowIsLeftOutAndTheOthersShowTheirOwnProgress) {
  TfrmMain& main = StartWithProfile("Test AVI");
  const std::vector<std::string> inputs = LongInputs({"first.avi", "second.avi"});
  ASSERT_EQ(inputs.size(), 2u);
  main.AddFileToListView(Fixture("random.avi"));
  main.AddFileToListView(inputs[0]);
  main.AddFileToListView(inputs[1]);
  main.N_Convert->trigger();
  main.FFEncoder.SetProgressInterval(100);
  ASSERT_TRUE(PumpUntilPrepared(main));
  EXPECT_FALSE(main.ButtonAdd->isEnabled());
  EXPECT_EQ(Outcome(0), TRowOutcome::Failed);
  EXPECT_NE(app::RowOutcomeReason(List(), 0).toStdString().find("random.avi"), std::string::npos)
      << app::RowOutcomeReason(List(), 0).toStdString();
  std::set<int> movedRows;
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 240, [&] {
    for (int row = 0; row < 3; ++row) {
      if (Bar(row) > 0) movedRows.insert(row);
    }
  }));
  EXPECT_EQ(movedRows, (std::set<int>{1, 2}));
  EXPECT_EQ(Outcome(0), TRowOutcome::Failed);
  EXPECT_EQ(Outcome(1), TRowOutcome::Done);
  EXPECT_EQ(Outcome(2), TRowOutcome::Done);
  EXPECT_EQ(Probe((out_ / "first.avi").string()).status, 0);
  EXPECT_EQ(Probe((out_ / "second.avi").string()).status, 0);
  EXPECT_FALSE(fs::exists(out_ / "random.avi"));
  // The end of the run says what happened, the failure with its file and reason.
  ASSERT_EQ(apptest::g_summaries.size(), 1);
  EXPECT_TRUE(apptest::g_summaries[0].startsWith("2 files converted, 1 failed\n\n" +
                                                 QString::fromStdString(Fixture("random.avi")) + ": "))
      << apptest::g_summaries[0].toStdString();
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

// A row's output never lands on a file of another row: an input in the
// output folder and two same-named inputs each get an output of their own,
// and no input changes.
TEST_F(ConversionDriverTest, RowsNeverWriteOverAnInputOrEachOther) {
  TfrmMain& main = StartWithProfile("Test MP4");
  fs::create_directories(out_);
  fs::copy_file(Fixture("clip.mp4"), out_ / "clip.mp4");
  for (const char* folder : {"a", "b"}) {
    fs::create_directories(root_ / folder);
    fs::copy_file(Fixture("clip.avi"), root_ / folder / "movie.avi");
  }
  main.AddFileToListView((out_ / "clip.mp4").string());
  main.AddFileToListView((root_ / "a/movie.avi").string());
  main.AddFileToListView((root_ / "b/movie.avi").string());
  ASSERT_TRUE(ConvertAll(120));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Outcome(row), TRowOutcome::Done) << app::RowOutcomeReason(List(), row).toStdString();
  }
  EXPECT_EQ(fs::file_size(out_ / "clip.mp4"), fs::file_size(Fixture("clip.mp4")));
  for (const char* name : {"clip (2).mp4", "movie.mp4", "movie (2).mp4"}) {
    EXPECT_EQ(Probe((out_ / name).string()).video, "mpeg4") << name;
  }
}

// Outputs that exist are asked about once each, before the run starts, in
// the overwrite dialog (it names the file, its folder and the name "Auto
// Name" would give); a choice for all answers the rest; Cancel, Escape and
// closing the dialog start nothing.
TEST_F(ConversionDriverTest, ExistingOutputsAreAskedAboutBeforeTheRun) {
  enum class TButton { OverWrite, Ignore, AutoName, Cancel, Escape, Close };
  const struct {
    TButton button;
    bool forAll;
    int questions;
    std::set<std::string> names;  // in the output folder afterwards
    bool replaced;                // the earlier files' bytes changed
  } cases[] = {
      {TButton::OverWrite, false, 2, {"a.mp4", "b.mp4"}, true},
      {TButton::Ignore, true, 1, {"a.mp4", "b.mp4"}, false},
      {TButton::AutoName, true, 1, {"a.mp4", "b.mp4", "a (2).mp4", "b (2).mp4"}, false},
      {TButton::Cancel, false, 1, {"a.mp4", "b.mp4"}, false},
      {TButton::Escape, false, 1, {"a.mp4", "b.mp4"}, false},
      {TButton::Close, false, 1, {"a.mp4", "b.mp4"}, false},
  };
  TfrmMain& main = StartWithProfile("Test MP4");
  fs::create_directories(root_ / "in");
  fs::copy_file(Fixture("clip.mkv"), root_ / "in/b.mkv");
  fs::copy_file(Fixture("clip.avi"), root_ / "in/a.avi");
  main.AddFileToListView((root_ / "in/a.avi").string());
  main.AddFileToListView((root_ / "in/b.mkv").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    fs::remove_all(out_);
    fs::create_directories(out_);
    for (const char* name : {"a.mp4", "b.mp4"}) fs::copy_file(Fixture("clip.mp4"), out_ / name);
    QStringList titles, files, otherNames;
    app::SetOverWriteAsker([&](TfrmOverWrite& dialog) {
      titles << dialog.windowTitle();
      files << dialog.labelFile->text();
      otherNames << dialog.labelAutoName->text();
      dialog.checkBoxNotice->setChecked(c.forAll);
      QPushButton* buttons[] = {dialog.buttonOverWrite, dialog.buttonIgnore, dialog.buttonAutoName,
                                dialog.buttonCancel};
      if (c.button == TButton::Escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
      } else if (c.button == TButton::Close) {
        dialog.reject();
      } else {
        buttons[static_cast<int>(c.button)]->click();
      }
      return dialog.result();
    });
    apptest::g_messages.clear();
    ASSERT_TRUE(ConvertAll(120));
    EXPECT_EQ(titles.size(), c.questions) << titles.join(" | ").toStdString();
    if (!titles.isEmpty()) {
      EXPECT_EQ(titles[0], "a.mp4");
      EXPECT_EQ(files[0], QString::fromStdString("“a.mp4” is already in the folder " + out_.string() + "."));
      EXPECT_EQ(otherNames[0], "Auto Name saves it as “a (2).mp4”.");
    }
    if (c.button >= TButton::Cancel) {
      EXPECT_FALSE(main.Converting());
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, c.names);
    for (const char* name : {"a.mp4", "b.mp4"}) {
      EXPECT_EQ(fs::file_size(out_ / name) != fs::file_size(Fixture("clip.mp4")), c.replaced) << name;
    }
    if (c.button == TButton::Ignore) {
      EXPECT_EQ(app::RowProgressText(List(), 0), main.strLanguage_ProgressSkipped);
    }
  }
}

// Two clicks on Convert in quick succession start the run; the second is
// no stop.
TEST_F(ConversionDriverTest, ADoubleClickOnConvertDoesNotStopTheRun) {
  TfrmMain& main = StartWithProfile("Test AVI");
  const std::vector<std::string> inputs = LongInputs({"a.avi"});
  ASSERT_EQ(inputs.size(), 1u);
  main.AddFileToListView(inputs[0]);
  main.ButtonConverter->click();
  PumpUntil([] { return false; }, 0.15);
  main.ButtonConverter->click();
  EXPECT_TRUE(main.Converting());
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 120));
  EXPECT_EQ(Outcome(0), TRowOutcome::Done);
}

// The run knows its files by row: while it goes, no path adds a row (a
// single file, a folder search, a drop); once it ends, adding works again.
TEST_F(ConversionDriverTest, NothingJoinsTheListDuringARun) {
  TfrmMain& main = StartWithProfile("Test AVI");
  const std::vector<std::string> inputs = LongInputs({"a.avi"});
  ASSERT_EQ(inputs.size(), 1u);
  main.AddFileToListView(inputs[0]);
  main.ButtonConverter->click();
  ASSERT_TRUE(main.Converting());
  main.AddFileToListView(Fixture("clip.avi"));
  main.addDirectorieToListView(std::string(VASK_FIXTURES_DIR), false, "avi");
  main.AddPathsToListView({Fixture("clip.mkv")});
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(main.ListViewFiles->rowCount(), 1);
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 120));
  EXPECT_EQ(Outcome(0), TRowOutcome::Done);
  main.AddFileToListView(Fixture("clip.avi"));
  EXPECT_EQ(main.ListViewFiles->rowCount(), 2);
}

// A stop while two rows convert and a third waits: the two leave playable
// cut outputs, the waiting row's file is never written. Nothing was
// converted, so the end says so once instead of offering the folder.
TEST_F(ConversionDriverTest, StopMidwayLeavesPlayableOutputsAndSaysSoOnce) {
  apptest::g_answerYes = false;
  TfrmMain& main = StartWithProfile("Test MP4", 1);
  main.ConversionRun.Slots = 2;
  const std::vector<std::string> inputs = LongInputs({"a.avi", "b.avi", "c.avi"});
  ASSERT_EQ(inputs.size(), 3u);
  for (const std::string& input : inputs) main.AddFileToListView(input);
  main.FFEncoder.SetProgressInterval(100);
  main.ButtonConverter->click();
  ASSERT_TRUE(PumpUntil([&] { return Bar(0) > 0 && Bar(1) > 0; }, 120));
  main.ButtonConverter->click();  // stop
  EXPECT_TRUE(Idle());
  EXPECT_EQ(main.ButtonConverter->text(), main.strCommonButtonConverterStart);
  // The encoder's own end-of-run report arrives too; it says nothing more.
  PumpUntil([] { return false; }, 0.5);
  EXPECT_TRUE(apptest::g_questions.isEmpty());
  EXPECT_EQ(apptest::g_messages,
            QStringList{"The conversion was stopped. 0 files converted, 0 failed, 2 stopped, 1 not started"});
  apptest::g_messages.clear();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Bar(row), 0);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(Outcome(row), TRowOutcome::Stopped) << app::RowOutcomeReason(List(), row).toStdString();
    EXPECT_TRUE(app::RowProgressText(List(), row).startsWith("Stopped after "))
        << app::RowProgressText(List(), row).toStdString();
  }
  EXPECT_EQ(Outcome(2), TRowOutcome::NotStarted);
  EXPECT_EQ(app::RowProgressText(List(), 2), "Not started");
  EXPECT_EQ(app::RowOutcomeReason(List(), 2), main.strLanguage_NotStartedReason);
  for (const char* name : {"a.mp4", "b.mp4"}) {
    const TProbe probe = Probe((out_ / name).string());
    EXPECT_EQ(probe.status, 0) << name;
    EXPECT_EQ(probe.video, "mpeg4") << name;
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(out_)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a.mp4", "b.mp4"}));

  // The next run starts at once, with fresh marks.
  main.ListViewFiles->setRowCount(0);
  main.AddFileToListView(Fixture("clip.avi"));
  ASSERT_TRUE(ConvertAll(60));
  EXPECT_EQ(Outcome(0), TRowOutcome::Done);
  EXPECT_TRUE(app::RowProgressText(List(), 0).startsWith("Done in "));
  EXPECT_EQ(apptest::g_questions.size(), 1);
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
}

TEST_F(ConversionDriverTest, StartsThatCannotGoSaySoAndStayIdle) {
  TfrmMain& main = StartWithProfile("Test AVI");
  // Nothing in the list: nothing happens.
  main.ButtonConverter->click();
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(apptest::g_messages.isEmpty());

  // No row can become a task: the first reason is shown.
  main.AddFileToListView(Fixture("random.avi"));
  main.AddFileToListView(Fixture("text.mkv"));
  main.ButtonConverter->click();
  ASSERT_TRUE(PumpUntilPrepared(main));
  EXPECT_TRUE(Idle());
  ASSERT_EQ(apptest::g_messages.size(), 1);
  EXPECT_TRUE(apptest::g_messages[0].startsWith(main.strLanguage_MsgNoTask));
  EXPECT_TRUE(apptest::g_messages[0].contains("random.avi")) << apptest::g_messages[0].toStdString();
  EXPECT_FALSE(main.FFEncoder.Working());
  EXPECT_EQ(main.FFEncoder.TasksCount(), 0);

  // An empty output folder text: refused before anything starts.
  apptest::g_messages.clear();
  main.AddFileToListView(Fixture("clip.mp4"));
  main.EditOutputFolder->setText("  ");
  main.ButtonConverter->click();
  EXPECT_TRUE(Idle());
  EXPECT_EQ(apptest::g_messages, QStringList{main.strLanguage_MsgNoOutputFolder});
  EXPECT_FALSE(main.strLanguage_MsgNoOutputFolder.isEmpty());
  EXPECT_EQ(main.FFEncoder.TasksCount(), 0);

  // With a folder again, the good row converts.
  apptest::g_messages.clear();
  main.EditOutputFolder->setText(QString::fromStdString((root_ / "elsewhere").string()));
  ASSERT_TRUE(ConvertAll(60));
  EXPECT_EQ(Outcome(2), TRowOutcome::Done);
  EXPECT_EQ(Probe((root_ / "elsewhere/clip.avi").string()).video, "mpeg4");
  EXPECT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("\n").toStdString();
  ASSERT_EQ(apptest::g_summaries.size(), 1);
  EXPECT_TRUE(apptest::g_summaries[0].startsWith("1 files converted, 2 failed\n\n")) << apptest::g_summaries[0].toStdString();
}

// The container's duration in seconds as ffprobe reads it; -1 when it cannot.
double DurationOf(const std::string& path) {
  const auto [output, status] =
      apptest::RunShell("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path + "'");
  return status == 0 && !output.empty() ? std::stod(output) : -1;
}

// A configuration that cannot be written, here a folder where config.ini
// should be (which stops root as well as anyone): the run goes on and
// converts the file whole, and the window says once, with the file and the
// system's reason, that settings could not be saved; a setting changed
// later and a second run say nothing more.
TEST_F(ConversionDriverTest, AnUnwritableConfigurationIsSaidOnceAndTheRunsGoOn) {
  TfrmMain& main = StartWithProfile("Test AVI");
  const fs::path config = home_ / ".config/VaskXConverter/config.ini";
  fs::remove(config);
  fs::create_directories(config);
  main.AddFileToListView(Fixture("clip.mp4"));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    fs::remove_all(out_);
    ASSERT_TRUE(ConvertAll(60));
    PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(Outcome(0), TRowOutcome::Done) << app::RowOutcomeReason(List(), 0).toStdString();
    const TProbe probe = Probe((out_ / "clip.avi").string());
    EXPECT_EQ(probe.status, 0);
    EXPECT_EQ(probe.video, "mpeg4");
    EXPECT_NEAR(DurationOf((out_ / "clip.avi").string()), DurationOf(Fixture("clip.mp4")), 0.2);
    ASSERT_EQ(apptest::g_messages.size(), 1) << apptest::g_messages.join("\n").toStdString();
    const QString& message = apptest::g_messages[0];
    EXPECT_TRUE(message.startsWith(main.strLanguage_MsgSettingsNotSaved + "\n\n")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(config.string()))) << message.toStdString();
    EXPECT_TRUE(message.contains("Is a directory")) << message.toStdString();
    frmSetting->CheckBoxCopyStreams->click();
  }
  EXPECT_FALSE(main.strLanguage_MsgSettingsNotSaved.isEmpty());
  EXPECT_TRUE(fs::is_directory(config));
}

// A profile value that is no number stops the start before any task exists.
TEST_F(ConversionDriverTest, BadProfileValueIsReportedAndNothingStarts) {
  TfrmMain& main = StartWithProfile("Test AVI");
  main.AddFileToListView(Fixture("clip.mp4"));
  main.VideoProfile.SetAudioBitrateDefault("fast");
  main.ButtonConverter->click();
  EXPECT_TRUE(Idle());
  ASSERT_EQ(apptest::g_messages.size(), 1);
  EXPECT_TRUE(apptest::g_messages[0].contains("'fast' is not a valid integer value"))
      << apptest::g_messages[0].toStdString();
  EXPECT_EQ(main.FFEncoder.TasksCount(), 0);
  EXPECT_FALSE(fs::exists(out_ / "clip.avi"));
}

// A stream the device plays is copied unless the user asks otherwise: the
// Settings check box (kept in config.ini) turns copying off, and a value
// changed in the advanced settings has its kind of stream converted.
TEST_F(ConversionDriverTest, CopyingFollowsTheSettingAndTheAdvancedValues) {
  TfrmMain& main = StartWithProfile("Test MP4");
  const auto codecs = [&] {
    main.AddFileToListView(Fixture("clip.avi"));  // MPEG-4 pictures and MP3 sound
    main.ButtonConverter->click();
    EXPECT_TRUE(PumpUntilPrepared(main));
    EXPECT_EQ(main.FFEncoder.TasksCount(), 1);
    std::string codecs;
    if (main.FFEncoder.TasksCount() == 1) {
      const encoder::TOutputOptions& output = *main.FFEncoder.Task(0).OutputOptions(0);
      codecs = output.VideoCodec + "/" + output.AudioCodec;
    }
    EXPECT_TRUE(PumpUntil([&] { return Idle(); }, 120));
    EXPECT_EQ(Outcome(0), TRowOutcome::Done);
    main.ButtonClearAll->click();
    fs::remove_all(out_);
    return codecs;
  };
  EXPECT_EQ(codecs(), "copy/aac");

  ASSERT_TRUE(frmSetting->CheckBoxCopyStreams->isChecked());
  frmSetting->CheckBoxCopyStreams->click();
  EXPECT_FALSE(frmCommon->isCopyFittingStreams());
  EXPECT_EQ(codecs(), "mpeg4/aac");
  frmSetting->CheckBoxCopyStreams->click();
  EXPECT_TRUE(frmCommon->isCopyFittingStreams());

  main.ButtonSettingAdvance->click();
  frmSettingAdvance->comboBoxVideoBitrate->setEditText("800k");
  frmSettingAdvance->ButtonOK->click();
  EXPECT_EQ(codecs(), "mpeg4/aac");
  // The same value as the profile's, written otherwise, is no change.
  main.ButtonSettingAdvance->click();
  frmSettingAdvance->comboBoxVideoBitrate->setEditText("1000000");
  frmSettingAdvance->ButtonOK->click();
  EXPECT_EQ(codecs(), "copy/aac");
}

}  // namespace

// The Settings dialog's track fields decide what a film keeps: the sound in
// the viewer's first language, every sound track in the listed ones when
// asked, and no subtitles when the mode says none; the row's tip tells it.
TEST_F(ConversionDriverTest, AFilmKeepsTheSoundAndSubtitlesOfTheSettings) {
  TfrmMain& main = StartWithProfile("Test MP4");
  struct Kept {
    std::vector<int> sound, subtitles;
  };
  const auto convert = [&] {
    main.AddFileToListView(Fixture("film.mkv"));
    main.ButtonConverter->click();
    EXPECT_TRUE(PumpUntilPrepared(main));
    Kept kept;
    if (main.FFEncoder.TasksCount() == 1) {
      for (const encoder::TTrackMap& track : main.FFEncoder.Task(0).OutputOptions(0)->Tracks) {
        (track.Kind == AVMEDIA_TYPE_AUDIO ? kept.sound : kept.subtitles).push_back(track.Stream);
      }
    }
    EXPECT_TRUE(PumpUntil([&] { return Idle(); }, 120));
    EXPECT_EQ(Outcome(0), TRowOutcome::Done) << app::RowOutcomeReason(List(), 0).toStdString();
    EXPECT_TRUE(app::RowPictureNote(List(), 0).contains("sound ")) << app::RowPictureNote(List(), 0).toStdString();
    main.ButtonClearAll->click();
    fs::remove_all(out_);
    return kept;
  };
  frmSetting->EditTrackLanguages->setText("fr, English");
  emit frmSetting->EditTrackLanguages->editingFinished();
  Kept kept = convert();
  // No French sound: the English one (stream 1, not the commentary), which
  // is foreign to a French viewer, so the French subtitles come; the German
  // forced ones go with German sound only.
  EXPECT_EQ(kept.sound, std::vector<int>{1});
  EXPECT_EQ(kept.subtitles, std::vector<int>{6});

  frmSetting->EditTrackLanguages->setText("German, eng");
  emit frmSetting->EditTrackLanguages->editingFinished();
  frmSetting->CheckBoxAllSoundTracks->click();
  frmSetting->ComboBoxSubtitles->setCurrentIndex(0);
  emit frmSetting->ComboBoxSubtitles->activated(0);
  kept = convert();
  // German first, then every other sound in a listed language: the English
  // one and its commentary.
  EXPECT_EQ(kept.sound, (std::vector<int>{2, 1, 3}));
  EXPECT_TRUE(kept.subtitles.empty());
}

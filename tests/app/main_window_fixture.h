#pragma once

// The real main window over an installed copy of the program (product.ini,
// the language files and profile files of the test's choosing) with a home
// folder of its own, messages and questions recorded instead of shown and
// the desktop shell replaced by a recorder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_run_summary.h"
#include "app/list/file_list_view.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "app/run/existing_outputs.h"
#include "app/run/run_summary.h"
#include "platform/shell.h"
#include "tests/app/test_app.h"

namespace apptest {

namespace fs = std::filesystem;

inline void WriteTextFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The output of a shell command and its exit status.
inline std::pair<std::string, int> RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {output, -1};
  char buffer[4096];
  for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, read);
  return {output, pclose(pipe)};
}

// A profile line: the video and audio Default values as given, every group
// enabled, and the extra option text.
struct TTestProfile {
  std::string title, ext, vcodec, vbitrate, fps, size, acodec, abitrate, rate, channels, extOptions;
  std::string Line() const {
    const std::string s = "[QUENDAR]";
    return title + s + title + s + ext + s + ext + s + vcodec + "||1" + s + vbitrate + "||1" + s + fps + "||1" + s +
           size + "||1" + s + "1" + s + acodec + "||1" + s + abitrate + "||1" + s + rate + "||1" + s + channels +
           "||1" + s + "1" + s + extOptions + s + "\n";
  }
};

inline QStringList g_messages;
inline QStringList g_questions;
inline bool g_answerYes = false;
inline std::vector<std::string> g_opened;
// What each end-of-run summary dialog showed: its counts, a blank line,
// then its failures one a line; closed without taking the offer.
inline QStringList g_summaries;

class MainWindowFixture : public ::testing::Test {
 protected:
  // The texts of one column of the file list, row by row.
  static QStringList Column(const TfrmMain& main, int column) {
    QStringList texts;
    for (int row = 0; row < main.ListViewFiles->rowCount(); ++row) {
      texts << app::RowText(*main.ListViewFiles, row, column);
    }
    return texts;
  }

  void SetUp() override {
    EnsureApplication();
    root_ = fs::temp_directory_path() / ("vask-driver-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    appDir_ = root_ / "app";
    home_ = root_ / "home";
    out_ = root_ / "out";
    fs::create_directories(home_);
    fs::create_directories(appDir_);
    fs::copy(fs::path(VASK_SOURCE_DIR) / "data/language", appDir_ / "language", fs::copy_options::recursive);
    WriteTextFile(appDir_ / "product.ini", "[product]\nproductTag=X\n");
    savedHome_ = Env("HOME");
    savedConfig_ = Env("XDG_CONFIG_HOME");
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    g_messages.clear();
    g_questions.clear();
    g_opened.clear();
    g_summaries.clear();
    g_answerYes = false;
    previousMessenger_ = app::Application::SetMessageReporter([](const QString& m) { g_messages << m; });
    previousReporter_ = app::Application::SetErrorReporter([](const QString& m) { g_messages << "error: " + m; });
    previousAsker_ = app::Application::SetQuestionAsker([](const QString& q) {
      g_questions << q;
      return g_answerYes;
    });
    platform::SetShellOpenHook([](const std::string& target) {
      g_opened.push_back(target);
      return true;
    });
    // Outputs of an earlier run are replaced, as a user answering "overwrite, for all" would.
    previousOverWriteAsker_ = app::SetOverWriteAsker([](TfrmOverWrite& dialog) {
      dialog.checkBoxNotice->setChecked(true);
      dialog.buttonOverWrite->click();
      return dialog.result();
    });
    previousSummaryShower_ = app::SetRunSummaryShower([](TfrmRunSummary& dialog) {
      g_summaries << dialog.labelCounts->text() + QStringLiteral("\n\n") + dialog.FailuresText();
      return static_cast<int>(QDialog::Rejected);
    });
  }

  void TearDown() override {
    forms_.reset();
    platform::SetShellOpenHook(nullptr);
    app::Application::SetMessageReporter(previousMessenger_);
    app::Application::SetErrorReporter(previousReporter_);
    app::Application::SetQuestionAsker(previousAsker_);
    app::SetOverWriteAsker(previousOverWriteAsker_);
    app::SetRunSummaryShower(previousSummaryShower_);
    Restore("HOME", savedHome_);
    Restore("XDG_CONFIG_HOME", savedConfig_);
    if (!HasFailure()) fs::remove_all(root_);
  }

  static std::optional<std::string> Env(const char* name) {
    const char* value = ::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  void AddProfile(const std::string& fileName, const TTestProfile& profile) {
    WriteTextFile(appDir_ / "profile" / fileName, profile.Line());
  }

  // Starts the window with the output folder out_ and the help prompt off;
  // displayHelpItunes and the language (1 Chinese, 2 English, 3 Japanese) as
  // given; beforeShow runs on the window just before it is first shown.
  TfrmMain& Start(int displayHelpItunes = 0, int language = 2,
                  const std::function<void(TfrmMain&)>& beforeShow = nullptr) {
    WriteTextFile(home_ / ".config/VaskXConverter/config.ini",
                  "[common]\nlanguage=" + std::to_string(language) + "\n[setting]\nfolder=" + out_.string() +
                      "\ndisplayHelpDialog=0\ndisplayHelpItunes=" + std::to_string(displayHelpItunes) + "\n");
    forms_ = std::make_unique<app::Forms>(appDir_.string() + "/");
    TfrmMain& main = forms_->Main();
    if (beforeShow) beforeShow(main);
    main.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return main;
  }

  // Runs the window's events until the rows are planned and the run has
  // started, or the start was given up.
  static bool PumpUntilPrepared(const TfrmMain& main, double seconds = 60) {
    return PumpUntil([&] { return !main.Preparing(); }, seconds);
  }

  // Runs the window's events until every row's file has been probed and
  // its end-time cell shows the duration or why it cannot be converted.
  static bool PumpUntilProbed(const TfrmMain& main, double seconds = 60) {
    return PumpUntil([&] { return !main.Probing(); }, seconds);
  }

  // Runs the window's events until `done` holds or `seconds` pass; `each`
  // runs after every round.
  static bool PumpUntil(const std::function<bool()>& done, double seconds,
                        const std::function<void()>& each = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents();
      if (each) each();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  fs::path root_, appDir_, home_, out_;
  std::optional<std::string> savedHome_, savedConfig_;
  app::Application::ErrorReporter previousMessenger_ = nullptr;
  app::Application::ErrorReporter previousReporter_ = nullptr;
  app::Application::QuestionAsker previousAsker_ = nullptr;
  app::TOverWriteAsker previousOverWriteAsker_ = nullptr;
  app::TRunSummaryShower previousSummaryShower_ = nullptr;
  std::unique_ptr<app::Forms> forms_;
};

inline std::string Fixture(const std::string& name) { return std::string(VASK_FIXTURES_DIR) + "/" + name; }

}  // namespace apptest

// The main thread's latency while the window converts: starts the real main
// window, puts the inputs in its file list, picks a profile, presses the
// convert button and, while the files convert, ticks a timer on
// the main thread every few milliseconds. Between two ticks the main thread
// is either idle or busy with our work (progress and log delivery); its own
// CPU time between two ticks is that busy time, the wall time between them
// less the interval also holds the waits for a core on a loaded machine.
// Prints the longest of each in milliseconds, "BUSY WALL"; exits non-zero
// when a file did not convert. Runs offscreen with a home folder whose
// configuration names the output folder and turns off the start-up prompts
// (bench/suite.sh), which empties that folder before every run: an output
// that exists already means the window writes somewhere the suite did not
// empty, so the question about it is declined (naming the file) and the
// run does not start.
//
//   window_latency_bench PROFILE_TITLE INPUT...

#include <time.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/dialogs/frm_over_write.h"
#include "app/list/file_list_view.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "app/run/existing_outputs.h"
#include "media/loader/ff_loader.h"

namespace {

constexpr int kTickMs = 5;

// Messages and questions go to standard error instead of a modal box; every
// question (the one at the end of a run) is answered No.
void Report(const QString& AMessage) { std::fprintf(stderr, "%s\n", qPrintable(AMessage)); }
bool AnswerNo(const QString& AQuestion) {
  Report(AQuestion);
  return false;
}

// The dialog's tooltip names the output file it asks about.
int DeclineReplacing(TfrmOverWrite& ADialog) {
  Report("the output exists already, the run is not started: " + ADialog.toolTip());
  return QDialog::Rejected;
}

// The CPU time the calling thread has used, in nanoseconds.
qint64 ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct TGaps {
  double BusyMs = -1;  // the main thread's longest CPU time between two ticks
  double WallMs = -1;  // the longest wall time between two ticks, less the interval
};

// Converts AInputs in AMain; the longest gaps between ticks, or -1 when a
// row did not end done.
TGaps LongestGaps(TfrmMain& AMain, const QStringList& AInputs) {
  for (const QString& input : AInputs) AMain.AddFileToListView(input.toStdString());
  QElapsedTimer clock;
  qint64 last = 0, lastBusy = 0;
  qint64 longest = 0, longestBusy = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const qint64 busy = ThreadCpuNs();
    longest = std::max(longest, now - last);
    longestBusy = std::max(longestBusy, busy - lastBusy);
    last = now;
    lastBusy = busy;
    if (!AMain.Converting()) QCoreApplication::quit();
  });
  AMain.ButtonConverter->click();
  clock.start();
  lastBusy = ThreadCpuNs();
  ticker.start(kTickMs);
  QCoreApplication::exec();
  for (int row = 0; row < AMain.ListViewFiles->rowCount(); ++row) {
    if (app::RowOutcome(*AMain.ListViewFiles, row) != app::TRowOutcome::Done) {
      Report("row " + QString::number(row) + " did not convert: " + app::RowOutcomeReason(*AMain.ListViewFiles, row));
      return {};
    }
  }
  return {static_cast<double>(longestBusy) / 1e6, static_cast<double>(longest) / 1e6 - kTickMs};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_latency_bench PROFILE_TITLE INPUT...\n");
    return 2;
  }
  app::Application application(argc, argv);
  app::Application::SetMessageReporter(Report);
  app::Application::SetErrorReporter(Report);
  app::Application::SetQuestionAsker(AnswerNo);
  app::SetOverWriteAsker(DeclineReplacing);
  TGaps gaps;
  {
    app::Forms forms;
    TfrmMain& main = forms.Main();
    main.show();
    const int profile = main.ComboBoxOutputFormat->findText(QString::fromUtf8(argv[1]));
    if (profile < 0) {
      std::fprintf(stderr, "no profile titled \"%s\"\n", argv[1]);
      return 2;
    }
    main.ComboBoxOutputFormat->setCurrentIndex(profile);
    QStringList inputs;
    for (int i = 2; i < argc; ++i) inputs << QString::fromLocal8Bit(argv[i]);
    gaps = LongestGaps(main, inputs);
  }
  media::FFLoaderInstance().Unload(media::AllLibraries);
  if (gaps.BusyMs < 0) return 1;
  std::printf("%.1f %.1f\n", gaps.BusyMs, gaps.WallMs);
  return 0;
}

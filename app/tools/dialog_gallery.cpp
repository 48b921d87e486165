// A developer's tool for looking at the dialogs: starts the converter's
// windows from the build's bin/ folder, with the configuration of $HOME,
// and opens one dialog beside the main window, without blocking, so that a
// screenshot can be taken (scripts/dialog-screenshots). Not installed.
//
//   dialog_gallery advanced|batchadd|directory|help|setting|overwrite|list|summary
//   dialog_gallery choose-language VALUE
//
// "list" fills the list with ten rows of long paths; "summary" marks them as
// a mixed run would (converted, damaged, skipped, failed with a reason,
// stopped, not started) and shows the end-of-run summary. "choose-language" opens the
// Settings dialog and picks the language of [common] language VALUE in it,
// as a user would, for the next start.

#include <QComboBox>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_directory.h"
#include "app/dialogs/frm_help_dialog.h"
#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/list/file_list_view.h"
#include "app/list/progress_text.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "media/loader/ff_loader.h"
#include "platform/format.h"

namespace {

QDialog* DialogNamed(const char* name) {
  if (std::strcmp(name, "batchadd") == 0) return FrmBatchAdd;
  if (std::strcmp(name, "directory") == 0) return FrmDirectory;
  if (std::strcmp(name, "help") == 0) return frmHelpDialog;
  if (std::strcmp(name, "setting") == 0) return frmSetting;
  if (std::strcmp(name, "overwrite") == 0) return frmOverWrite;
  return nullptr;
}

// Ten rows as a user's library gives them: long paths, some in deep folders.
void FillList(TfrmMain& AMain) {
  for (int row = 0; row < 10; ++row) {
    const std::string path = "/home/user/Videos/Holidays 2026/Summer in the mountains with the family/day " +
                             std::to_string(row + 1) + " - walking to the lake and back again.mp4";
    app::AppendFileRow(*AMain.ListViewFiles, QString::fromStdString(path), QStringLiteral("00:00:00"),
                       QStringLiteral("00:03:2") + QString::number(row));
  }
}

// The marks of a mixed run: most converted, one with damage, one skipped,
// two failed, one stopped, one not started, each with the words and tool
// tip a run gives.
void MarkMixedRun(TfrmMain& AMain) {
  QTableWidget& list = *AMain.ListViewFiles;
  for (int row = 0; row < list.rowCount(); ++row) {
    const QString file = list.item(row, app::kFileColumn)->text();
    app::TRowOutcome outcome = app::TRowOutcome::Done;
    QString text = app::ElapsedText(AMain.strLanguage_ProgressDone, 80 + row);
    QString reason = QString::fromStdString(
        platform::Format(AMain.strLanguage_SavedAs.toStdString(), "/home/user/Converted/day.mp4"));
    if (row == 3 || row == 7) {
      outcome = app::TRowOutcome::Failed;
      text = AMain.strLanguage_ProgressFailedAtOnce;
      reason = file + QStringLiteral(": not a video file");
    } else if (row == 1) {
      encoder::TDamage damage;
      damage.RepairedPictures = 229;
      outcome = app::TRowOutcome::Damaged;
      text = AMain.DamageText(damage);
      reason = text + QLatin1Char('\n') + reason;
    } else if (row == 5) {
      outcome = app::TRowOutcome::Skipped;
      text = AMain.strLanguage_ProgressSkipped;
      reason.clear();
    } else if (row == 8) {
      outcome = app::TRowOutcome::Stopped;
      text = app::ElapsedText(AMain.strLanguage_ProgressStopped, 42);
    } else if (row == 9) {
      outcome = app::TRowOutcome::NotStarted;
      text = AMain.strLanguage_ProgressNotStarted;
      reason = AMain.strLanguage_NotStartedReason;
    }
    app::SetRowOutcome(list, row, outcome, reason);
    app::SetRowProgressText(list, row, text);
    app::SetRowProgress(list, row, 0);
  }
}

// Picks the language of AValue in the Settings dialog as a click would.
bool ChooseLanguage(const char* AValue) {
  QComboBox& box = *frmSetting->ComboBoxLanguage;
  const int index = box.findData(std::atoi(AValue));
  if (index < 0) return false;
  frmSetting->show();
  box.setCurrentIndex(index);
  emit box.activated(index);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool choosing = argc == 3 && std::strcmp(argv[1], "choose-language") == 0;
  if (argc != 2 && !choosing) {
    std::fprintf(stderr,
                 "usage: %s advanced|batchadd|directory|help|setting|overwrite|list|summary\n"
                 "       %s choose-language VALUE\n",
                 argv[0], argv[0]);
    return 2;
  }
  app::Application application(argc, argv);
  int result = 0;
  {
    app::Forms forms(VASK_BIN_DIR "/");
    TfrmMain& main = forms.Main();
    main.show();
    if (choosing) {
      if (!ChooseLanguage(argv[2])) {
        std::fprintf(stderr, "no language of value %s\n", argv[2]);
        return 2;
      }
    } else if (std::strcmp(argv[1], "advanced") == 0) {
      main.ButtonSettingAdvanceClick();
    } else if (std::strcmp(argv[1], "list") == 0) {
      FillList(main);
    } else if (std::strcmp(argv[1], "summary") == 0) {
      FillList(main);
      MarkMixedRun(main);
      QTimer::singleShot(500, &main, [&main] { main.ShowRunSummary(true); });
    } else if (QDialog* dialog = DialogNamed(argv[1])) {
      if (dialog == frmOverWrite) {
        frmOverWrite->ShowFile(QStringLiteral("/home/user/Converted/day 1 - walking to the lake.mp4"),
                               QStringLiteral("/home/user/Converted/day 1 - walking to the lake (2).mp4"));
      }
      dialog->show();
    } else {
      std::fprintf(stderr, "no dialog named %s\n", argv[1]);
      return 2;
    }
    result = application.exec();
  }
  media::FFLoaderInstance().Unload(media::AllLibraries);
  return result;
}

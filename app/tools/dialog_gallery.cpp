// A developer's tool for looking at the dialogs: starts the converter's
// windows from the build's bin/ folder, with the configuration of $HOME,
// and opens one dialog beside the main window, without blocking, so that a
// screenshot can be taken (scripts/dialog-screenshots). Not installed.
//
//   dialog_gallery advanced|batchadd|directory|help|setting|overwrite|list|summary
//
// "list" fills the list with ten rows of long paths; "summary" marks them as
// a mixed run would (converted, failed with a reason, stopped) and shows the
// end-of-run summary.

#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_directory.h"
#include "app/dialogs/frm_help_dialog.h"
#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/list/file_list_view.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/forms.h"
#include "media/loader/ff_loader.h"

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

// The marks of a mixed run: most converted, two failed, one stopped.
void MarkMixedRun(TfrmMain& AMain) {
  QTableWidget& list = *AMain.ListViewFiles;
  for (int row = 0; row < list.rowCount(); ++row) {
    const bool failed = row == 3 || row == 7;
    const bool stopped = row == 9;
    const QString file = list.item(row, app::kFileColumn)->text();
    app::SetRowOutcome(list, row,
                       failed ? app::TRowOutcome::Failed : stopped ? app::TRowOutcome::Stopped : app::TRowOutcome::Done,
                       failed ? file + QStringLiteral(": Invalid data found when processing input") : QString());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s advanced|batchadd|directory|help|setting|overwrite|list|summary\n", argv[0]);
    return 2;
  }
  app::Application application(argc, argv);
  int result = 0;
  {
    app::Forms forms(VASK_BIN_DIR "/");
    TfrmMain& main = forms.Main();
    main.show();
    if (std::strcmp(argv[1], "advanced") == 0) {
      main.ButtonSettingAdvanceClick();
    } else if (std::strcmp(argv[1], "list") == 0) {
      FillList(main);
    } else if (std::strcmp(argv[1], "summary") == 0) {
      FillList(main);
      MarkMixedRun(main);
      QTimer::singleShot(500, &main, [&main] { main.ShowRunSummary(); });
    } else if (QDialog* dialog = DialogNamed(argv[1])) {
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

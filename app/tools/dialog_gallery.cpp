// A developer's tool for looking at the dialogs: starts the converter's
// windows from the build's bin/ folder, with the configuration of $HOME,
// and opens one dialog beside the main window, without blocking, so that a
// screenshot can be taken (scripts/dialog-screenshots). Not installed.
//
//   dialog_gallery advanced|batchadd|directory|help|setting|overwrite

#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/forms.h"
#include "app/frm_batch_add.h"
#include "app/frm_directory.h"
#include "app/frm_help_dialog.h"
#include "app/frm_main.h"
#include "app/frm_over_write.h"
#include "app/frm_setting.h"
#include "app/frm_setting_advance.h"
#include "media/loader.h"

namespace {

QDialog* DialogNamed(const char* name) {
  if (std::strcmp(name, "batchadd") == 0) return FrmBatchAdd;
  if (std::strcmp(name, "directory") == 0) return FrmDirectory;
  if (std::strcmp(name, "help") == 0) return frmHelpDialog;
  if (std::strcmp(name, "setting") == 0) return frmSetting;
  if (std::strcmp(name, "overwrite") == 0) return frmOverWrite;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s advanced|batchadd|directory|help|setting|overwrite\n", argv[0]);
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

/*
 * Creates every window of the program in a fixed order, points the global form pointers at them,
 * and clears those pointers before destroying the windows. The main window comes first, because
 * the dialogs take it as parent and two callbacks reach it through frmMain. The configuration
 * object comes before the settings and help dialogs, which take it by reference.
 */
#include "app/program/forms.h"

#include "app/dialogs/frm_batch_add.h"
#include "app/dialogs/frm_directory.h"
#include "app/dialogs/frm_help_dialog.h"
#include "app/dialogs/frm_over_write.h"
#include "app/dialogs/frm_setting.h"
#include "app/dialogs/frm_setting_advance.h"
#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "settings/common.h"

TfrmMain* frmMain = nullptr;
TfrmSettingAdvance* frmSettingAdvance = nullptr;
TFrmBatchAdd* FrmBatchAdd = nullptr;
TfrmCommon* frmCommon = nullptr;
TFrmDirectory* FrmDirectory = nullptr;
TfrmOverWrite* frmOverWrite = nullptr;
TfrmSetting* frmSetting = nullptr;
TfrmHelpDialog* frmHelpDialog = nullptr;

namespace app {

// Members are declared in creation order, so they are destroyed in reverse:
// the dialogs go before the main window that parents them.
struct Forms::Windows {
  std::unique_ptr<TfrmMain> main;
  std::unique_ptr<TfrmSettingAdvance> settingAdvance;
  std::unique_ptr<TFrmBatchAdd> batchAdd;
  std::unique_ptr<TfrmCommon> common;
  std::unique_ptr<TFrmDirectory> directory;
  std::unique_ptr<TfrmOverWrite> overWrite;
  std::unique_ptr<TfrmSetting> setting;
  std::unique_ptr<TfrmHelpDialog> helpDialog;
};

namespace {

// A null appFolder selects TfrmCommon's default constructor; otherwise it is built from the given
// folder.
std::unique_ptr<TfrmCommon> MakeCommon(const std::string* appFolder) {
  return appFolder ? std::make_unique<TfrmCommon>(*appFolder) : std::make_unique<TfrmCommon>();
}

}  // namespace

Forms::Forms() : Forms(nullptr) {}

Forms::Forms(const std::string& appFolder) : Forms(&appFolder) {}

// Both public constructors delegate here, the default one passing a null folder.
Forms::Forms(const std::string* appFolder) : windows_(std::make_unique<Windows>()) {
  Windows& w = *windows_;
  w.main = std::make_unique<TfrmMain>();
  frmMain = w.main.get();
  w.settingAdvance = std::make_unique<TfrmSettingAdvance>(frmMain);
  frmSettingAdvance = w.settingAdvance.get();
  // These callbacks read the frmMain global when they are called, so they rely on it still
  // pointing at the main window at that time.
  w.settingAdvance->OnErrorText = [](settings::TAdvancedField field) { return frmMain->ErrorFormatText(field); };
  w.batchAdd = std::make_unique<TFrmBatchAdd>(frmMain);
  FrmBatchAdd = w.batchAdd.get();
  w.batchAdd->OnAddDirectory = [](const std::string& path, bool includeSubFolders, const std::string& ext) {
    // An error from adding the folder goes to the application's error report instead of back to
    // the batch-add dialog.
    RunReportingErrors([&] { frmMain->AddChosenFolder(path, includeSubFolders, ext); });
  };
  w.common = MakeCommon(appFolder);
  frmCommon = w.common.get();
  w.directory = std::make_unique<TFrmDirectory>(frmMain);
  FrmDirectory = w.directory.get();
  w.overWrite = std::make_unique<TfrmOverWrite>(frmMain);
  frmOverWrite = w.overWrite.get();
  w.setting = std::make_unique<TfrmSetting>(*frmCommon, frmMain);
  frmSetting = w.setting.get();
  w.helpDialog = std::make_unique<TfrmHelpDialog>(*frmCommon, frmMain);
  frmHelpDialog = w.helpDialog.get();
}

Forms::~Forms() {
  // The globals are nulled before the windows are freed, in the reverse of their assignment order.
  frmHelpDialog = nullptr;
  frmSetting = nullptr;
  frmOverWrite = nullptr;
  FrmDirectory = nullptr;
  frmCommon = nullptr;
  FrmBatchAdd = nullptr;
  frmSettingAdvance = nullptr;
  frmMain = nullptr;
  windows_.reset();  // members go in reverse creation order
}

TfrmMain& Forms::Main() const { return *windows_->main; }

}  // namespace app

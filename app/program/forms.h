#pragma once

#include <memory>
#include <string>

class TfrmMain;
class TfrmSettingAdvance;
class TFrmBatchAdd;
class TfrmCommon;
class TFrmDirectory;
class TfrmOverWrite;
class TfrmSetting;
class TfrmHelpDialog;

// The single instance of each window, reached through these globals once the
// program entry has created them (main thread only). They stay valid until
// the forms are destroyed at program end.
extern TfrmMain* frmMain;
extern TfrmSettingAdvance* frmSettingAdvance;
extern TFrmBatchAdd* FrmBatchAdd;
extern TfrmCommon* frmCommon;
extern TFrmDirectory* FrmDirectory;
extern TfrmOverWrite* frmOverWrite;
extern TfrmSetting* frmSetting;
extern TfrmHelpDialog* frmHelpDialog;

namespace app {

// Owns every window of the program. Creating it creates them in the fixed
// start-up order (main window, advanced settings, batch add, configuration,
// directory chooser, overwrite, settings, help prompt) and points the
// globals at them; only the main window is shown by the caller.
class Forms {
 public:
  Forms();
  // For tests: the configuration object takes its installed files
  // (product.ini, language/, help/) from appFolder.
  explicit Forms(const std::string& appFolder);
  ~Forms();
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;

  TfrmMain& Main() const;

 private:
  explicit Forms(const std::string* appFolder);

  struct Windows;
  std::unique_ptr<Windows> windows_;
};

}  // namespace app

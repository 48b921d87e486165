#include "app/main_window/frm_main.h"
#include "app/program/application.h"
#include "app/program/command_line_paths.h"
#include "app/program/forms.h"
#include "media/loader/ff_loader.h"

int main(int argc, char** argv) {
  app::Application application(argc, argv);
  int result = 0;
  {
    // The windows, and the components they own, end before the libraries
    // their tasks use are unloaded.
    app::Forms forms;
    // The files named on the command line join the list after the first show.
    forms.Main().AddPathsToListView(app::CommandLinePaths(argc, argv));
    forms.Main().show();
    result = application.exec();
  }
  media::FFLoaderInstance().Unload(media::AllLibraries);
  return result;
}

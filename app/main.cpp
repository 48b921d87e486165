#include "app/application.h"
#include "app/forms.h"
#include "app/frm_main.h"

int main(int argc, char** argv) {
  app::Application application(argc, argv);
  app::Forms forms;
  forms.Main().show();
  return application.exec();
}

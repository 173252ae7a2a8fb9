// The main program: the application titled "Ведомир - Клиент" with its main
// window, whose creation starts the session.
#include "app/wiring/Wiring.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/MainCForm.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VDclient"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ведомир - Клиент"));
  InstallScriptFromEnvironment();

  // The arrays and services outlive the main window.
  TAppWiring wiring;
  TMainCForm form;
  const auto attached = wiring.Attach(form);
  try {
    form.FormCreate();
  } catch (const EProgramEnd& e) {
    return e.Code;
  } catch (const ERemoteError& e) {
    // A start-up that lost the server half-way cannot go on.
    ShowMessageBox(e.Message() + QStringLiteral("\nНеобходимо перезагрузить комплекс!"));
    return 1;
  }
  if (form.TerminateRequested()) return 0;
  form.show();
  try {
    if (!form.FormShow()) return 0;
  } catch (const ERemoteError& e) {
    ShowMessageBox(e.Message() + QStringLiteral("\nНеобходимо перезагрузить комплекс!"));
    return 1;
  }
  return app.exec();
}

// The main program: the application titled "Ведомир - Клиент" with its main
// window, whose creation starts the session.
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/MainCForm.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VDclient"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ведомир - Клиент"));
  InstallScriptFromEnvironment();

  TMainCForm form;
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
  return app.exec();
}

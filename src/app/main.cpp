// The main program: the application titled "Ведомир - Клиент" with its main
// window, whose creation starts the session.
#include "losses/TempRegimeService.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "scheme/objects/EditorState.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/SchemAppearance.h"
#include "shell/MainCForm.h"

#include <QApplication>
#include <QLabel>

namespace {
// The editor state writes the main window's status bar and finds its current
// object in the arrays; the editor palette joins when it exists.
class TEditorStateHost : public TArraysEditorStateHost {
public:
  explicit TEditorStateHost(TMainCForm& form) : fForm(form) {}
  void SetStatusPanel1(const QString& text) override { fForm.StatusPanels[1]->setText(text); }
  void RefreshPalette() override {}

private:
  TMainCForm& fForm;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VDclient"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ведомир - Клиент"));
  InstallScriptFromEnvironment();

  InitSelObjects();
  RegisterLiveTempRegime();
  SetSchemAppearanceService(&SchemTablesAppearance());
  TMainCForm form;
  TEditorStateHost editorHost(form);
  SetEditorStateHost(&editorHost);
  // Unregistered on every way out, before the host itself goes.
  struct TUnregister {
    ~TUnregister() {
      SetEditorStateHost(nullptr);
      SetSchemAppearanceService(nullptr);
      DoneSelObjects();
    }
  } unregister;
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

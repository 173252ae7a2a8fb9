// The main window's contour box opens the contour window; a contour chosen there is loaded
// in dynamic loading once the window is closed.

#include "shell/MainCForm.h"

#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"

void TMainCForm::KonturEditClick() {
  if (ObjectUnderEdit()) {
    ShowMessageBox(QStringLiteral("Вы не можете перейти в другой контур в режиме редактирования!"));
    return;
  }
  const int before = ActiveKontur.Id;
  if (!Service<IKontursFormService>().ShowKontursForm()) return;
  if (ActiveKontur.Id == before) return;
  if (DynamicLoading) LoadKonturTree();
  UpdateSchemWindows();
}

// The main window's contour box opens the contour window; a contour chosen there is loaded
// in dynamic loading once the window is closed, the scheme window goes to the new contour's
// first object and its first source may become the active one.

#include "shell/MainCForm.h"

#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"

namespace {

// The first object of the kind in the active contour: its array index and id, -1 for none.
int FirstInActiveKontur(TObjType kind, int& id)
{
    ISchemArrays* arrays = FindService<ISchemArrays>();
    return arrays ? arrays->FirstInKontur(kind, ActiveKontur.Id, id) : -1;
}

} // namespace

void TMainCForm::AutoActivateIstok()
{
    if (!ParamSet.AutoActiveIstok)
        return;
    int id = -1;
    const int index = FirstInActiveKontur(obKotel, id);
    if (index >= 0)
        SetActiveIstok(index, obKotel);
}

void TMainCForm::KonturEditClick()
{
    if (ObjectUnderEdit()) {
        ShowMessageBox(QStringLiteral("Вы не можете перейти в другой контур в режиме редактирования!"));
        return;
    }
    const int before = ActiveKontur.Id;
    if (!Service<IKontursFormService>().ShowKontursForm())
        return;
    if (ActiveKontur.Id == before)
        return;
    if (DynamicLoading) {
        UpdateTimerTag = 0;
        struct TRestore
        {
            int& Tag;
            ~TRestore() { Tag = 1; }
        } restore {UpdateTimerTag};
        LoadKonturTree();
    }
    UpdateSchemWindows();
    if (ParamSet.KonturAutoPos) {
        // The source is what the user looks for first in a contour; a contour without one shows
        // its heat point, its consumer or at least a pipe label.
        for (TObjType kind : ObjKindsInOrder<&TObjKind::KonturShowOrder>()) {
            int id = -1;
            if (FirstInActiveKontur(kind, id) < 0)
                continue;
            Service<ISchemWindowService>().ShowObject(id, kind);
            break;
        }
    }
    AutoActivateIstok();
    Service<ISchemViewModes>().ReapplyViewModes();
}

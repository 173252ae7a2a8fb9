// The scheme windows as the scheme objects and the shell reach them.

#include "scheme/view/SchemForm.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/view/SchemMenus.h"
#include "shell/Layers.h"

#include <QApplication>
#include <QList>
#include <QPointer>

QPointer<TSchemForm> SchemForm;

namespace {

class TSchemWindowsService final : public ISchemWindows, public ISchemWindowService
{
public:
    QList<ISchemWindow*> OpenWindows() override
    {
        QList<ISchemWindow*> list;
        for (TSchemForm* f : OpenSchemForms())
            list << f;
        return list;
    }
    ISchemWindow* SchemForm() override { return ::SchemForm.data(); }
    void UpdateSchemWindows() override { RepaintSchemForms(); }
    bool IsLayerVisible(int layerId) override { return VisibleLayers.contains(layerId); }
    bool IsLayerUnlocked(int layerId) override { return UnlockedLayers.contains(layerId); }

    int ShowObject(int id, TObjType type) override { return ::SchemForm ? ::SchemForm->ShowObject(id, type) : -1; }
    // The active source's menu of the status bar: the source menu for a boiler house or CTP,
    // the treatment facility's menu for one; other kinds, and a source not loaded, none.
    void PopupSourceMenu(int id, TObjType type, QPoint globalPos) override
    {
        if (!::SchemForm || (type != obKotel && type != obCTP && type != obDrClear))
            return;
        TSchemObject* o = SchemArrayFind(type, id);
        if (!o)
            return;
        if (type == obDrClear)
            ::SchemForm->Menus().PopupDrClear(o->ArrayId(), globalPos);
        else
            ::SchemForm->Menus().PopupIstok(o->ArrayId(), ObjTypeTips[type], globalPos);
    }
};

TSchemWindowsService gService;

} // namespace

ISchemWindows& SchemWindowsInstance()
{
    return gService;
}

ISchemWindowService& SchemWindowServiceInstance()
{
    return gService;
}

QList<TSchemForm*> OpenSchemForms()
{
    QList<TSchemForm*> list;
    // Every scheme window is a top-level widget or lives inside the main window's frame.
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget* w : all)
        if (auto* f = qobject_cast<TSchemForm*>(w))
            list << f;
    return list;
}

void RepaintSchemForms()
{
    for (TSchemForm* f : OpenSchemForms())
        f->SchemeChanged();
}

void UpdateSchemWindows()
{
    if (ISchemWindows* w = FindService<ISchemWindows>())
        w->UpdateSchemWindows();
}

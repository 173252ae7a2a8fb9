#include "scheme/view/VectorUnderlay.h"

#include "scheme/objects/BgndLists.h"
#include "scheme/objects/VectPodl.h"
#include "scheme/view/SchemForm.h"
#include "shell/ParamSet.h"

#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QWidget>

bool StartVectorUnderlay(bool visible, int activeFile)
{
    try {
        VectPodl.LoadFiles();
        VectPodl.Visible = visible;
        VectPodl.SetActiveFile(activeFile);
    } catch (const std::exception&) {
        VectPodl.Visible = false;
        VectPodl.SetActiveFile(-1);
    }
    return VectPodl.Visible;
}

void SetVectorUnderlayVisible(bool visible)
{
    VectPodl.Visible = visible;
}

// The window holds its controls; a slider's every step comes here, so they are not searched
// for by name.
TVectPanel VectPanelOf(QObject* schemWindow)
{
    const auto* f = qobject_cast<TSchemForm*>(schemWindow);
    if (!f)
        return {};
    return {f->VectPanel, f->VectXTrackBar, f->VectYTrackBar, f->VectXTrackEdit, f->VectYTrackEdit, f->VectSTrackEdit};
}

namespace {

// The scheme window whose vector panel is being edited: the panel's handlers write through the
// binding below, which acts on that window's controls.
QPointer<QObject> gEditedWindow;

// The scheme window's vector panel writes the working placement through this binding, once
// installed.
void BindVectPanel()
{
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    TVectPanelBinding b;
    b.Active = [] { return VectPodl.ActiveFileId != -1; };
    b.SetXOffset = [](int) { VectXTrackBarChange(VectPanelOf(gEditedWindow.data())); };
    b.SetYOffset = [](int) { VectYTrackBarChange(VectPanelOf(gEditedWindow.data())); };
    b.SetScale = [](double) { VectTrackEditExit(VectPanelOf(gEditedWindow.data()), 2); };
    SetVectPanelBinding(std::move(b));
}

} // namespace

bool BeginVectorUnderlayEdit(QObject* schemWindow)
{
    const TVectPanel p = VectPanelOf(schemWindow);
    gEditedWindow = schemWindow;
    BindVectPanel();
    return VectPodl.BeginEdit(p, ParamSet.Grid.HorzRange, ParamSet.Grid.VertRange);
}

void EndVectorUnderlayEdit(QObject* schemWindow)
{
    VectPodl.EndEdit(VectPanelOf(schemWindow));
}

bool HasCurrentVectorUnderlayFile()
{
    return VectPodl.ActiveFileId != -1;
}

bool SaveCurrentVectorUnderlayFile()
{
    return VectPodl.EditFile(VectPodl.ActiveFileId, VectPodl.XOffset, VectPodl.YOffset, VectPodl.Scale);
}

void PaintVectorUnderlay(TSchemForm& form, QPainter& cnv)
{
    VectPodl.Paint(form.Scale(), cnv, form.ClipR().ToQRect(), form.HorzPos(), form.VertPos());
}

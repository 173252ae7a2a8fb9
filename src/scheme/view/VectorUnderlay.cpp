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

TVectPanel VectPanelOf(QObject* schemWindow)
{
    TVectPanel p;
    if (!schemWindow)
        return p;
    p.VectPanel = schemWindow->findChild<QWidget*>(QStringLiteral("VectPanel"));
    p.VectXTrackBar = schemWindow->findChild<QSlider*>(QStringLiteral("VectXTrackBar"));
    p.VectYTrackBar = schemWindow->findChild<QSlider*>(QStringLiteral("VectYTrackBar"));
    p.VectXTrackEdit = schemWindow->findChild<QLineEdit*>(QStringLiteral("VectXTrackEdit"));
    p.VectYTrackEdit = schemWindow->findChild<QLineEdit*>(QStringLiteral("VectYTrackEdit"));
    p.VectSTrackEdit = schemWindow->findChild<QLineEdit*>(QStringLiteral("VectSTrackEdit"));
    return p;
}

namespace {

// Joins the panel's controls to their handlers, once per panel.
void ConnectVectPanel(QObject* schemWindow, const TVectPanel& p)
{
    static const char* const kJoined = "vdVectPanelJoined";
    if (!p.VectPanel || p.VectPanel->property(kJoined).toBool())
        return;
    p.VectPanel->setProperty(kJoined, true);
    QPointer<QObject> window(schemWindow);
    auto panel = [window] { return VectPanelOf(window.data()); };
    if (p.VectXTrackBar)
        QObject::connect(p.VectXTrackBar, &QSlider::valueChanged, p.VectPanel, [panel] { VectXTrackBarChange(panel()); });
    if (p.VectYTrackBar)
        QObject::connect(p.VectYTrackBar, &QSlider::valueChanged, p.VectPanel, [panel] { VectYTrackBarChange(panel()); });
    const QLineEdit* edits[3] = {p.VectXTrackEdit, p.VectYTrackEdit, p.VectSTrackEdit};
    for (int tag = 0; tag < 3; ++tag)
        if (edits[tag])
            QObject::connect(edits[tag], &QLineEdit::editingFinished, p.VectPanel, [panel, tag] { VectTrackEditExit(panel(), tag); });
}

} // namespace

bool BeginVectorUnderlayEdit(QObject* schemWindow)
{
    const TVectPanel p = VectPanelOf(schemWindow);
    ConnectVectPanel(schemWindow, p);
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

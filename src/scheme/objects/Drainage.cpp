/*
 * Drops and treatment outlines of a wastewater network are painted here and open their passports
 * on request. The drop well hands its whole drawing to the shared box painter, while the facility
 * projects its own vertices and picks its own colours. Both fill a passport request with a kind
 * and pass it to RunEquipPassport. The facility also answers a right-button press in the
 * information mode and can select the network it serves.
 */
#include "scheme/objects/Drainage.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "scheme/objects/Sources.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace {

const QString kKolodecElement = ColElementCaption(obDrKolodec);
const QString kClearElement = ColElementCaption(obDrClear);

constexpr int kDrainBase = 3;

} // namespace

// ---------------------------------------------------------------------------------------
// TDrainKolodec

TDrainKolodec::TDrainKolodec() : TEquipFixed(obDrKolodec, 10, 10, kKolodecElement) {}

TDrainKolodec::~TDrainKolodec() = default;

bool TDrainKolodec::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // No symbol function is passed, so the frame and the caption are the whole picture of a drop
    // well.
    return PaintEquipBox(Cnv, Scale, HorzPos, VertPos, ClipR, ObjPaintMode, {kKolodecElement, rowBorderBW, rowBgndBW});
}

void TDrainKolodec::GetInfo()
{
    TEquipPassport p;
    p.Kind = TEquipPassport::TKind::DrKolodec;
    // The id comes from the global ActiveObjectId, not from this object's fId.
    p.IdObject = ActiveObjectId;
    RunEquipPassport(*this, p);
}

// ---------------------------------------------------------------------------------------
// TDrainClear

TDrainClear::TDrainClear()
{
    fObjType = obDrClear;
    // The caption of a new facility starts at offset (0, -5) in place of the (-10, -10) that the
    // captioned base gives.
    fXcap = 0;
    fYcap = -5.0;
    fIsPolygon = true;
    // A new facility joins the network active at its creation; loading a row replaces this id.
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kClearElement);
}

TDrainClear::~TDrainClear() = default;

void TDrainClear::DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message)
{
    const TEditModes modes = EditorState.ModeFlags();
    // The press is taken only with the information mode on, the select mode off and ObjIndex
    // negative. Every other press goes on to the captioned base class.
    if (modes.Contains(emInfo) && !modes.Contains(emSelect) && EditorState.ObjIndex() < 0) {
        Message.Msg = TMouseMsg::Null;
        Message.Result = 1;
        // The message is already cleared at this point, so the press is used up even when the
        // network's base or a null Sender means that no menu opens.
        if (ActiveNetwork.Base == kDrainBase && Sender)
            Sender->PopupDrClearMenu(ArrayId());
        return;
    }
    TCapPolyPixObject::DoRButtonDown(Sender, Message);
}

bool TDrainClear::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // While fXorPaint is set the view test is passed over. False tells the caller that nothing was
    // drawn.
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const QPolygon pts = EquipScreenPolygon(fPix, fXo, fYo, Scale, HorzPos, VertPos);

    // An outline being edited is drawn in yellow XOR, so that drawing it again takes it away.
    QColor pen = QColor(Qt::yellow);
    QColor brush = pen;
    if (!fInEdit) {
        // This runs only outside editing, so the edit colours that EquipPaintColors can return are
        // not used for a facility.
        const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kClearElement, rowBorderBW, rowBgndBW);
        pen = ColorToQColor(c.Pen);
        brush = ColorToQColor(c.Brush);
    }
    PaintEquipPolygon(Cnv, pts, fInEdit, pen, brush);

    // The navigation mode gets the bare outline, without vertices, caption or way flag.
    if (ObjPaintMode != opmNavigation) {
        if (fIsVisibleVertex)
            DrawVertices(Cnv, HorzPos, VertPos, Scale);
        PaintCaption(Cnv, HorzPos, kEquipCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
        if (fOnWay && !pts.isEmpty())
            DrawWayFlag(Cnv, pts.first().x(), pts.first().y());
    }
    return true;
}

void TDrainClear::GetInfo()
{
    TEquipPassport p;
    p.Kind = TEquipPassport::TKind::ClearDat;
    RunEquipPassport(*this, p);
}

void TDrainClear::ShowNet()
{
    // The named local lasts until the selection call has returned.
    TObjRef self(this);
    SelectServedNetwork(2, fId);
}
